#include "scenes/LoadingScreen.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace InGame::SceneManagement {

using namespace engine;
using namespace engine::ui;

namespace {

constexpr int kAboveEverything = 1000;

GameObject* Placed(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 size) {
    GameObject* o = CreateUiObject(name, parent);
    RectTransform* r = RectOf(o);
    r->SetAnchors(anchorMin, anchorMax);
    r->SetSizeDelta(size);
    r->SetAnchoredPosition({0, 0});
    return o;
}

Text* AddText(const char* name, Transform* parent, Vector2 anchor, float fontSize) {
    GameObject* o = Placed(name, parent, anchor, anchor, {600, 60});
    auto* text = o->AddComponent<Text>();
    text->fontSize = fontSize;
    text->alignment = TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    return text;
}

}  // namespace

SceneControllerUI* AddLoadingScreen(GameObject* host, AudioSource* music) {
    auto* screen = host->AddComponent<SceneControllerUI>();
    screen->asource = music;

    GameObject* canvasObject = CreateUiObject("Loading canvas", nullptr);
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->sortingOrder = kAboveEverything;
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {1920, 1080};
    scaler->matchWidthOrHeight = 0.5f;

    GameObject* window = CreateUiObject("Loading window", canvasObject->transform());
    RectOf(window)->StretchToParent();
    auto* background = window->AddComponent<Image>();
    background->color = Color(0.02f, 0.02f, 0.05f, 0.94f);
    auto* group = window->AddComponent<CanvasGroup>();
    group->alpha = 0;
    auto* animator = window->AddComponent<UiAnimator>();
    Tween fadeIn;
    fadeIn.property = Tween::Property::Alpha;
    fadeIn.to = Vector4(1, 0, 0, 0);
    fadeIn.duration = 0.3f;
    animator->AddState(AnimationState{"StartLoading", {fadeIn}, false});

    screen->stateText = AddText("State", window->transform(), {0.5f, 0.56f}, 48);
    screen->percentText = AddText("Percent", window->transform(), {0.5f, 0.47f}, 36);

    GameObject* bar = Placed("Progress", window->transform(), {0.5f, 0.38f}, {0.5f, 0.38f}, {900, 16});
    bar->AddComponent<Image>()->color = Color(1, 1, 1, 0.15f);
    GameObject* fillArea = CreateUiObject("Fill Area", bar->transform());
    RectOf(fillArea)->StretchToParent();
    GameObject* fill = CreateUiObject("Fill", fillArea->transform());
    RectOf(fill)->StretchToParent();
    fill->AddComponent<Image>()->color = Color(0.35f, 0.8f, 1.0f, 1.0f);
    auto* slider = bar->AddComponent<Slider>();
    slider->fillRect = RectOf(fill);
    slider->SetInteractable(false);
    slider->transition = Selectable::Transition::None;
    screen->progressBar = slider;

    screen->window = animator;
    window->SetActive(false);
    return screen;
}

}  // namespace InGame::SceneManagement
