#pragma once
// The health bar with the player's nick: the shown value follows the health slowly when close and
// jumps when far, and turns to the low colour in the low range.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace InGame::Game::HP {

class HPManager;

class HPBar : public engine::Component {
public:
    engine::Ref<HPManager> manager;  // set by the manager at its creation
    // Scene links.
    engine::Ref<engine::ui::Text> nickText;
    engine::Ref<engine::ui::Slider> hpbar;
    engine::Ref<engine::ui::Image> hpFilling;
    engine::Ref<engine::ui::Image> hpTip;
    engine::Ref<engine::ui::RectTransform> lowHpZone;  // marks the low range

    float maxHP = 100;
    float lowHPThreshold = 40;
    engine::Color32 highColor{255, 255, 255, 255};
    engine::Color32 lowColor{255, 64, 64, 255};
    std::string playerNick;
    float smoothHP = 0;  // the shown value

    float HP() const;

    void Start() override;
    void Update() override;

    // The bar's text for a nick and a health value.
    static std::string NickLine(const std::string& nick, float health);
};

}  // namespace InGame::Game::HP
