#pragma once
// Named animation states made of tweens, and a screen state machine.
//   UiAnimator          plays one named state at a time: tweens of anchored position, scale,
//                       canvas-group alpha and graphic colour, eased, with an end callback; bool
//                       parameters can start states (a switch's "Enabled" flag).
//   ScreenStateMachine  named screens; switching hides the current one and shows the next, each
//                       through its animator's hide and show states when it has them.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/WidgetEvent.h"

namespace engine::ui {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack };
float ApplyEase(Ease ease, float t);

struct Tween {
    enum class Property { AnchoredPosition, Scale, Alpha, Color };
    Property property = Property::AnchoredPosition;
    // The object whose RectTransform, CanvasGroup or Graphic is tweened (the animator's own when unset).
    Ref<GameObject> target;
    // Position and scale use x, y (and z for scale); alpha uses x; colour uses all four.
    Vector4 to;
    bool fromCurrent = true;  // start where the property is when the state begins
    Vector4 from;
    float delay = 0;
    float duration = 0.25f;
    Ease ease = Ease::OutQuad;
};

struct AnimationState {
    std::string name;
    std::vector<Tween> tweens;
    bool loop = false;
};

struct AnimatorTransition {
    std::string parameter;
    bool value = true;
    std::string state;
};

class UiAnimator : public Component {
public:
    std::vector<AnimationState> states;
    std::vector<AnimatorTransition> transitions;
    bool useUnscaledTime = true;

    void AddState(AnimationState state) { states.push_back(std::move(state)); }
    bool HasState(const std::string& name) const;
    // Starts a state from its beginning; onEnd runs once when its last tween has finished (not
    // when it is stopped or replaced). An unknown name is logged and ends at once.
    void Play(const std::string& name, std::function<void()> onEnd = {});
    // Jumps to the end values of a state.
    void Finish();
    void Stop();
    bool isPlaying() const { return playing_; }
    const std::string& currentState() const { return current_; }

    void SetBool(const std::string& parameter, bool value);
    bool GetBool(const std::string& parameter) const;

    void Update() override;

private:
    void Apply(float elapsed);
    const AnimationState* Find(const std::string& name) const;
    std::map<std::string, bool> parameters_;
    std::vector<Vector4> starts_;
    std::string current_;
    std::function<void()> onEnd_;
    float elapsed_ = 0;
    bool playing_ = false;
};

class ScreenStateMachine : public Component {
public:
    struct Screen {
        std::string name;
        Ref<GameObject> root;
        std::string showState = "Show";
        std::string hideState = "Hide";
    };
    std::vector<Screen> screens;
    WidgetEvent<const std::string&> onStateChanged;

    void AddScreen(std::string name, GameObject* root);
    // Hides every other screen and shows this one; an unknown name is logged and changes nothing.
    void SwitchTo(const std::string& name, bool animate = true);
    const std::string& current() const { return current_; }

private:
    std::string current_;
};

}  // namespace engine::ui
