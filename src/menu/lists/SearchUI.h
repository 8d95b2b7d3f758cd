#pragma once
// The search beside the map lists: a text search over map names or mapper nicks, a "show" filter
// (only new, played, not played) and a stable sort, ascending or descending; with every map shown
// the new ones come first. Every drawing of a list passes its groups through OnSearch.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "maps/MapCatalogue.h"

class TrackListUI;

namespace Searching {

enum class SearchingForType { Map = 0, Player = 1 };
enum class SortByType { Popularity = 0, Date = 1, Likes = 2, Dislikes = 3, Downloads = 4, MapsCount = 5 };
enum class ShowType { All = 0, OnlyNew = 1, NotPlayed = 2, Played = 3 };

// One played map of the older account record.
struct PlayedMap {
    std::string author;
    std::string name;
};

class SearchUI : public engine::Component {
public:
    using Groups = std::vector<std::shared_ptr<InGame::Models::MapsData>>;

    engine::Ref<engine::ui::InputField> searchInputField;
    // Groups of exclusive switches; each switch's object name is the number of the value it selects.
    engine::Ref<engine::ui::ToggleGroup> searchingForGroup, sortByGroup, showGroup, directionGroup;
    SearchingForType searchingForType = SearchingForType::Map;
    SortByType sortByType = SortByType::Popularity;
    ShowType showType = ShowType::All;
    int listSortDirection = 1;  // 0 ascending, 1 descending

    // The played maps of the older account record; none without one. The older account pages set
    // it when they are built.
    static inline std::function<std::optional<std::vector<PlayedMap>>()> legacyPlayedMaps;

    // With the search field's text.
    Groups OnSearch(const Groups& groups) const;
    Groups OnSearch(const Groups& groups, const std::string& text) const;
    void OnSearchFieldChanged();
    void OnToggleChange();

    static int64_t GetPopularity(const InGame::Models::MapsData& group);
    TrackListUI* ui() const;

    // Lower case for the Latin and Cyrillic letters the game's names use; other text stays.
    static std::string Lower(const std::string& text);
};

}  // namespace Searching
