#pragma once
// The viewer of an option's hint pictures: an overlay with the picture and a selector through the
// pictures by their titles.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace InGame::Menu::Settings {

struct SettingsMedia {
    std::string label;  // the media name, and the key of its title
    std::shared_ptr<engine::Sprite> sprite;
};

class SettingsMediaViewer : public engine::Component {
public:
    static inline engine::Ref<SettingsMediaViewer> instance;

    engine::Ref<engine::GameObject> overlay;
    engine::Ref<engine::ui::Image> mediaImage;
    engine::Ref<engine::ui::HorizontalSelector> selector;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    std::vector<SettingsMedia> allMedia;

    void Awake() override;
    // The media of `allMedia` whose label is one of the names, in `allMedia` order.
    void Show(const std::vector<std::string>& names);
    void Show(const std::vector<SettingsMedia>& media);
    void OnSelectorIndexChange(int index);
    void Close();
};

}  // namespace InGame::Menu::Settings
