#pragma once
// The map list pages built in code: the published-maps page (tabs for the downloaded, all and
// approved lists, the search bar with its options, the list and its page buttons) and the own-music
// list, with the row template every list copies.
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"

class TrackListUI;
class PageController;

namespace menu {

struct ListPages {
    engine::GameObject* authorPage = nullptr;
    engine::GameObject* ownPage = nullptr;
    engine::ui::Button* authorBack = nullptr;
    engine::ui::Button* ownBack = nullptr;
    // Where the own-music page goes: below the own page's header.
    engine::Transform* ownBody = nullptr;
};

// A row of a map list: cover, texts, counts, likes slider and badges (a GroupPresenter).
engine::GameObject* BuildGroupRowTemplate(engine::Transform* parent);

// Builds both pages under `parent` and links them to the list components on `controller`
// (TrackListUI, PageController and SearchUI, which it adds).
ListPages BuildListPages(engine::Transform* parent, engine::GameObject* controller);

}  // namespace menu
