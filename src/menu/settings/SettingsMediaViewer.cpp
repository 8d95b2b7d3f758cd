/*
 * Shows a set of pictures in an overlay, with a selector to move between them. Show fills sprites
 * and the selector's items in the same order, so one index serves both lists, and
 * OnSelectorIndexChange uses it to swap the picture. The overload taking names also opens the
 * overlay; the one taking media just fills it.
 */
#include "menu/settings/SettingsMediaViewer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"

namespace InGame::Menu::Settings {

void SettingsMediaViewer::Awake() {
    instance = this;
    if (auto* s = selector.get()) {
        engine::Ref<SettingsMediaViewer> self = this;
        s->onIndexChanged.AddListener([self](int index) {
            if (self) self->OnSelectorIndexChange(index);
        });
    }
}

void SettingsMediaViewer::Show(const std::vector<std::string>& names) {
    if (auto* o = overlay.get()) o->SetActive(true);
    std::vector<SettingsMedia> media;
    // The order is that of allMedia, not of the names: asking for B and A shows A first when
    // allMedia lists A first. Names without a match are skipped.
    for (const SettingsMedia& m : allMedia)
        if (std::find(names.begin(), names.end(), m.label) != names.end()) media.push_back(m);
    Show(media);
}

void SettingsMediaViewer::Show(const std::vector<SettingsMedia>& media) {
    sprites.clear();
    for (const SettingsMedia& m : media) sprites.push_back(m.sprite);
    if (auto* picture = mediaImage.get()) {
        picture->sprite = sprites.empty() ? nullptr : sprites.front();
        // Without a picture there is nothing to draw, not a white box.
        picture->SetEnabled(picture->sprite != nullptr);
    }
    if (auto* s = selector.get()) {
        s->items.clear();
        for (const SettingsMedia& m : media) s->items.push_back(engine::Localization::Get(m.label));
        // The first picture is already set above, so the listener need not run.
        s->SetIndexWithoutNotify(0);
    }
}

void SettingsMediaViewer::OnSelectorIndexChange(int index) {
    // An index outside the current set, which includes any index when the set is empty, leaves the
    // picture as it is.
    if (index < 0 || index >= static_cast<int>(sprites.size())) return;
    if (auto* picture = mediaImage.get()) {
        picture->sprite = sprites[index];
        picture->SetEnabled(picture->sprite != nullptr);
    }
}

void SettingsMediaViewer::Close() {
    if (auto* o = overlay.get()) o->SetActive(false);
}

}  // namespace InGame::Menu::Settings
