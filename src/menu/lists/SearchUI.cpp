/*
 * Filters and orders map groups for display and redraws the list when the search options change. A
 * change of text or switch asks the TrackListUI on the same object to refresh, and that routine
 * passes its groups back through OnSearch. There the text match comes first, then the show filter,
 * then the sort, and finally new groups are moved to the front when every map is shown. The input
 * list is left untouched; the result is a new list sharing the same group objects.
 */
#include "menu/lists/SearchUI.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "menu/lists/TrackListUI.h"
#include "platform/serial/DateTime.h"

namespace Searching {

using InGame::Models::MapsData;

namespace {

int64_t SortKey(const MapsData& group, SortByType sortBy) {
    switch (sortBy) {
        case SortByType::Popularity:
            return SearchUI::GetPopularity(group);
        case SortByType::Date:
            return platform::serial::TicksSinceYearOne(group.UpdateTime);
        case SortByType::Likes:
            return group.Likes;
        case SortByType::Dislikes:
            return group.Dislikes;
        case SortByType::Downloads:
            return group.Downloads;
        case SortByType::MapsCount:
            return static_cast<int64_t>(group.MappersNicks.size());
    }
    // Reached when a switch's number lies outside the enum. Equal keys for every group leave the
    // stable sort with the order it was given.
    return 0;
}

// The number a switch of the group selects, from the first switch that is on.
std::optional<int> FirstActive(engine::ui::ToggleGroup* group) {
    // No value means the caller keeps its current setting, so a missing group or one with every
    // switch off changes nothing.
    if (!group) return std::nullopt;
    for (const auto& toggle : group->toggles()) {
        if (!toggle || !toggle->isOn()) continue;
        try {
            // A switch object named "3" in the sort group yields 3, which OnToggleChange casts to
            // Dislikes. stoi throws on a name that does not start with a number or does not fit an
            // int.
            return std::stoi(toggle->gameObject()->name);
        } catch (const std::exception&) {
            engine::Log::Warning("menu", "A search switch is not named by its value: " + toggle->gameObject()->name);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

// Works on UTF-8 bytes and keeps the byte length, since each replaced letter takes as many bytes
// as before. Both needle and names go through it, which makes the match case-insensitive.
std::string SearchUI::Lower(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
            continue;
        }
        // Cyrillic capitals: U+0410..U+042F (D0 90..D0 AF) and U+0401 (D0 81).
        if (c == 0xD0 && i + 1 < text.size()) {
            auto n = static_cast<unsigned char>(text[i + 1]);
            // The first sixteen capitals keep their lead byte: D0 90 becomes D0 B0.
            if (n >= 0x90 && n <= 0x9F) {
                out += static_cast<char>(0xD0);
                out += static_cast<char>(n + 0x20);
                ++i;
                continue;
            }
            // The small forms of the other sixteen fall under the next lead byte, so D0 A0 becomes
            // D1 80. The extra step of i skips the second byte, which has already been written.
            if (n >= 0xA0 && n <= 0xAF) {
                out += static_cast<char>(0xD1);
                out += static_cast<char>(n - 0x20);
                ++i;
                continue;
            }
            if (n == 0x81) {
                out += static_cast<char>(0xD1);
                out += static_cast<char>(0x91);
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

// Each count is widened before multiplying, so large counts cannot overflow an int. 10 likes, 5
// downloads, 2 plays and 5 dislikes give 200 + 50 + 30 + 20 = 300.
int64_t SearchUI::GetPopularity(const MapsData& group) {
    // A dislike still shows interest: it adds a little rather than taking away.
    return int64_t{group.Likes} * 20 + int64_t{group.Downloads} * 10 + int64_t{group.PlayCount} * 15 +
           int64_t{group.Dislikes} * 4;
}

SearchUI::Groups SearchUI::OnSearch(const Groups& groups) const {
    return OnSearch(groups, searchInputField ? searchInputField->text() : std::string());
}

SearchUI::Groups SearchUI::OnSearch(const Groups& groups, const std::string& text) const {
    const std::string needle = Lower(text);
    Groups kept;
    kept.reserve(groups.size());
    for (const auto& group : groups) {
        if (!group) continue;
        bool match = false;
        if (searchingForType == SearchingForType::Map) {
            // Author and name are matched as one string, so a search such as "author-na" can span
            // the hyphen.
            match = needle.empty() || Lower(group->Author + "-" + group->Name).find(needle) != std::string::npos;
        } else {
            // A group that names no mappers cannot be ruled out by a nick.
            match = group->MappersNicks.empty();
            for (const std::string& nick : group->MappersNicks)
                if (Lower(nick).find(needle) != std::string::npos) match = true;
        }
        if (match) kept.push_back(group);
    }

    if (showType != ShowType::All) {
        std::vector<PlayedMap> played;
        // Without a record, played stays empty: Played then shows nothing and NotPlayed keeps
        // every match. OnlyNew never asks for the record.
        if (showType != ShowType::OnlyNew && legacyPlayedMaps)
            if (auto maps = legacyPlayedMaps()) played = std::move(*maps);
        auto wasPlayed = [&](const MapsData& g) {
            // Compared with exact case, unlike the text search, and with the same author-name
            // joining on both sides.
            const std::string name = g.Author + "-" + g.Name;
            return std::any_of(played.begin(), played.end(),
                               [&](const PlayedMap& p) { return p.author + "-" + p.name == name; });
        };
        Groups shown;
        for (const auto& g : kept) {
            bool keep = showType == ShowType::OnlyNew  ? g->IsNew()
                        : showType == ShowType::Played ? wasPlayed(*g)
                                                       : !wasPlayed(*g);
            if (keep) shown.push_back(g);
        }
        kept = std::move(shown);
    }

    // Keys are computed once per group before sorting, so comparisons only touch numbers.
    std::vector<std::pair<int64_t, std::shared_ptr<MapsData>>> keyed;
    keyed.reserve(kept.size());
    for (const auto& g : kept) keyed.emplace_back(SortKey(*g, sortByType), g);
    const bool descending = listSortDirection == 1;
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        // Both directions compare strictly, as the sort requires, and groups with equal keys keep
        // their incoming order either way.
        return descending ? a.first > b.first : a.first < b.first;
    });
    Groups sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, g] : keyed) sorted.push_back(std::move(g));

    if (showType == ShowType::All) {
        Groups fresh, rest;
        // Each half keeps its sorted order. With A 900, B 500 new, C 300 and D 100 new, the result
        // is B, D, A, C.
        for (auto& g : sorted) (g->IsNew() ? fresh : rest).push_back(std::move(g));
        fresh.insert(fresh.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        return fresh;
    }
    return sorted;
}

void SearchUI::OnSearchFieldChanged() {
    if (TrackListUI* list = ui()) list->Refresh();
}

void SearchUI::OnToggleChange() {
    // Every group is read on any change, and the list is redrawn once after all four settings are
    // up to date.
    if (auto v = FirstActive(searchingForGroup.get())) searchingForType = static_cast<SearchingForType>(*v);
    if (auto v = FirstActive(sortByGroup.get())) sortByType = static_cast<SortByType>(*v);
    if (auto v = FirstActive(showGroup.get())) showType = static_cast<ShowType>(*v);
    if (auto v = FirstActive(directionGroup.get())) listSortDirection = *v;
    OnSearchFieldChanged();
}

TrackListUI* SearchUI::ui() const { return gameObject()->GetComponent<TrackListUI>(); }

}  // namespace Searching
