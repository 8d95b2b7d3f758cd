/*
 * Creates the tutorial's two screens from code, the video view and the finish panel, and gives the
 * director references to the widgets it drives afterwards. Each builder makes its object tree,
 * wires its buttons to the director's click handlers, stores the references and finally switches
 * its root off. The video view also gets a layout component that arranges card, screen and side
 * again whenever the orientation changes. Texts created empty here are reached later through the
 * director's references.
 */
#include "gameplay/tutorial/TutorialPanels.h"

#include <functional>

#include "engine/core/Localization.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/tutorial/MapTutorial.h"
#include "gameplay/tutorial/PanelParts.h"

namespace gameplay {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using InGame::Game::Tutorial::MapTutorial;
using namespace gameplay::panels;

namespace {

constexpr char32_t kSchoolIcon = 0xE80C, kTrophyIcon = 0xEA65;
// The video screen, 16:9, the same in both orientations so the clips keep their drawing.
constexpr Vector2 kScreen{880, 495};
// Margin between the card's edge and its content; in landscape it is also the gap between the
// screen and the side, hence the three pads in the card's width there.
constexpr float kPad = kSpace6;

// Only the x of each vector carries the alpha. With fromCurrent off the tween starts at `from`
// whatever alpha the last run left, so a state can be played again with the same look.
Tween Fade(float from, float to, float duration, GameObject* target = nullptr) {
    Tween t;
    t.property = Tween::Property::Alpha;
    t.fromCurrent = false;
    t.from = Vector4(from, 0, 0, 0);
    t.to = Vector4(to, 0, 0, 0);
    t.duration = duration;
    if (target) t.target = target;
    return t;
}

// Scales evenly in x and y up to full size. OutBack runs a little past the end value before it
// settles, so the object briefly grows beyond 1.
Tween Pop(float from, float duration, GameObject* target = nullptr) {
    Tween t;
    t.property = Tween::Property::Scale;
    t.fromCurrent = false;
    t.from = Vector4(from, from, 1, 0);
    t.to = Vector4(1, 1, 1, 0);
    t.duration = duration;
    t.ease = Ease::OutBack;
    if (target) t.target = target;
    return t;
}

// Landscape puts the video on the left and the hint with its buttons on the right; portrait
// stacks them.
class VideoViewLayout : public OrientationLayout {
public:
    // BuildVideoView fills these after adding the component; until all three are set,
    // OnResolutionChange leaves everything as it is.
    Ref<RectTransform> card, screen, side;

    void OnResolutionChange(bool isVertical) override {
        if (!card || !screen || !side) return;
        if (isVertical) {
            float sideHeight = 430;
            // From the top: 136 for the header, 495 of screen, a gap, 430 of side and the bottom
            // margin, so 1061 plus twice kSpace6. The offsets below count down the same stack, and
            // a change to one part has to be made in both.
            card->SetSizeDelta({kScreen.x + 2 * kPad, 136 + kScreen.y + kSpace6 + sideHeight + kPad});
            Place(screen->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -136}, kScreen);
            Place(side->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -136 - kScreen.y - kSpace6}, {kScreen.x, sideHeight});
        } else {
            float sideWidth = 560;
            // The card is 100 higher than the screen and its margins. Shifting screen and side
            // down by 30 from the middle splits that into 80 above, where the header sits, and 20
            // below.
            card->SetSizeDelta({kScreen.x + sideWidth + 3 * kPad, kScreen.y + 2 * kPad + 100});
            Place(screen->gameObject(), {0, 0.5f}, {0, 0.5f}, {kPad, -30}, kScreen);
            Place(side->gameObject(), {1, 0.5f}, {1, 0.5f}, {-kPad, -30}, {sideWidth, kScreen.y});
        }
    }
};

// The button handlers capture a Ref instead of the raw pointer, so a click can test whether the
// director is still there before calling it.
void BuildVideoView(MapTutorial* tutorial, Transform* root) {
    Ref<MapTutorial> ref(tutorial);
    GameObject* view = CreateUiObject("VideoView", root);
    RectOf(view)->StretchToParent();
    view->AddComponent<Image>()->color = Color(kBackground.r, kBackground.g, kBackground.b, 0.62f);

    // This size is only a start value; VideoViewLayout replaces it for the current orientation.
    Image* cardImage = controls::Surface("Card", view->transform(), {1600, 700}, kSurface, kRadiusLarge);
    GameObject* card = cardImage->gameObject();
    Image* rim = controls::Surface("Rim", card->transform(), {}, kOutline, kRadiusLarge);
    RectOf(rim)->StretchToParent();
    // Negative minimum and positive maximum offsets let the rim reach 2 units past the card on
    // each side.
    RectOf(rim)->SetOffsetMin({-2, -2});
    RectOf(rim)->SetOffsetMax({2, 2});
    rim->raycastTarget = false;
    rim->transform()->SetAsFirstSibling();
    auto* fade = card->AddComponent<CanvasGroup>();
    auto* animator = card->AddComponent<UiAnimator>();
    // The director plays this state by its name, so the string has to match on both sides.
    animator->AddState(AnimationState{"Show", {Fade(0, 1, 0.3f), Pop(0.94f, 0.35f)}, false});

    // The header: the tutorial's mark and the step's place.
    GameObject* header = CreateUiObject("Header", card->transform());
    RectTransform* h = RectOf(header);
    // Anchored to both top corners, the header follows the card's width in either orientation; the
    // negative size takes one kPad off each end.
    h->SetAnchors({0, 1}, {1, 1});
    h->SetPivot({0.5f, 1});
    h->SetSizeDelta({-2 * kPad, 64});
    h->SetAnchoredPosition({0, -kSpace4});
    Text* mark = controls::Icon("Icon", header->transform(), kSchoolIcon, 52, kAccent);
    Place(mark->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {60, 60});
    Text* title = controls::ThemedText("Title", header->transform(), Localization::Get("Tutorial.Title"),
                                       TextRole::Heading, kText);
    // The icon's 60 plus a gap of 16.
    Place(title->gameObject(), {0, 0.5f}, {0, 0.5f}, {76, 0}, {600, 64});
    Text* step =
        controls::ThemedText("Step", header->transform(), "", TextRole::Caption, kTextMuted, TextAnchor::MiddleRight);
    step->fontStyle = FontStyle::Bold;
    Place(step->gameObject(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {300, 64});

    // The video screen.
    Image* screenImage = controls::Surface("Screen", card->transform(), kScreen, kBackground, kRadius);
    GameObject* screen = screenImage->gameObject();
    // The clips are built on this object's transform below; the mask cuts off what they draw
    // beyond the screen's edge.
    screen->AddComponent<RectMask>();
    auto* player = screen->AddComponent<InGame::Game::Tutorial::InstructionVideoPlayer>();

    // The side: the hint and the buttons under it.
    GameObject* side = CreateUiObject("Side", card->transform());
    Text* hint = controls::ThemedText("Hint", side->transform(), "", TextRole::Body, kText, TextAnchor::UpperLeft);
    hint->lineSpacing = 1.15f;
    RectTransform* hr = RectOf(hint);
    // Stretched over the side, which is 430 high in portrait and 495 in landscape, while the
    // bottom offset keeps the text clear of the button strip.
    hr->SetAnchors({0, 0}, {1, 1});
    hr->SetOffsetMin({0, kButtonHeight + kSpace4});
    hr->SetOffsetMax({0, 0});

    // Skip and continue overlays share the strip at the bottom of the side. The view starts with
    // skip on and the other off, and the director holds both to switch them.
    GameObject* skip = CreateUiObject("SkipOverlay", side->transform());
    Place(skip, {1, 0}, {1, 0}, {0, 0}, {560, kButtonHeight});
    Action("Skip", skip->transform(), Localization::Get("Tutorial.Skip"), controls::ButtonKind::Ghost, icons::kSkipNext,
           {280, kButtonHeight}, [ref] {
               if (ref) ref->OnSkipVideoBtnClick();
           });
    // No layout group arranges this overlay, so the button is put at the right edge by hand. It is
    // child 0 because it is the only child; anything added before it would be moved instead.
    RectOf(skip->transform()->GetChild(0))->SetAnchors({1, 0.5f}, {1, 0.5f});
    RectOf(skip->transform()->GetChild(0))->SetPivot({1, 0.5f});
    RectOf(skip->transform()->GetChild(0))->SetAnchoredPosition({0, 0});

    GameObject* proceed = CreateUiObject("ContinueOverlay", side->transform());
    RectTransform* pr = RectOf(proceed);
    pr->SetAnchors({0, 0}, {1, 0});
    pr->SetPivot({0.5f, 0});
    pr->SetSizeDelta({0, kButtonHeight});
    pr->SetAnchoredPosition({0, 0});
    // The two buttons take 540 plus the gap. The side is narrowest in landscape, at 560, so a gap
    // above 20 or a wider button would no longer fit.
    Row(proceed, kSpace3, TextAnchor::MiddleRight);
    Action("Again", proceed->transform(), Localization::Get("Tutorial.Again"), controls::ButtonKind::Secondary,
           icons::kReplay, {250, kButtonHeight}, [ref] {
               if (ref) ref->OnAgainBtnClick();
           });
    Action("Continue", proceed->transform(), Localization::Get("Tutorial.Continue"), controls::ButtonKind::Primary,
           icons::kPlay, {290, kButtonHeight}, [ref] {
               if (ref) ref->OnContinueBtnClick();
           });
    proceed->SetActive(false);

    auto* layout = view->AddComponent<VideoViewLayout>();
    layout->card = RectOf(card);
    layout->screen = RectOf(screen);
    layout->side = RectOf(side);

    tutorial->videoPlayer = player;
    tutorial->videoAnimator = animator;
    tutorial->videoFade = fade;
    tutorial->hintText = hint;
    tutorial->stepText = step;
    tutorial->videoLocker = view;
    tutorial->skipBtnOverlay = skip;
    tutorial->continueOverlay = proceed;
    Transform* s = screen->transform();
    // The clips are made once, for the same kScreen the layout gives the screen, so a new screen
    // size belongs in that constant.
    tutorial->arrowVideo = InGame::Game::Tutorial::MakeArrowsClip(s, kScreen);
    tutorial->pointsVideo = InGame::Game::Tutorial::MakePointsClip(s, kScreen);
    tutorial->colorVideo = InGame::Game::Tutorial::MakeColorsClip(s, kScreen);
    tutorial->linesVideo = InGame::Game::Tutorial::MakeLinesClip(s, kScreen);
    tutorial->bombsVideo = InGame::Game::Tutorial::MakeBombsClip(s, kScreen);
    // videoLocker is this same object, so switching it on brings back the dimmed background and
    // the card together.
    view->SetActive(false);
}

void BuildFinishPanel(MapTutorial* tutorial, Transform* root) {
    Ref<MapTutorial> ref(tutorial);
    controls::WindowParts window =
        controls::Window("TutorialFinish", root, Localization::Get("Tutorial.Complete"), {940, 800}, kTrophyIcon);
    // The icon is looked up beside the title in the window's header. Without a header or a child
    // of that name the color stays as built; an icon that is found must carry a Text.
    if (Transform* header = window.title->transform()->parent())
        if (Transform* icon = header->Find("Icon")) icon->gameObject()->GetComponent<Text>()->color = kWarning;
    auto* group = window.root->AddComponent<CanvasGroup>();
    // Switching the root on is not enough to see the panel: it stays transparent until
    // "Show-finish" raises the alpha to 1.
    group->alpha = 0;
    auto* animator = window.root->AddComponent<UiAnimator>();
    // The pop names the panel as its target, so the scaling is confined to it and the rest of the
    // window only fades.
    animator->AddState(AnimationState{"Show-finish", {Fade(0, 1, 0.35f), Pop(0.85f, 0.45f, window.panel)}, false});

    // The column sizes its children by preferred height, which is why each one below gets a
    // Height.
    Transform* body = Column(window.body->gameObject(), kSpace3);

    Text* summary = controls::ThemedText("Summary", body, "", TextRole::Body, kTextMuted, TextAnchor::MiddleCenter);
    Height(summary->gameObject(), 100);

    // One tile per step with its cuts.
    GameObject* steps = CreateUiObject("Steps", body);
    Height(steps, 150);
    // Five tiles of 152 take 760 of the window's 940, before the four gaps between them.
    Row(steps, kSpace2, TextAnchor::MiddleCenter);
    // Each name serves both the object name and the localization key, as in "StepDir" and
    // "Tutorial.Name.Dir". The order must stay that of the steps, because the counts are appended
    // to stepResults and found by position.
    for (const char* name : {"Dir", "Points", "Colors", "Lines", "Bombs"}) {
        Image* tile =
            controls::Surface(std::string("Step") + name, steps->transform(), {152, 150}, kSurfaceRaised, kRadiusSmall);
        Text* label =
            controls::ThemedText("Name", tile->transform(), Localization::Get(std::string("Tutorial.Name.") + name),
                                 TextRole::Small, kTextMuted, TextAnchor::MiddleCenter);
        Place(label->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -18}, {148, 36});
        Text* count =
            controls::ThemedText("Count", tile->transform(), "", TextRole::Heading, kText, TextAnchor::MiddleCenter);
        count->fontStyle = FontStyle::Bold;
        // A count too wide for the tile runs on in one line instead of wrapping.
        count->horizontalOverflow = HorizontalWrapMode::Overflow;
        Place(count->gameObject(), {0.5f, 0}, {0.5f, 0}, {0, 24}, {148, 64});
        tutorial->stepResults.emplace_back(count);
    }

    // Guests earn no coins: the notice says how to.
    Image* coins = controls::Surface("CoinsLocker", body, {820, 96}, Color(kWarning.r, kWarning.g, kWarning.b, 0.12f),
                                     kRadiusSmall);
    Height(coins->gameObject(), 96);
    Text* lock = controls::Icon("Lock", coins->transform(), icons::kLock, 44, kWarning);
    Place(lock->gameObject(), {0, 0.5f}, {0, 0.5f}, {kSpace3, 0}, {48, 48});
    Text* coinsText = controls::ThemedText("CoinsText", coins->transform(), Localization::Get("Tutorial.Coins"),
                                           TextRole::Caption, kText);
    RectTransform* ct = RectOf(coinsText);
    ct->SetAnchors({0, 0}, {1, 1});
    // Starts the text 16 past the lock, which is 48 wide and begins at kSpace3.
    ct->SetOffsetMin({kSpace3 + 64, 0});
    ct->SetOffsetMax({-kSpace3, 0});
    // The text is a child of the notice but has its own switch, so both must be turned on for the
    // words to appear.
    coins->gameObject()->SetActive(false);
    coinsText->gameObject()->SetActive(false);

    GameObject* buttons = CreateUiObject("Buttons", body);
    // With the buttons aligned to the bottom, the extra kSpace3 becomes additional space above
    // them.
    Height(buttons, kButtonHeight + kSpace3);
    Row(buttons, kSpace3, TextAnchor::LowerCenter);
    Action("Replay", buttons->transform(), Localization::Get("Tutorial.Replay"), controls::ButtonKind::Secondary,
           icons::kReplay, {380, kButtonHeight}, [ref] {
               if (ref) ref->OnReplayBtnClick();
           });
    Action("Finish", buttons->transform(), Localization::Get("Tutorial.ToMenu"), controls::ButtonKind::Primary,
           icons::kHome, {380, kButtonHeight}, [ref] {
               if (ref) ref->OnFinishBtnClick();
           });

    tutorial->finishLocker = window.root;
    tutorial->finishAnimator = animator;
    tutorial->summaryText = summary;
    tutorial->coinsLocker = coins->gameObject();
    tutorial->coinsText = coinsText->gameObject();
    window.root->SetActive(false);
}

}  // namespace

// Needs a director that is not null, and should run once for each, since the step counts are added
// to its list without clearing it.
void BuildTutorialPanels(MapTutorial* tutorial) {
    // The video view lies beneath the playing interface, so the pause and game-over windows come
    // over it; the finish panel ends the run and dims the play's display like any window.
    Canvas* canvas = controls::ScreenCanvas("Tutorial canvas", -1);
    BuildVideoView(tutorial, canvas->transform());
    Canvas* finish = controls::ScreenCanvas("Tutorial finish canvas", 1);
    BuildFinishPanel(tutorial, finish->transform());
}

}  // namespace gameplay
