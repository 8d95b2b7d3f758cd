/*
 * Builds the loading window piece by piece and wires it to a SceneControllerUI on the host. The
 * component keeps what it drives later: the animator as its window, the two texts and the slider.
 * Everything visible hangs under one window object, so switching that object off at the end hides
 * the lot, and a load only has to activate it and play its state.
 */
#include "scenes/LoadingScreen.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/render/ShapeSprites.h"
#include "engine/ui/ThemedControls.h"

#include <tuple>

namespace InGame::SceneManagement {

using namespace engine;
using namespace engine::ui;

namespace {

constexpr int kAboveEverything = 1000;

// The callers here pass one point for both anchors, so `size` is the object's own width and
// height.
GameObject* Placed(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 size) {
    GameObject* o = CreateUiObject(name, parent);
    RectTransform* r = RectOf(o);
    r->SetAnchors(anchorMin, anchorMax);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition({0, 0});
    return o;
}

// A centred label in a 600 by 60 box around one anchor point. The colour is left to the caller,
// and the words are filled in by SceneControllerUI::ShowProgress.
Text* AddText(const char* name, Transform* parent, Vector2 anchor, float fontSize) {
    GameObject* o = Placed(name, parent, anchor, anchor, {600, 60});
    auto* text = o->AddComponent<Text>();
    text->fontSize = fontSize;
    text->fontStyle = FontStyle::Bold;
    text->alignment = TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    return text;
}

}  // namespace

SceneControllerUI* AddLoadingScreen(GameObject* host, AudioSource* music) {
    using namespace theme;
    auto* screen = host->AddComponent<SceneControllerUI>();
    screen->asource = music;

    Canvas* canvas = controls::ScreenCanvas("Loading canvas", kAboveEverything);
    GameObject* window = CreateUiObject("Loading window", canvas->transform());
    RectOf(window)->StretchToParent();
    auto* background = window->AddComponent<Image>();
    background->color = kBackground;
    auto* group = window->AddComponent<CanvasGroup>();
    // Starts transparent, so that the tween below has a way to go to alpha 1.
    group->alpha = 0;
    auto* animator = window->AddComponent<UiAnimator>();
    Tween fadeIn;
    fadeIn.property = Tween::Property::Alpha;
    fadeIn.to = Vector4(1, 0, 0, 0);
    fadeIn.duration = 0.3f;
    animator->AddState(AnimationState{"StartLoading", {fadeIn}, false});

    // The two sabers' light in opposite corners.
    for (auto [name, anchor, color] :
         {std::tuple{"LeftGlow", Vector2(0, 0), kLeftSaber}, std::tuple{"RightGlow", Vector2(1, 1), kRightSaber}}) {
        auto* glow = Placed(name, window->transform(), anchor, anchor, {1500, 1500})->AddComponent<Image>();
        glow->sprite = shapes::Glow();
        // Takes the saber's red, green and blue but an alpha of its own, whatever the theme colour
        // holds.
        glow->color = Color(color.r, color.g, color.b, 0.35f);
        glow->raycastTarget = false;
    }

    Text* title = controls::ThemedText("Title", window->transform(), "KORVANE", TextRole::Display, kText,
                                       TextAnchor::MiddleCenter);
    RectTransform* t = RectOf(title);
    t->SetAnchors({0.5f, 0.62f}, {0.5f, 0.62f});
    t->SetSizeDelta({1000, 160});
    GameObject* underline = Placed("Underline", window->transform(), {0.5f, 0.62f}, {0.5f, 0.62f}, {220, 10});
    // With centred pivots the title's box reaches 80 below the shared anchor, and the underline's
    // top edge lies at -91, which leaves a gap of 11.
    RectOf(underline)->SetAnchoredPosition({0, -96});
    // Two halves of 110 make up the 220 of the underline: centred at -55 and 55, they meet at 0
    // without a gap or an overlap.
    controls::Surface("Left", underline->transform(), {110, 10}, kLeftSaber, 5)
        ->rectTransform()
        ->SetAnchoredPosition({-55, 0});
    controls::Surface("Right", underline->transform(), {110, 10}, kRightSaber, 5)
        ->rectTransform()
        ->SetAnchoredPosition({55, 0});

    screen->stateText = AddText("State", window->transform(), {0.5f, 0.44f}, kHeadingSize);
    screen->stateText->color = kText;
    screen->percentText = AddText("Percent", window->transform(), {0.5f, 0.34f}, kBodySize);
    screen->percentText->color = kTextMuted;

    GameObject* bar = Placed("Progress", window->transform(), {0.5f, 0.39f}, {0.5f, 0.39f}, {800, 18});
    auto* track = bar->AddComponent<Image>();
    track->color = Color(1, 1, 1, 0.1f);
    Round(track, 9);
    GameObject* fillArea = CreateUiObject("Fill Area", bar->transform());
    RectOf(fillArea)->StretchToParent();
    GameObject* fill = CreateUiObject("Fill", fillArea->transform());
    RectOf(fill)->StretchToParent();
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->color = kAccent;
    Round(fillImage, 9);
    auto* slider = bar->AddComponent<Slider>();
    slider->fillRect = RectOf(fill);
    // The bar only displays progress, so it takes no input; with the transition off, being
    // non-interactable does not change its look.
    slider->SetInteractable(false);
    slider->transition = Selectable::Transition::None;
    screen->progressBar = slider;

    screen->window = animator;
    // Hidden last, once everything is built; IELoad activates the window before it plays the fade.
    window->SetActive(false);
    return screen;
}

}  // namespace InGame::SceneManagement
