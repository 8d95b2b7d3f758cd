#pragma once
// The shop's cards, one per catalogue item, each a copy of its list's template: the picture, the
// texts and the price, a buy section while the item is not owned and a select section once it
// is. The saber card also shows which hand holds the saber, in the player's saber colours.
#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "maps/Prefs.h"
#include "maps/ShopDatabase.h"

namespace InGame::Shop {

class ShopHelper;

namespace UIItems {
class BasicShopItem : public engine::Component {};
}  // namespace UIItems

// The price box of every card: the container as wide as the coin icon, the spacing and the price
// text, the icon just after the text.
void LayoutPriceBox(engine::ui::RectTransform* sizedContainer, engine::ui::RectTransform* coinRect,
                    const engine::ui::Text* costText, float coinSpacing);

// A picture's base colour at full strength or dimmed; backgrounds are fainter in both states.
engine::Color SelectionColor(engine::Color base, bool on, bool background);

class SaberShopItem : public UIItems::BasicShopItem {
public:
    engine::Ref<ShopHelper> shopHelper;
    SaberSO item;
    Prefs* prefs = nullptr;
    engine::Ref<engine::ui::Image> image;
    engine::Ref<engine::ui::Text> nameText, descriptionText, costText;
    engine::Ref<engine::GameObject> buySection, selectSection;
    engine::Ref<engine::ui::Image> rightOutline, leftOutline, bothOutline, rightBg, leftBg, bothBg, rightImage,
        leftImage, bothLeftImage, bothRightImage;
    float coinSpacing = 0;
    engine::Ref<engine::ui::Button> buyBtn;
    engine::Ref<engine::ui::RectTransform> sizedContainer, coinRect;
    // The select buttons of the three hands.
    engine::Ref<engine::ui::Button> leftBtn, bothBtn, rightBtn;

    // Binds the buttons: every copy of the template binds its own.
    void Awake() override;
    void Refresh(const SaberSO& shopItem, Prefs& prefs);
    void Refresh();
    void RefreshSelection();
    void OnBuyBtnClick();
    engine::Task<void> Buy();
    void OnSelectBtnClick(int handIndex);

    enum class Held { None, Left, Right, Both };
    Held held() const;
};

class TailShopItem : public engine::Component {
public:
    engine::Ref<ShopHelper> shopHelper;
    TailSO item;
    Prefs* prefs = nullptr;
    engine::Ref<engine::ui::Image> image;
    engine::Ref<engine::ui::Text> nameText, descriptionText, costText;
    engine::Ref<engine::GameObject> buySection, selectSection;
    float coinSpacing = 0;
    engine::Ref<engine::ui::Button> buyBtn, selectBtn;
    engine::Ref<engine::ui::RectTransform> sizedContainer, coinRect;
    // Shown on the equipped trail.
    engine::Ref<engine::GameObject> equippedMark;

    void Awake() override;
    void Refresh(const TailSO& shopItem, Prefs& prefs);
    void Refresh();
    void OnBuyBtnClick();
    engine::Task<void> Buy();
    void OnSelectBtnClicked();
};

namespace UIItems {

class LocationShopItem : public engine::Component {
public:
    engine::Ref<ShopHelper> shopHelper;
    LocationSO item;
    Prefs* prefs = nullptr;
    engine::Ref<engine::ui::Image> image;
    engine::Ref<engine::ui::Text> nameText;  // the scene's own text; not written here
    // The location's localised name and description, on this page's cards.
    engine::Ref<engine::ui::Text> titleText, subtitleText;
    engine::Ref<engine::ui::Text> costText;
    engine::Ref<engine::GameObject> buySection, selectSection;
    engine::Ref<engine::ui::RectTransform> sizedContainer, coinRect;
    float coinSpacing = 22;
    engine::Ref<engine::ui::Button> selectBtn, buyBtn;
    engine::Ref<engine::GameObject> equippedMark;

    void Awake() override;
    void Refresh(const LocationSO& shopItem, Prefs& prefs);
    void Refresh();
    void OnBuyBtnClick();
    engine::Task<void> Buy();
    void OnSelectBtnClicked();
};

}  // namespace UIItems

}  // namespace InGame::Shop
