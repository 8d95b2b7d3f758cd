/*
 * Builds the whole in-game interface in code under one canvas: score and combo groups, the middle
 * column, health, skill, skip button, miss text, overlays and the game-over and pause windows. The
 * widgets that change during play are stored in fields of the game manager and the health manager,
 * which this code only fills in and does not update afterwards. Control comes back through button
 * listeners that call the manager. Hidden pieces are built up front and left inactive or
 * transparent, so showing one later needs no construction. Small helpers for placing, text and
 * buttons keep sizes and behaviour alike across the screen.
 */
#include "gameplay/GameInterface.h"

#include "engine/core/Localization.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/GameManager.h"
#include "gameplay/hp/HPBar.h"
#include "gameplay/hp/HPLocker.h"
#include "gameplay/hp/HPManager.h"

namespace gameplay {

using namespace engine;
using namespace engine::ui;
using namespace engine::ui::theme;
using engine::Localization;

namespace {

// Margin from the screen border in canvas units, shared by the corner groups, the middle column,
// the frame counter, the skill and the skip button.
constexpr float kEdge = 40;
// In a 1080-wide portrait layout two groups and two margins take 2 * 420 + 2 * 40 = 920 units,
// which leaves 160 between them, far less than the 900 of the middle column.
constexpr float kGroupWidth = 420;

// Puts both anchors on one point, so the size delta is the real size and the position is the
// distance from that point to the pivot. With anchor {1, 0}, pivot {1, 0.5} and position {-40,
// 210}, the right edge lies 40 units inside the screen's right border and the middle 210 above the
// bottom.
RectTransform* Place(GameObject* o, Vector2 anchor, Vector2 pivot, Vector2 position, Vector2 size) {
    RectTransform* r = RectOf(o);
    r->SetAnchors(anchor, anchor);
    r->SetPivot(pivot);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}

// Lets the line run past its box instead of wrapping, so a long score or track name stays on one
// line whatever width the caller gives it.
Text* HudText(const char* name, Transform* parent, const std::string& text, TextRole role, Color color,
              TextAnchor alignment) {
    Text* t = controls::ThemedText(name, parent, text, role, color, alignment);
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    return t;
}

// An icon with a value beside it ("x 3", "✓ 97.5%").
Text* Stat(const char* name, Transform* parent, char32_t icon, Color iconColor, float x, float y) {
    // Only the value text is returned; the icon keeps its glyph and colour. The icon fills 0 to 40
    // and the value starts at 48. The two stats sit at x 0 and 160, so the first value has 160 -
    // 48 = 112 units before it reaches the second icon.
    GameObject* o = CreateUiObject(name, parent);
    Place(o, {0, 1}, {0, 1}, {x, y}, {200, 48});
    Text* mark = controls::Icon("Icon", o->transform(), icon, 36, iconColor);
    Place(mark->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {40, 40});
    Text* value = HudText("Value", o->transform(), "0", TextRole::Body, kText, TextAnchor::MiddleLeft);
    Place(value->gameObject(), {0, 0.5f}, {0, 0.5f}, {48, 0}, {150, 48});
    value->fontStyle = FontStyle::Bold;
    return value;
}

// Moves the middle column (pause, track, time, pills) below the corner groups in portrait, where
// the screen is too narrow for all three in one row.
class HudLayout : public OrientationLayout {
public:
    // Assigned after the component is added, so a resolution callback that arrives earlier finds
    // it empty and must skip the move.
    Ref<RectTransform> middle;
    void OnResolutionChange(bool isVertical) override {
        // In portrait the column starts 250 units down, below the left group's stats, which end at
        // 40 + 128 + 48 = 216. In landscape it lines up with the groups at the 40-unit margin.
        if (middle) middle->SetAnchoredPosition({0, isVertical ? -250.0f : -kEdge});
    }
};

Button* WindowButton(const char* name, Transform* parent, const std::string& label, controls::ButtonKind kind,
                     char32_t icon, std::function<void()> click) {
    // All window buttons get one fixed size. The callback is taken by value and moved into the
    // listener, so the button owns it after this call returns.
    Button* b = controls::ThemedButton(name, parent, label, kind, icon, {kButtonWidth, kButtonHeight});
    b->onClick.AddListener(std::move(click));
    return b;
}

// A column of buttons in a window body.
Transform* ButtonColumn(RectTransform* body) {
    // The layout goes on the body itself, so children added to the returned transform are stacked
    // directly. The column controls heights without stretching them, which means a plain text
    // needs a LayoutElement with a preferred height to get the row height it should have.
    auto* column = body->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->spacing = kSpace3;
    column->childAlignment = TextAnchor::UpperCenter;
    column->childForceExpandHeight = false;
    column->childControlHeight = true;
    return body;
}

}  // namespace

// A rating button: its picture, the round picture inside it and the thumb.
GameObject* RateButton(const char* name, Transform* parent, char32_t icon, std::function<void(GameObject*)> click) {
    // The corner radius is half the side, 60 of 120 and 48 of 96, which turns both squares into
    // circles. Change size and radius together.
    Image* outer = controls::Surface(name, parent, {120, 120}, kSurfaceHigh, 60);
    Image* inner = controls::Surface("Inner", outer->transform(), {96, 96}, kSurfaceRaised, 48);
    // The outer circle carries the button, so the inner one must not take the touch.
    inner->raycastTarget = false;
    Text* thumb = controls::Icon("Icon", outer->transform(), icon, 56, kText);
    RectOf(thumb)->StretchToParent();
    auto* button = outer->gameObject()->AddComponent<Button>();
    button->targetGraphic = outer;
    GameObject* self = outer->gameObject();
    // Passes the button's own object to the callback, which lets one handler serve several
    // buttons. The raw pointer is held by a listener on that same object, so it is not kept by
    // anything outside it.
    button->onClick.AddListener([click = std::move(click), self] { click(self); });
    auto* element = self->AddComponent<LayoutElement>();
    element->preferredWidthValue = 120;
    element->preferredHeightValue = 120;
    return self;
}

// Both managers must exist, as they are dereferenced without a check. The manager's camera and
// miss animation must be set before the call, because they are read here once: a camera assigned
// later does not reach the wrapper, and a miss animation assigned later stays without its text.
// Each call makes a new canvas and overwrites the stored widgets.
void BuildInterface(GameManager* gm, InGame::Game::HP::HPManager* hp) {
    Canvas* canvas = controls::ScreenCanvas("Game canvas");
    Transform* root = canvas->transform();
    // Captured by the click handlers in place of the raw pointer. Each one tests it first, so a
    // click with no manager behind it does nothing.
    Ref<GameManager> ref(gm);

    GameObject* blur = CreateUiObject("Blur", root);
    RectOf(blur)->StretchToParent();
    // Despite the name this is a plain black layer at 15 % opacity; no blurring is set up here.
    blur->AddComponent<Image>()->color = Color(0, 0, 0, 0.15f);
    blur->SetActive(false);
    gm->blurImage = blur;

    // Left group: score, misses, accuracy.
    GameObject* left = CreateUiObject("LeftGroup", root);
    // Anchored to the top centre rather than the corner, so x is measured from the middle: -960 +
    // 40 = -920, which is 40 units inside the left border of a 1920-wide canvas. The wrapper below
    // gets this same position for landscape and another for portrait.
    Place(left, {0.5f, 1}, {0, 1}, {-960 + kEdge, -kEdge}, {kGroupWidth, 260});
    Text* scoreCaption = HudText("ScoreCaption", left->transform(), Localization::Get("Game.Score"), TextRole::Small,
                                 kTextMuted, TextAnchor::UpperLeft);
    scoreCaption->fontStyle = FontStyle::Bold;
    Place(scoreCaption->gameObject(), {0, 1}, {0, 1}, {0, 0}, {kGroupWidth, 32});
    gm->scoreText = HudText("Score", left->transform(), "0", TextRole::Title, kText, TextAnchor::UpperLeft);
    gm->scoreText->fontSize = 76;
    gm->scoreText->fontStyle = FontStyle::Bold;
    Place(gm->scoreText->gameObject(), {0, 1}, {0, 1}, {0, -30}, {kGroupWidth, 90});
    gm->missedText = Stat("Missed", left->transform(), icons::kClose, kDanger, 0, -128);
    gm->perText = Stat("Accuracy", left->transform(), icons::kCheckCircle, kSuccess, 160, -128);

    // Right group: combo multiplier with its bar, the running grade.
    GameObject* right = CreateUiObject("RightGroup", root);
    Place(right, {0.5f, 1}, {1, 1}, {960 - kEdge, -kEdge}, {kGroupWidth, 260});
    Text* comboCaption = HudText("ComboCaption", right->transform(), Localization::Get("Game.Combo"), TextRole::Small,
                                 kTextMuted, TextAnchor::UpperRight);
    comboCaption->fontStyle = FontStyle::Bold;
    Place(comboCaption->gameObject(), {1, 1}, {1, 1}, {0, 0}, {kGroupWidth, 32});
    gm->comboMultiplierText =
        HudText("ComboMultiplier", right->transform(), "x1", TextRole::Title, kAccent, TextAnchor::UpperRight);
    gm->comboMultiplierText->fontSize = 76;
    gm->comboMultiplierText->fontStyle = FontStyle::Bold;
    // The pivot is at the middle of the right edge, so scaling this text would keep it against
    // that edge. The box is centred on -75 and 90 high, covering -30 to -120, the same band as the
    // score on the left.
    Place(gm->comboMultiplierText->gameObject(), {1, 1}, {1, 0.5f}, {0, -75}, {200, 90});
    Image* track = controls::Surface("ComboBar", right->transform(), {300, 14}, Color(1, 1, 1, 0.12f), 7);
    Place(track->gameObject(), {1, 1}, {1, 1}, {0, -128}, {300, 14});
    auto* fill = CreateUiObject("Fill", track->transform())->AddComponent<Image>();
    RectOf(fill)->StretchToParent();
    // A filled image is cropped by its fill amount instead of being resized, so the bar grows
    // without squeezing the picture. It starts empty.
    fill->type = Image::Type::Filled;
    fill->color = kAccent;
    fill->SetFillAmount(0);
    fill->raycastTarget = false;
    gm->comboValueImg = fill;
    gm->comboText = HudText("Combo", right->transform(), "", TextRole::Caption, kTextMuted, TextAnchor::UpperRight);
    Place(gm->comboText->gameObject(), {1, 1}, {1, 1}, {0, -150}, {kGroupWidth, 40});
    gm->gradeText = HudText("Grade", right->transform(), "SS", TextRole::Title, kWarning, TextAnchor::UpperRight);
    gm->gradeText->fontStyle = FontStyle::Bold;
    Place(gm->gradeText->gameObject(), {1, 1}, {1, 1}, {0, -156}, {200, 80});

    // The middle column.
    GameObject* middle = CreateUiObject("Middle", root);
    Place(middle, {0.5f, 1}, {0.5f, 1}, {0, -kEdge}, {900, 260});
    Button* pause =
        controls::IconButton("PauseButton", middle->transform(), icons::kPause, 88, controls::ButtonKind::Ghost);
    Place(pause->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, 0}, {88, 88});
    pause->onClick.AddListener([ref] {
        // A press while the game is already paused is dropped, so Pause is not entered twice from
        // this button.
        if (ref && !ref->paused) ref->Pause();
    });
    gm->trackText = HudText("Track", middle->transform(), "", TextRole::Caption, kText, TextAnchor::MiddleCenter);
    gm->trackText->fontStyle = FontStyle::Bold;
    Place(gm->trackText->gameObject(), {0.5f, 1}, {0.5f, 1}, {0, -104}, {900, 44});
    // The time rides under the track name wherever the setting puts it.
    gm->timeInSecondsText =
        HudText("Time", gm->trackText->transform(), "", TextRole::Small, kTextMuted, TextAnchor::MiddleCenter);
    // The time, the progress bar and the percentage are children of the track text and are placed
    // from its centre, so moving that text moves all of them.
    Place(gm->timeInSecondsText->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {400, 36});
    // The progress through the music under the time, its percentage beside it.
    GameObject* progress = CreateUiObject("TrackTimeSlider", gm->trackText->transform());
    // Centred at -44 and 320 wide, the bar spans -204 to 116. The percentage starts at 132,
    // leaving a gap of 16, and the shift to the left balances the pair around the track name.
    Place(progress, {0.5f, 0.5f}, {0.5f, 0.5f}, {-44, -72}, {320, 8});
    Round(progress->AddComponent<Image>(), 4);
    progress->GetComponent<Image>()->color = Color(1, 1, 1, 0.12f);
    progress->GetComponent<Image>()->raycastTarget = false;
    GameObject* progressFill = CreateUiObject("Fill", progress->transform());
    RectOf(progressFill)->StretchToParent();
    auto* progressFillImage = progressFill->AddComponent<Image>();
    Round(progressFillImage, 4);
    progressFillImage->color = kAccent;
    progressFillImage->raycastTarget = false;
    auto* progressSlider = progress->AddComponent<Slider>();
    progressSlider->fillRect = RectOf(progressFill);
    // The slider's value is a percentage, so whoever sets it must pass 0 to 100 and not a
    // fraction.
    progressSlider->SetMaxValue(100);
    // The slider only displays progress: touches cannot move it, and without a transition the
    // non-interactive state does not tint it.
    progressSlider->SetInteractable(false);
    progressSlider->transition = Selectable::Transition::None;
    progressSlider->SetValueWithoutNotify(0);
    gm->trackTimeSlider = progressSlider;
    gm->trackTextSliderText =
        HudText("Progress", gm->trackText->transform(), "0%", TextRole::Small, kTextMuted, TextAnchor::MiddleLeft);
    Place(gm->trackTextSliderText->gameObject(), {0.5f, 0.5f}, {0, 0.5f}, {132, -72}, {140, 32});
    GameObject* pills = CreateUiObject("ModsBar", middle->transform());
    // The width starts at 0 and the size fitter sets it from the pills. With the pivot in the
    // middle the row grows to both sides and stays centred.
    Place(pills, {0.5f, 1}, {0.5f, 1}, {0, -226}, {0, kPillHeight});
    auto* row = pills->AddComponent<HorizontalLayoutGroup>();
    row->spacing = kSpace1;
    row->childForceExpandWidth = false;
    row->childAlignment = TextAnchor::MiddleCenter;
    pills->AddComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    GameObject* pillTemplate = controls::Pill("pillTemplate", pills->transform(), "NF", kAccent);
    auto* pill = pillTemplate->AddComponent<InGame::Game::Mods::ModsBarItem>();
    pill->pillow = pillTemplate->GetComponent<Image>();
    // Relies on the label being the first child of the pill; if the pill control gains an earlier
    // child, this picks up the wrong object.
    pill->nameText = pillTemplate->transform()->GetChild(0)->gameObject()->GetComponent<Text>();
    // The template is kept inactive so that its placeholder text is not shown and takes no room in
    // the row. The bar receives only the parent as its content, not the template itself, so keep
    // the template under that parent.
    pillTemplate->SetActive(false);
    auto* modsBar = pills->AddComponent<InGame::Game::Mods::ModsBar>();
    modsBar->content = pills->transform();
    gm->modsBar = modsBar;
    auto* hudLayout = root->gameObject()->AddComponent<HudLayout>();
    hudLayout->middle = RectOf(middle);

    auto* wrapper = root->gameObject()->AddComponent<InGame::UI::Game::MeshUIWrapper>();
    wrapper->cam = gm->cam;
    wrapper->leftGroup = RectOf(left);
    wrapper->rightGroup = RectOf(right);
    // Half the canvas width plus the margin: -960 + 40 = -920 for landscape and -540 + 40 = -500
    // for portrait. Only the left group's positions are passed in. The landscape one must match
    // where the group is placed above.
    wrapper->leftGroupHorizontal = Vector3(-960 + kEdge, -kEdge, 0);
    wrapper->leftGroupVertical = Vector3(-540 + kEdge, -kEdge, 0);

    gm->fpsText = HudText("Fps", root, "", TextRole::Small, kTextFaint, TextAnchor::LowerLeft);
    Place(gm->fpsText->gameObject(), {0, 0}, {0, 0}, {kEdge, 16}, {300, 36});

    // Health at the bottom with the nick above it.
    GameObject* health = CreateUiObject("HealthBar", root);
    // The pivot is the centre, so the 20-high bar covers 54 to 74 units above the bottom. The
    // radius of 10 is half the height and gives round ends.
    Place(health, {0.5f, 0}, {0.5f, 0.5f}, {0, 64}, {760, 20});
    Round(health->AddComponent<Image>(), 10);
    health->GetComponent<Image>()->color = Color(1, 1, 1, 0.12f);
    GameObject* lowZone = CreateUiObject("LowZone", health->transform());
    // Covers the full bar for now; the health bar component holds its rect and colours are fixed
    // here at 18 % opacity, faint enough to sit behind the fill.
    RectOf(lowZone)->StretchToParent();
    auto* lowImage = lowZone->AddComponent<Image>();
    lowImage->color = Color(kDanger.r, kDanger.g, kDanger.b, 0.18f);
    Round(lowImage, 10);
    GameObject* healthFill = CreateUiObject("Fill", health->transform());
    RectOf(healthFill)->StretchToParent();
    auto* fillImage = healthFill->AddComponent<Image>();
    Round(fillImage, 10);
    GameObject* tip = CreateUiObject("Tip", healthFill->transform());
    // Anchored to the full height of the fill's right edge, so the tip follows the fill as it
    // shrinks or grows. On stretched anchors the size delta is added to the parent's height: 20 +
    // 8 = 28 units high, 4 beyond the bar on each side, and 6 wide.
    RectOf(tip)->SetAnchors(Vector2(1, 0), Vector2(1, 1));
    RectOf(tip)->SetSizeDelta(Vector2(6, 8));
    auto* tipImage = tip->AddComponent<Image>();
    Round(tipImage, 3);
    auto* slider = health->AddComponent<Slider>();
    slider->fillRect = RectOf(healthFill);
    slider->SetInteractable(false);
    slider->transition = Selectable::Transition::None;
    auto* hpBar = health->AddComponent<InGame::Game::HP::HPBar>();
    // The component drives the slider's value and has the fill image along with the two end
    // colours, which is why the fill gets no colour of its own here.
    hpBar->hpbar = slider;
    hpBar->hpFilling = fillImage;
    hpBar->hpTip = tipImage;
    hpBar->lowHpZone = RectOf(lowZone);
    hpBar->highColor = Color32(kSuccess);
    hpBar->lowColor = Color32(kDanger);
    hpBar->nickText = HudText("Nick", health->transform(), "", TextRole::Caption, kText, TextAnchor::MiddleCenter);
    // The pivot at the bottom on an anchor at the top puts the nick 12 units above the bar.
    Place(hpBar->nickText->gameObject(), {0.5f, 1}, {0.5f, 0}, {0, 12}, {760, 40});
    hp->bar = hpBar;

    // The equipped skill: its glyph, the fill of a running time travel and the charges left.
    GameObject* skill = CreateUiObject("Skill", root);
    // Placed by its centre: 40 + 70 = 110 from the left puts the left edge of the 140-wide circle
    // exactly on the margin. The height of 210 matches the skip button on the other side.
    Place(skill, {0, 0}, {0.5f, 0.5f}, {kEdge + 70, 210}, {140, 140});
    Round(skill->AddComponent<Image>(), 70);
    skill->GetComponent<Image>()->color = kSurfaceRaised;
    Text* glyph = controls::Icon("Picture", skill->transform(), icons::kHistory, 72, kAccent);
    RectOf(glyph)->StretchToParent();
    auto* ring = CreateUiObject("Fill", skill->transform())->AddComponent<Image>();
    ring->sprite = shapes::Disc();
    ring->type = Image::Type::Filled;
    // Sweeps around the circle like a clock hand. The disc sprite keeps the sweep round, and the
    // 35 % opacity lets the glyph show through.
    ring->fillMethod = Image::FillMethod::Radial360;
    ring->color = Color(kAccent.r, kAccent.g, kAccent.b, 0.35f);
    ring->raycastTarget = false;
    RectOf(ring)->StretchToParent();
    ring->gameObject()->SetActive(false);
    Image* badge = controls::Surface("Count", skill->transform(), {76, 44}, kAccent, 22);
    Place(badge->gameObject(), {1, 0}, {0.5f, 0.5f}, {-10, 10}, {76, 44});
    Text* count = HudText("Text", badge->transform(), "x0", TextRole::Caption, kBackground, TextAnchor::MiddleCenter);
    count->fontStyle = FontStyle::Bold;
    RectOf(count)->StretchToParent();
    // Only the root of the skill is stored. The glyph, the fill and the counter can be reached
    // just as its children, so their names and order matter to code that looks them up.
    gm->skillImg = skill;
    // These are icon codes, not images. The first is the glyph the skill is built with, so the
    // order should be kept.
    gm->skillSprites = {icons::kHistory, icons::kWhatshot};

    // The skip button.
    Button* skipButton = controls::ThemedButton("SkipButton", root, Localization::Get("Game.Skip"),
                                                controls::ButtonKind::Secondary, icons::kSkipNext, {300, 100});
    Place(skipButton->gameObject(), {1, 0}, {1, 0.5f}, {-kEdge, 210}, {300, 100});
    skipButton->onClick.AddListener([ref] {
        if (ref) ref->OnSkipBtnClick();
    });
    auto* skipGroup = skipButton->gameObject()->AddComponent<CanvasGroup>();
    skipGroup->alpha = 0;
    // A transparent button would still catch touches meant for the field, so raycasts are off from
    // the start. The two animator states below change only the opacity, not this flag.
    skipGroup->blocksRaycasts = false;
    auto* skipAnimator = skipButton->gameObject()->AddComponent<UiAnimator>();
    // Makes one state for each direction, both 0.2 s long: Show goes to opacity 1 and Hide to 0.
    // An alpha tween reads the first component of its vector; the other three are unused padding.
    for (auto [state, alpha] : {std::pair{"Show", 1.0f}, std::pair{"Hide", 0.0f}}) {
        Tween fade;
        fade.property = Tween::Property::Alpha;
        fade.to = Vector4(alpha, 0, 0, 0);
        fade.duration = 0.2f;
        skipAnimator->AddState(AnimationState{state, {fade}, false});
    }
    gm->skipBtnAnimator = skipAnimator;

    // The miss text pops up over the field and fades.
    GameObject* miss = CreateUiObject("MissText", root);
    Place(miss, {0.5f, 0.64f}, {0.5f, 0.5f}, {0, 0}, {800, 110});
    auto* missText = miss->AddComponent<Text>();
    missText->fontSize = kTitleSize;
    missText->fontStyle = FontStyle::Bold;
    missText->color = kDanger;
    missText->alignment = TextAnchor::MiddleCenter;
    missText->horizontalOverflow = HorizontalWrapMode::Overflow;
    missText->raycastTarget = false;
    auto* missGroup = miss->AddComponent<CanvasGroup>();
    // The text lies over the field, so neither it nor its group may take touches during play.
    missGroup->blocksRaycasts = false;
    auto* missAnimator = miss->AddComponent<UiAnimator>();
    Tween pop;
    pop.property = Tween::Property::Scale;
    // Starts from a fixed 1.35 rather than the current scale, so a miss during an earlier pop
    // gives the same full effect. The ease runs a little past 1 before it settles.
    pop.fromCurrent = false;
    pop.from = Vector4(1.35f, 1.35f, 1, 0);
    pop.to = Vector4(1, 1, 1, 0);
    pop.duration = 0.18f;
    pop.ease = Ease::OutBack;
    // Goes from 1 to 1 on purpose: it resets the opacity that the last fade left at 0. Without it
    // the next miss would stay invisible until its own fade begins.
    Tween show;
    show.property = Tween::Property::Alpha;
    show.fromCurrent = false;
    show.from = Vector4(1, 0, 0, 0);
    show.to = Vector4(1, 0, 0, 0);
    show.duration = 0.01f;
    Tween fadeOut;
    fadeOut.property = Tween::Property::Alpha;
    fadeOut.fromCurrent = false;
    fadeOut.from = Vector4(1, 0, 0, 0);
    fadeOut.to = Vector4(0, 0, 0, 0);
    // Holds the text for 0.55 s before the 0.3 s fade, which also keeps this tween clear of the
    // one above that sets the same opacity.
    fadeOut.delay = 0.55f;
    fadeOut.duration = 0.3f;
    missAnimator->AddState(AnimationState{"Missed", {pop, show, fadeOut}, false});
    // The miss animation is optional. Without it the text is still built but stays empty, as
    // nothing here gives it words.
    if (gm->missAnim) {
        gm->missAnim->missText = missText;
        gm->missAnim->animator = missAnimator;
    }

    // Time travel tints the field while the music winds back.
    GameObject* travel = CreateUiObject("TimeTravelPanel", root);
    RectOf(travel)->StretchToParent();
    auto* tint = travel->AddComponent<Image>();
    tint->color = Color(kAccent.r, kAccent.g, kAccent.b, 0.14f);
    // The tint spans the whole screen, so it must let touches through to the controls beneath.
    tint->raycastTarget = false;
    Text* travelIcon = controls::Icon("Icon", travel->transform(), icons::kHistory, 120, kAccent);
    Place(travelIcon->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {140, 140});
    Text* travelText = HudText("Text", travel->transform(), Localization::Get("Game.TimeTravel"), TextRole::Heading,
                               kText, TextAnchor::MiddleCenter);
    Place(travelText->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {800, 70});
    travel->SetActive(false);
    gm->timeTravelPanel = travel;

    GameObject* filter = CreateUiObject("ColorFilter", root);
    RectOf(filter)->StretchToParent();
    auto* filterImage = filter->AddComponent<Image>();
    // Fully transparent but active: the locker colours this image when needed, and until then it
    // must neither show nor block touches.
    filterImage->color = Color(0, 0, 0, 0);
    filterImage->raycastTarget = false;
    auto* locker = filter->AddComponent<InGame::Game::HP::HPLocker>();
    locker->colorFilterOverlay = filterImage;
    hp->locker = locker;

    GameObject* overlay = CreateUiObject("DeadOverlay", root);
    RectOf(overlay)->StretchToParent();
    overlay->AddComponent<Image>()->color = Color(0, 0, 0, 0.8f);
    auto* overlayGroup = overlay->AddComponent<CanvasGroup>();
    // Hidden twice over, by an opacity of 0 and by being inactive. The health manager gets the
    // group and not the object, so showing the overlay means activating the group's object and
    // also raising its opacity.
    overlayGroup->alpha = 0;
    overlayGroup->blocksRaycasts = false;
    overlay->SetActive(false);
    hp->deadOverlay = overlayGroup;

    // The game-over window.
    controls::WindowParts over =
        controls::Window("GameOverWindow", root, Localization::Get("Game.GameOver"), {880, 640}, icons::kWarning);
    // Reaches the header through the title's parent and finds the icon by name. If either is
    // absent the window just keeps its normal icon colour.
    if (Transform* header = over.title->transform()->parent())
        if (Transform* icon = header->Find("Icon")) icon->gameObject()->GetComponent<Text>()->color = kDanger;
    Transform* overBody = ButtonColumn(over.body);
    Text* line = HudText("Line", overBody, Localization::Get("Game.GameOverLine"), TextRole::Body, kTextMuted,
                         TextAnchor::MiddleCenter);
    // The column takes the row height from here; 90 units leave room around the single line of
    // text.
    line->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 90;
    WindowButton("Restart", overBody, Localization::Get("Game.Restart"), controls::ButtonKind::Primary, icons::kReplay,
                 [ref] {
                     if (ref) ref->Restart();
                 });
    WindowButton("Exit", overBody, Localization::Get("Game.Exit"), controls::ButtonKind::Secondary, icons::kHome,
                 [ref] {
                     if (ref) ref->Exit();
                 });
    over.root->SetActive(false);
    // The locker, not the game manager, holds this window, so opening it is tied to the health
    // code. The locker was created further up and is completed only here.
    locker->gameOverWindow = over.root;

    // The pause window, with the rating of the track.
    controls::WindowParts pauseWindow =
        controls::Window("PausePanel", root, Localization::Get("Game.Paused"), {880, 890}, icons::kPause);
    Transform* pauseBody = ButtonColumn(pauseWindow.body);
    WindowButton("Resume", pauseBody, Localization::Get("Game.Resume"), controls::ButtonKind::Primary, icons::kPlay,
                 [ref] {
                     if (ref) ref->Unpause();
                 });
    WindowButton("Restart", pauseBody, Localization::Get("Game.Restart"), controls::ButtonKind::Secondary,
                 icons::kReplay, [ref] {
                     if (ref) ref->Restart();
                 });
    WindowButton("Exit", pauseBody, Localization::Get("Game.Exit"), controls::ButtonKind::Ghost, icons::kHome, [ref] {
        if (ref) ref->Exit();
    });
    Text* rateCaption = HudText("RateCaption", pauseBody, Localization::Get("Game.RateTrack"), TextRole::Caption,
                                kTextMuted, TextAnchor::MiddleCenter);
    rateCaption->gameObject()->AddComponent<LayoutElement>()->preferredHeightValue = 60;
    GameObject* rating = CreateUiObject("Rating", pauseBody);
    rating->AddComponent<LayoutElement>()->preferredHeightValue = 120;
    auto* ratingRow = rating->AddComponent<HorizontalLayoutGroup>();
    ratingRow->spacing = kSpace6;
    ratingRow->childAlignment = TextAnchor::MiddleCenter;
    ratingRow->childForceExpandWidth = false;
    // With stretching and size control off, the row keeps the rating buttons at their own 120 by
    // 120, so they stay circles. The row's preferred height of 120 fits them exactly.
    ratingRow->childForceExpandHeight = false;
    ratingRow->childControlWidth = false;
    ratingRow->childControlHeight = false;
    // One handler serves both thumbs. The manager receives the pressed object and can compare it
    // with the two buttons stored below to tell a like from a dislike.
    auto rate = [ref](GameObject* button) {
        if (ref) ref->OnRateTrackBtnClicked(button);
    };
    gm->likeBtn = RateButton("LikeBtn", rating->transform(), icons::kThumbUp, rate);
    gm->dislikeBtn = RateButton("DislikeBtn", rating->transform(), icons::kThumbDown, rate);
    // Hidden only after its contents are complete; the manager gets the root and switches the
    // window as a whole.
    pauseWindow.root->SetActive(false);
    gm->pausePanel = pauseWindow.root;
}

}  // namespace gameplay
