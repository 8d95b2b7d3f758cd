#pragma once
// The own music page built in code: a header with the sync button, the scan's progress line, the
// count of tracks and the list of the player's tracks (name above, author below). Opening it loads
// the own groups (from the list file when there is one); tapping a track hands it to `onPick`.
// It stretches over the parent it is built into, in portrait and landscape alike.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "maps/MapCatalogue.h"
#include "menu/own/OwnMusicUI.h"

namespace InGame::UI::Overlays {

class OwnMusicList;

// One track of the list; the row template carries it. A tap hands the track to the list's onPick.
class OwnMusicRow : public engine::Component {
public:
    engine::Ref<OwnMusicList> list;
    engine::Ref<engine::ui::Button> button;
    engine::Ref<engine::ui::Text> nameText, authorText;
    std::shared_ptr<InGame::Models::OwnMapsData> group;
    void Fill(const std::shared_ptr<InGame::Models::MapsData>& data);
    void Awake() override;
};

// The list of own tracks: rows from the template row, one per own group of the catalogue.
class OwnMusicList : public engine::Component {
public:
    engine::Ref<OwnMusicUI> ui;
    engine::Ref<engine::Transform> content;  // first child: the row template
    engine::Ref<engine::ui::ScrollRect> scroll;
    std::function<void(std::shared_ptr<InGame::Models::OwnMapsData>)> onPick;

    enum class Place { Top, Kept };
    // Shows the catalogue's own groups and the count, from the first track or where the list was.
    void Refresh(Place place = Place::Top);
    // Opening the page: the own groups from the list file, or from a scan.
    void Load();
    void OnEnable() override;
    void Start() override;

private:
    bool asked_ = false;
};

struct OwnMusicPage {
    engine::GameObject* root = nullptr;
    OwnMusicUI* ui = nullptr;
    OwnMusicList* list = nullptr;
};

// Builds the page into `parent`; its scans fill `container` (the maps database client's catalogue in
// the menu).
OwnMusicPage BuildOwnMusicPage(engine::Transform* parent, DatabaseManagement::DatabaseContainer* container);

}  // namespace InGame::UI::Overlays
