/*
 * Builds the menu's widget tree in code and wires it to the scripts that run it. BuildMainScreen
 * creates the parts under one root, stores the widgets the menu script updates in that script's
 * fields, and returns the slots and buttons that the caller completes. Clicks go through lambdas
 * to the menu script or the play-button script. Small components defined here do the per-frame
 * work: sizing the pages, pulsing the glow, counting frames and gating touches. MainLayout places
 * the large blocks again when the orientation changes. BuildConnectionBanner adds its banner
 * separately, straight under the canvas.
 */
#include "menu/MainScreen.h"

#include <cmath>

#include "engine/core/Localization.h"
#include "engine/core/Time.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ThemedControls.h"
#include "menu/MenuScript_v2.h"
#include "menu/MenuStyle.h"
#include "menu/MultiplayerMenuWrapper.h"
#include "menu/PlayBtnAnim.h"

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using menu::style::Anchored;
using menu::style::Pinned;

namespace menu {

namespace {

constexpr char32_t kCoin = 0xE227, kUpdate = 0xE923, kError = 0xE000, kPublic = 0xE80B, kChat = 0xE0B7,
                   kChevronLeft = 0xE5CB, kChevronRight = 0xE5CC;

// How one stage page is coloured: glow tints the horizon light, the sun and the lane lines, while
// ground fills the card behind them.
struct StageLook {
    const char* name;
    Color glow, ground;
};

// Entry i becomes page i, and each entry after the first also gets locker slot i - 1. The count of
// five is written out again in StageName and in the page loop of BuildMainScreen, so a new stage
// means changing those as well.
const StageLook kStages[] = {
    {"Neon Road", kRightSaber, Hex(0x10203A)},       {"Crimson Gate", kLeftSaber, Hex(0x2A1022)},
    {"Aurora Field", kSuccess, Hex(0x0F2A24)},       {"Golden Hour", kWarning, Hex(0x2B2210)},
    {"Violet Depths", Hex(0xA46BFF), Hex(0x1E1436)},
};

// Lays the pager's pages side by side, each as large as the view.
class PagesFit : public Component {
public:
    Ref<SnapPager> pager;
    // No laid-out view is -1 wide, so the first LateUpdate with a pager and content does the
    // layout.
    float laidOut = -1;
    // Checks the view's width each frame and does the layout again when it has changed. With a
    // view 1000 wide and 5 pages, the content becomes 5000 wide and page 3 starts at x = 3000.
    void LateUpdate() override {
        if (!pager || !pager->content) return;
        RectTransform* view = RectOf(pager.get());
        float w = view->width(), h = view->height();
        // A change of height alone needs no work, because content and pages are anchored from the
        // bottom to the top of their parents and follow it.
        if (w == laidOut) return;
        laidOut = w;
        RectTransform* c = pager->content.get();
        int n = c->childCount();
        // Both anchors sit on the left edge, so the size delta set below is the full width and not
        // an addition to the parent's width.
        c->SetAnchors({0, 0}, {0, 1});
        c->SetPivot({0, 0.5f});
        c->SetSizeDelta({w * n, 0});
        for (int i = 0; i < n; ++i) {
            auto* page = RectOf(c->GetChild(i)->gameObject());
            page->SetAnchors({0, 0}, {0, 1});
            page->SetPivot({0, 0.5f});
            page->SetSizeDelta({w, 0});
            page->SetAnchoredPosition({w * i, 0});
        }
        (void)h;
        // The pages have just moved to multiples of the new width, so the pager is sent to its
        // current page again; otherwise its old offset would show parts of two pages.
        pager->GoToPage(pager->currentPage(), false);
    }
};

// A soft light that breathes behind the stage picture.
class Breathing : public Component {
public:
    Ref<Graphic> graphic;
    // The highest alpha of the pulse. Update overwrites the graphic's alpha each frame, so
    // brightness has to be changed here and not on the graphic.
    float base = 0.5f;
    void Update() override {
        if (!graphic) return;
        float t = static_cast<float>(Time::unscaledTimeAsDouble());
        // The factor runs from 0.6 to 1.0, so a base of 0.8 swings between 0.48 and 0.8, one
        // breath taking about 3.7 seconds. Unscaled time keeps it moving when game time is slowed
        // or stopped.
        graphic->color.a = base * (0.8f + 0.2f * std::sin(t * 1.7f));
    }
};

// The developer console's frame-rate read-out.
class FpsText : public Component {
public:
    Ref<Text> text;
    float shown = 0, elapsed = 0;
    int frames = 0;
    // Shows the average over at least half a second instead of a jumpy per-frame value: 30 frames
    // in 0.5 seconds read as 60 FPS. Both counters then start again from zero.
    void Update() override {
        elapsed += Time::unscaledDeltaTime();
        ++frames;
        if (elapsed < 0.5f || !text) return;
        text->SetText(std::to_string(static_cast<int>(std::lround(frames / elapsed))) + " FPS");
        elapsed = 0;
        frames = 0;
    }
};

// The main screen's parts in a column (portrait) or beside each other (landscape).
class MainLayout : public OrientationLayout {
public:
    // Filled in by BuildMainScreen as it creates each block. Place skips an empty one, so a layout
    // call before that does no harm.
    Ref<RectTransform> title, stage, play, notice, message, bottom, version;
    // Gives each block its anchors and its offsets from them; negative y offsets count down from a
    // top anchor. Both branches must place the same seven blocks, or a block left out would keep
    // its place from the other orientation.
    void OnResolutionChange(bool isVertical) override {
        if (isVertical) {
            // Portrait measures the blocks from the two ends: the title lies 160 to 330 below the
            // top, while at the bottom the buttons take 0 to 160, the message 160 to 280, and the
            // play area starts at 300.
            Place(title, {0, 1}, {1, 1}, {kSpace6, -330}, {-kSpace6, -160});
            Place(stage, {0, 0.45f}, {1, 1}, {kSpace4, 0}, {-kSpace4, -480});
            Place(play, {0, 0}, {1, 0.45f}, {kSpace8, 300}, {-kSpace8, -kSpace4});
            Place(notice, {0, 1}, {1, 1}, {kSpace6, -470}, {-kSpace6, -340});
            Place(message, {0, 0}, {1, 0}, {kSpace4, 160}, {-kSpace4, 280});
            Place(bottom, {0, 0}, {1, 0}, {0, 0}, {0, 160});
            // Under the tagline: the top row of buttons reaches across the top left.
            Place(version, {0, 1}, {1, 1}, {kSpace6, -390}, {-kSpace6, -345});
        } else {
            // Landscape splits the screen at 60 percent of the width: title, stage, message and
            // version on the left; play, notice and bottom buttons on the right.
            Place(title, {0, 1}, {0.6f, 1}, {kSpace8, -220}, {0, -kSpace6});
            Place(stage, {0, 0}, {0.6f, 1}, {kSpace6, 170}, {-kSpace3, -240});
            Place(play, {0.6f, 0}, {1, 1}, {kSpace4, 300}, {-kSpace8, -240});
            Place(notice, {0.6f, 1}, {1, 1}, {kSpace4, -230}, {-kSpace8, -150});
            Place(message, {0, 0}, {0.6f, 0}, {kSpace6, 40}, {-kSpace3, 150});
            Place(bottom, {0.6f, 0}, {1, 0}, {kSpace4, 0}, {-kSpace8, 160});
            Place(version, {0, 0}, {0.6f, 0}, {kSpace4, kSpace1}, {0, kSpace1 + 40});
        }
    }

private:
    static void Place(const Ref<RectTransform>& r, Vector2 min, Vector2 max, Vector2 offMin, Vector2 offMax) {
        if (r) Anchored(r->gameObject(), min, max, offMin, offMax);
    }
};

// Makes a state with a single alpha tween. The tween's target value has four components and alpha
// travels in the first. The objects faded in this file each carry a CanvasGroup as well.
AnimationState Fade(const std::string& name, Ref<GameObject> target, float alpha, float duration = 0.2f) {
    AnimationState state{name, {}};
    Tween t;
    t.property = Tween::Property::Alpha;
    t.target = target;
    t.to = {alpha, 0, 0, 0};
    t.duration = duration;
    state.tweens.push_back(t);
    return state;
}

// Same shape as Fade, but the first two components carry the anchored position to reach.
AnimationState Slide(const std::string& name, Ref<GameObject> target, Vector2 to, float duration = 0.3f) {
    AnimationState state{name, {}};
    Tween t;
    t.property = Tween::Property::AnchoredPosition;
    t.target = target;
    t.to = {to.x, to.y, 0, 0};
    t.duration = duration;
    state.tweens.push_back(t);
    return state;
}

// A group that takes touches only while it can be seen.
class ShownTouches : public Component {
public:
    Ref<CanvasGroup> group;
    void Update() override {
        // Touches follow the alpha frame by frame, so during a fade they switch at the halfway
        // point and need no call from whoever plays the animation.
        if (group) group->blocksRaycasts = group->interactable = group->alpha > 0.5f;
    }
};

// Builds page `index` under the pager's content. For pages after the first it also adds the locker
// and writes it into the menu script, so menuScript must not be null and its two locker arrays
// need a slot for index - 1.
GameObject* StagePage(int index, Transform* content, MenuScript_v2* menuScript) {
    const StageLook& look = kStages[index];
    GameObject* page = CreateUiObject("Stage" + std::to_string(index), content);
    Image* card = controls::Surface("Picture", page->transform(), {}, look.ground, kRadiusLarge);
    Anchored(card, {0, 0}, {1, 1}, {kSpace3, kSpace3}, {-kSpace3, -kSpace3});
    // The picture's images ignore touches, which leaves drags to the pager behind them.
    card->raycastTarget = false;
    // The stage as a picture: a horizon glow, the road and its four lanes running to it.
    Image* glow = CreateUiObject("Glow", card->transform())->AddComponent<Image>();
    glow->sprite = shapes::Glow();
    glow->color = Color(look.glow.r, look.glow.g, look.glow.b, 0.8f);
    glow->raycastTarget = false;
    Anchored(glow, {0.1f, 0.25f}, {0.9f, 1.05f});
    auto* breathing = page->AddComponent<Breathing>();
    breathing->graphic = glow;
    // Equal to the glow's starting alpha, so the pulse dims from there and does not rise above it.
    breathing->base = 0.8f;
    Image* sun = CreateUiObject("Sun", card->transform())->AddComponent<Image>();
    sun->sprite = shapes::Disc();
    sun->color = Color(look.glow.r, look.glow.g, look.glow.b, 0.9f);
    sun->raycastTarget = false;
    Pinned(sun, {0.5f, 0.62f}, {0, 0}, {150, 150});
    RectOf(sun)->SetPivot({0.5f, 0.5f});
    for (int lane = 0; lane < 5; ++lane) {
        Image* line = CreateUiObject("Lane" + std::to_string(lane), card->transform())->AddComponent<Image>();
        line->color = Color(look.glow.r, look.glow.g, look.glow.b, lane == 0 || lane == 4 ? 0.8f : 0.35f);
        line->raycastTarget = false;
        RectTransform* r = RectOf(line);
        r->SetAnchors({0.5f, 0}, {0.5f, 0});
        r->SetPivot({0.5f, 0});
        r->SetSizeDelta({lane == 0 || lane == 4 ? 6.0f : 3.0f, 360});
        r->SetAnchoredPosition({(lane - 2) * 120.0f, 0});
        r->transform()->SetLocalEulerAngles({0, 0, (lane - 2) * 16.0f});
    }
    Image* shade = controls::Surface("Shade", card->transform(), {}, Hex(0x000000, 0.35f), kRadiusLarge);
    Anchored(shade, {0, 0}, {1, 0.3f});
    shade->raycastTarget = false;
    Text* name = controls::ThemedText("Name", card->transform(), look.name, TextRole::Heading, kText);
    Anchored(name, {0, 0}, {1, 0}, {kSpace6, kSpace4}, {-kSpace6, kSpace4 + 70});

    if (index > 0) {
        // The locker: its first grandchild is the price the unlock counts down.
        Image* locker =
            controls::Surface("Locker" + std::to_string(index - 1), page->transform(), {}, kScrim, kRadiusLarge);
        Anchored(locker, {0, 0}, {1, 1}, {kSpace3, kSpace3}, {-kSpace3, -kSpace3});
        GameObject* column = CreateUiObject("Content", locker->transform());
        Anchored(column, {0.1f, 0.2f}, {0.9f, 0.8f});
        // Created before the lock icon so that it is the column's first child, which the lookup
        // through the locker relies on.
        Text* price =
            controls::ThemedText("Price", column->transform(), "", TextRole::Body, kText, TextAnchor::MiddleCenter);
        price->fontStyle = FontStyle::Bold;
        Anchored(price, {0, 0}, {1, 0.4f});
        Text* lock = controls::Icon("Lock", column->transform(), icons::kLock, 110, kText);
        Pinned(lock, {0.5f, 0.72f});
        RectOf(lock)->SetPivot({0.5f, 0.5f});
        auto* button = locker->gameObject()->AddComponent<Button>();
        button->targetGraphic = locker;
        Ref<MenuScript_v2> m = menuScript;
        Ref<GameObject> self = locker->gameObject();
        // The handler keeps refs and tests them on each click, so it does nothing once either is
        // empty. The locker passes itself, which tells the script which stage to unlock.
        button->onClick.AddListener([m, self] {
            if (m && self) m->UnlockMap(self.get());
        });
        auto* animator = locker->gameObject()->AddComponent<UiAnimator>();
        auto* group = locker->gameObject()->AddComponent<CanvasGroup>();
        (void)group;
        // Fades the whole locker, price and icon included, until the picture beneath shows
        // through.
        animator->AddState(Fade("MapUnlock", locker->gameObject(), 0, 0.6f));
        // Shifted by one because page 0 has no locker: page 1 fills slot 0 and page 4 fills slot
        // 3. Both arrays must use the same slot for the same stage.
        menuScript->mapLockers[index - 1] = locker->gameObject();
        menuScript->mapsLockers[index - 1] = price;
    }
    return page;
}

}  // namespace

// Out-of-range pages are clamped: -1 gives the first name and 9 the last. The pointer refers to a
// string literal, so it stays valid and must not be freed.
const char* StageName(int page) { return kStages[std::clamp(page, 0, 4)].name; }

// Needs a non-null menuScript and pages, as both are written to without a check. The batch is
// declared first and lasts until the return, so the links made on the way are in place when it
// ends. The returned pointers refer to objects under the canvas.
MainParts BuildMainScreen(Transform* canvas, MenuScript_v2* menuScript, InGame::Animations::PlayBtnAnim* pages) {
    // The pieces wake once they are linked.
    DeferredAwake batch;
    MainParts parts;
    GameObject* root = CreateUiObject("MainUI", canvas);
    RectOf(root)->StretchToParent();
    parts.root = root;
    auto* layout = root->AddComponent<MainLayout>();

    // Created first under the root, so the blocks added later lie in front of it.
    GameObject* spectrum = CreateUiObject("SpectrumSlot", root->transform());
    RectOf(spectrum)->StretchToParent();
    parts.spectrumSlot = spectrum->transform();

    // Title and the coin chip.
    GameObject* title = CreateUiObject("Title", root->transform());
    layout->title = RectOf(title);
    Text* name = controls::ThemedText("Name", title->transform(), "KORVANE", TextRole::Display, kText);
    name->horizontalOverflow = HorizontalWrapMode::Overflow;
    Anchored(name, {0, 0.4f}, {1, 1});
    Text* tagline = controls::ThemedText("Tagline", title->transform(), Localization::Get("Menu.Tagline"),
                                         TextRole::Body, kTextMuted);
    Anchored(tagline, {0, 0}, {1, 0.4f});
    Image* coins = controls::Surface("Coins", canvas, {300, 96}, kSurfaceRaised, 48);
    coins->gameObject()->transform()->SetParent(root->transform(), false);
    Pinned(coins, {1, 1}, {-kSpace6, -kSpace6});
    Text* coinIcon = controls::Icon("Icon", coins->transform(), kCoin, 52, kWarning);
    Pinned(coinIcon, {0, 0.5f}, {kSpace3, 0});
    Text* coinText = controls::ThemedText("Count", coins->transform(), "0", TextRole::Body, kText);
    coinText->fontStyle = FontStyle::Bold;
    // The left inset skips the 52-wide icon and the gaps on both sides of it, so the count does
    // not run under the coin.
    Anchored(coinText, {0, 0}, {1, 1}, {kSpace3 + 52 + kSpace2, 0}, {-kSpace3, 0});
    // Appended to a list, so this count is updated along with the other coin texts registered
    // there.
    menuScript->coinsTexts.push_back(coinText);
    Button* settings = controls::IconButton("Settings", root->transform(), icons::kSettings, 96);
    // Offsets count leftwards from the right edge: margin, the chip's 300, a gap, then 96 plus a
    // gap for each further button. A change to the chip's width must be repeated in the three
    // positions that follow.
    Pinned(settings, {1, 1}, {-kSpace6 - 300 - kSpace3, -kSpace6});
    parts.settingsButton = settings;
    Button* shop = controls::IconButton("Shop", root->transform(), icons::kShoppingCart, 96);
    Pinned(shop, {1, 1}, {-kSpace6 - 300 - kSpace3 - 96 - kSpace2, -kSpace6});
    parts.shopButton = shop;
    GameObject* accountSlot = CreateUiObject("AccountSlot", root->transform());
    Pinned(accountSlot, {1, 1}, {-kSpace6 - 300 - kSpace3 - 2 * (96 + kSpace2), -kSpace6}, {96, 96});
    parts.accountSlot = accountSlot->transform();

    // The stage chooser.
    GameObject* stage = CreateUiObject("Stage", root->transform());
    layout->stage = RectOf(stage);
    GameObject* pagerObject = CreateUiObject("Pager", stage->transform());
    // Leaves 120 free at the bottom for the row of stage controls, which is 104 high.
    Anchored(pagerObject, {0, 0}, {1, 1}, {0, 120}, {0, 0});
    // Invisible, but it gives the pager a surface that can receive drags.
    pagerObject->AddComponent<Image>()->color = Color::clear();
    auto* pager = pagerObject->AddComponent<SnapPager>();
    pager->vertical = false;
    GameObject* viewport = CreateUiObject("Viewport", pagerObject->transform());
    RectOf(viewport)->StretchToParent();
    viewport->AddComponent<RectMask>();
    GameObject* content = CreateUiObject("Content", viewport->transform());
    pager->viewport = RectOf(viewport);
    pager->content = RectOf(content);
    for (int i = 0; i < 5; ++i) StagePage(i, content->transform(), menuScript);
    // The pages have no useful size yet; this component sizes them once the view's width is known,
    // and again after a rotation.
    pagerObject->AddComponent<PagesFit>()->pager = pager;
    menuScript->mapHss = pager;
    Ref<MenuScript_v2> m = menuScript;
    Ref<SnapPager> p = pager;
    // The page number is dropped and the script is told a step of 0, while the arrow buttons pass
    // -1 or 1. The script can reach the pager through mapHss, set above.
    pager->onPageChanged.AddListener([m](int) {
        if (m) m->ScrollMap(0);
    });
    GameObject* controlsRow = CreateUiObject("StageControls", stage->transform());
    Anchored(controlsRow, {0, 0}, {1, 0}, {kSpace3, 0}, {-kSpace3, 104});
    Button* previous = controls::IconButton("Previous", controlsRow->transform(), kChevronLeft, 96);
    Pinned(previous, {0, 0.5f});
    // The script hears of the step before the pager moves; the next button keeps the same order.
    previous->onClick.AddListener([m, p] {
        if (!m || !p) return;
        m->ScrollMap(-1);
        p->PreviousPage();
    });
    Button* next = controls::IconButton("Next", controlsRow->transform(), kChevronRight, 96);
    Pinned(next, {1, 0.5f});
    next->onClick.AddListener([m, p] {
        if (!m || !p) return;
        m->ScrollMap(1);
        p->NextPage();
    });
    Button* select =
        controls::ThemedButton("SelectStage", controlsRow->transform(), Localization::Get("Menu.SelectStage"),
                               controls::ButtonKind::Secondary, icons::kCheck, {360, 96});
    Pinned(select, {0.5f, 0.5f});
    RectOf(select)->SetPivot({0.5f, 0.5f});
    select->onClick.AddListener([m] {
        if (m) m->SelectMap();
    });
    menuScript->selectMapBtn = select;

    // The play button and the pages it opens.
    GameObject* play = CreateUiObject("Play", root->transform());
    layout->play = RectOf(play);
    auto* column = play->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace3;
    column->childAlignment = TextAnchor::LowerCenter;
    // Without forced expansion the children keep their preferred heights and gather at the bottom
    // of the area instead of being stretched over it.
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    Ref<InGame::Animations::PlayBtnAnim> pa = pages;
    Button* playButton = controls::ThemedButton("PlayButton", play->transform(), Localization::Get("Menu.Play"),
                                                controls::ButtonKind::Primary, icons::kPlay, {520, 150});
    // The layout group sizes the button by its LayoutElement, so the height of 150 is repeated
    // here. The element is used unchecked and has to come from ThemedButton.
    playButton->gameObject()->GetComponent<LayoutElement>()->preferredHeightValue = 150;
    GameObject* choices = CreateUiObject("Choices", play->transform());
    auto* choiceColumn = choices->AddComponent<VerticalLayoutGroup>();
    choiceColumn->spacing = kSpace2;
    choiceColumn->childForceExpandHeight = false;
    choiceColumn->childControlHeight = true;
    // Room for three buttons and the two gaps between them; a fourth choice needs both factors
    // raised by one.
    choices->AddComponent<LayoutElement>()->preferredHeightValue = 3 * kButtonHeight + 2 * kSpace2;
    auto* choiceGroup = choices->AddComponent<CanvasGroup>();
    // Hidden by alpha and not deactivated, so the choices keep their room in the column and the
    // play button stays put when they appear.
    choiceGroup->alpha = 0;
    choices->AddComponent<ShownTouches>()->group = choiceGroup;
    Button* maps = controls::ThemedButton("Maps", choices->transform(), Localization::Get("Menu.Maps"),
                                          controls::ButtonKind::Secondary, icons::kMusicNote);
    Button* own = controls::ThemedButton("OwnMusic", choices->transform(), Localization::Get("Menu.OwnMusic"),
                                         controls::ButtonKind::Secondary, icons::kFavorite);
    Button* multi = controls::ThemedButton("Multiplayer", choices->transform(), Localization::Get("Menu.Multiplayer"),
                                           controls::ButtonKind::Secondary, icons::kGroup);
    // The column runs from top to bottom, so moving the choices to the front of the order puts
    // them above the play button although they were created after it.
    choices->transform()->SetAsFirstSibling();
    maps->onClick.AddListener([pa] {
        if (pa) pa->OnAuthorBtnClick();
    });
    own->onClick.AddListener([pa] {
        if (pa) pa->OnOwnBtnClick();
    });
    multi->onClick.AddListener([pa] {
        if (pa) pa->OpenMultiplayerPage();
    });
    auto* playAnim = play->AddComponent<UiAnimator>();
    playAnim->AddState(Fade("Show", choices, 1));
    playAnim->AddState(Fade("Hide", choices, 0));
    playButton->onClick.AddListener([pa] {
        if (pa) pa->OnBtnClick();
    });
    // The play button's click goes to this script, so it needs the animator to play Show and Hide.
    pages->anim = playAnim;

    // The update notice.
    Image* notice = controls::Surface("UpdateNotice", root->transform(), {}, kSurfaceRaised, kRadius);
    layout->notice = RectOf(notice);
    Text* updateIcon = controls::Icon("Icon", notice->transform(), kUpdate, 56, kAccent);
    Pinned(updateIcon, {0, 0.5f}, {kSpace3, 0});
    Text* updateText = controls::ThemedText("Text", notice->transform(), "", TextRole::Caption, kText);
    updateText->lineSpacing = 1.1f;
    Anchored(updateText, {0, 0}, {1, 1}, {kSpace3 + 56 + kSpace3, kSpace1}, {-kSpace3, -kSpace1});
    auto* updateButton = notice->gameObject()->AddComponent<Button>();
    updateButton->targetGraphic = notice;
    updateButton->onClick.AddListener([m] {
        if (m) m->OpenWebsite();
    });
    // Starts hidden; the menu script holds the object and the text, so it can fill in the notice
    // and show it.
    notice->gameObject()->SetActive(false);
    menuScript->newVersionLocker = notice->gameObject();
    menuScript->newVersionText = updateText;

    // The server message: a card that opens to show the whole text.
    GameObject* messageSlot = CreateUiObject("ServerMessage", root->transform());
    layout->message = RectOf(messageSlot);
    Image* message = controls::Surface("Panel", messageSlot->transform(), {}, kSurfaceRaised, kRadius);
    RectOf(message)->StretchToParent();
    Image* accent = controls::Surface("Accent", message->transform(), {}, kAccent, 6);
    Anchored(accent, {0, 0}, {0, 1}, {kSpace2, kSpace3}, {kSpace2 + 10, -kSpace3});
    Text* messageIcon = controls::Icon("Icon", message->transform(), icons::kInfo, 56, kText);
    Pinned(messageIcon, {0, 0.5f}, {kSpace2 + 10 + kSpace3, 0});
    Text* messageText = controls::ThemedText("Text", message->transform(), "", TextRole::Caption, kText);
    messageText->lineSpacing = 1.1f;
    Anchored(messageText, {0, 0}, {1, 1}, {kSpace2 + 10 + kSpace3 + 56 + kSpace3, kSpace1}, {-kSpace3, -kSpace1});
    auto* messageAnim = messageSlot->AddComponent<UiAnimator>();
    messageAnim->AddState(Fade("OpenMsg", message->gameObject(), 1));
    messageAnim->AddState(Fade("CloseMsg", message->gameObject(), 0.75f));
    // Starts at 0.92, between the 0.75 of the closed state and the 1 of the open one, until one of
    // those animations is played.
    message->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.92f;
    auto* messageButton = message->gameObject()->AddComponent<Button>();
    messageButton->targetGraphic = message;
    // The button adds no tint of its own, so it does not disturb the background image that is
    // handed to the script below.
    messageButton->transition = Selectable::Transition::None;
    messageButton->onClick.AddListener([m] {
        if (m) m->OnServerMsgClicked();
    });
    messageSlot->SetActive(false);
    menuScript->serverMsgAnim = messageAnim;
    menuScript->serverMsgBackground = message;
    menuScript->serverMsgAccent = accent;
    menuScript->serverMsgIcon = messageIcon;
    menuScript->serverMsgText = messageText;
    menuScript->serverMsgSprites = {kError, icons::kWarning, icons::kInfo};

    // Version, bottom left.
    Text* version = controls::ThemedText("Version", root->transform(), "", TextRole::Small, kTextFaint);
    version->horizontalOverflow = HorizontalWrapMode::Overflow;
    layout->version = RectOf(version);
    menuScript->versionText = version;

    // The developer console: its fourth child is the frame-rate read-out.
    GameObject* console = CreateUiObject("DebugConsole", canvas);
    RectOf(console)->StretchToParent();
    // These take child positions 0 to 2, which makes the chip created next the fourth child.
    // Another part added before it would break that position.
    for (const char* part : {"Log", "Input", "Buttons"})
        RectOf(CreateUiObject(part, console->transform()))->StretchToParent();
    Image* fpsChip = controls::Surface("Fps", console->transform(), {180, 56}, kScrim, 28);
    fpsChip->raycastTarget = false;
    Pinned(fpsChip, {0.5f, 1}, {0, -kSpace2});
    RectOf(fpsChip)->SetPivot({0.5f, 1});
    Text* fps =
        controls::ThemedText("Text", fpsChip->transform(), "", TextRole::Small, kSuccess, TextAnchor::MiddleCenter);
    RectOf(fps)->StretchToParent();
    fpsChip->gameObject()->AddComponent<FpsText>()->text = fps;
    console->SetActive(false);
    menuScript->debugConsole = console;

    // Left empty here; the caller fills it through MainParts, while the layout already moves it
    // with the orientation.
    GameObject* bottom = CreateUiObject("BottomButtons", root->transform());
    layout->bottom = RectOf(bottom);
    parts.bottomButtons = bottom->transform();
    return parts;
}

// Builds the banner outside the visible area and links its animator and text to the wrapper, which
// must not be null. The bottom buttons' animator is merely stored, not used here.
void BuildConnectionBanner(Transform* canvas, MultiplayerMenuWrapper* wrapper, UiAnimator* bottomButtons) {
    GameObject* host = CreateUiObject("ConnectionBanner", canvas);
    RectOf(host)->StretchToParent();
    Image* pill = controls::Surface("Pill", host->transform(), {760, 88}, kSurfaceHigh, 44);
    pill->raycastTarget = false;
    RectTransform* r = RectOf(pill);
    r->SetAnchors({0.5f, 1}, {0.5f, 1});
    // With the pivot on the pill's lower edge and the anchor at the top of the canvas, y = 60
    // leaves the whole pill above the screen.
    r->SetPivot({0.5f, 0});
    r->SetAnchoredPosition({0, 60});
    Text* icon = controls::Icon("Icon", pill->transform(), kPublic, 44, kAccent);
    Pinned(icon, {0, 0.5f}, {kSpace3, 0});
    Text* text = controls::ThemedText("Text", pill->transform(), "", TextRole::Body, kText, TextAnchor::MiddleCenter);
    text->fontStyle = FontStyle::Bold;
    Anchored(text, {0, 0}, {1, 1}, {kSpace3 + 44, 0}, {-kSpace3, 0});
    auto* animator = host->AddComponent<UiAnimator>();
    // The pill is 88 high, so moving its lower edge to 88 plus kSpace4 below the top leaves a gap
    // of kSpace4 above it. Hide returns to the starting 60; a change to the pill's height must be
    // carried over here.
    animator->AddState(Slide("Show", pill->gameObject(), {0, -88 - kSpace4}));
    animator->AddState(Slide("Hide", pill->gameObject(), {0, 60}));
    wrapper->serverStateAnim = animator;
    wrapper->serverStateText = text;
    wrapper->bottomButtonsAnim = bottomButtons;
}

}  // namespace menu
