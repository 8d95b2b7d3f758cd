/*
 * Drives eased tweens on UI objects and switches screens with them. Play records a start value per
 * tween, Update advances the elapsed time, and Apply writes the interpolated values and runs the
 * end callback once no tween is left running. ScreenStateMachine builds on this: a screen that has
 * a hide state is deactivated from that state's end callback, while the new screen is activated
 * before its show state plays.
 */
#include "engine/ui/Animation.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::ui {

float ApplyEase(Ease ease, float t) {
    t = Mathf::Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        // Here u runs from -1 to 0, so the result starts at 0 and ends at 1 but passes 1 on the
        // way: t = 0.5 gives 1 - 0.338 + 0.425, about 1.09. Tweened values briefly overshoot their
        // target.
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

namespace {

Vector4 Read(GameObject* object, Tween::Property property) {
    switch (property) {
        case Tween::Property::AnchoredPosition:
            if (auto* rect = RectOf(object))
                return Vector4(rect->anchoredPosition().x, rect->anchoredPosition().y, 0, 0);
            break;
        case Tween::Property::Scale: {
            Vector3 s = object->transform()->localScale();
            return Vector4(s.x, s.y, s.z, 0);
        }
        case Tween::Property::Alpha:
            // A CanvasGroup wins over a Graphic on the same object. Write must test them in the
            // same order, or a tween would start from one component's alpha and change the
            // other's.
            if (auto* group = object->GetComponent<CanvasGroup>()) return Vector4(group->alpha, 0, 0, 0);
            if (auto* graphic = object->GetComponent<Graphic>()) return Vector4(graphic->color.a, 0, 0, 0);
            break;
        case Tween::Property::Color:
            if (auto* graphic = object->GetComponent<Graphic>())
                return Vector4(graphic->color.r, graphic->color.g, graphic->color.b, graphic->color.a);
            break;
    }
    return Vector4();
}

void Write(GameObject* object, Tween::Property property, Vector4 v) {
    switch (property) {
        case Tween::Property::AnchoredPosition:
            if (auto* rect = RectOf(object)) rect->SetAnchoredPosition(Vector2(v.x, v.y));
            break;
        case Tween::Property::Scale:
            object->transform()->SetLocalScale(Vector3(v.x, v.y, v.z));
            break;
        case Tween::Property::Alpha:
            if (auto* group = object->GetComponent<CanvasGroup>())
                group->alpha = v.x;
            else if (auto* graphic = object->GetComponent<Graphic>())
                graphic->color.a = v.x;
            break;
        case Tween::Property::Color:
            if (auto* graphic = object->GetComponent<Graphic>()) graphic->color = Color(v.x, v.y, v.z, v.w);
            break;
    }
}

}  // namespace

const AnimationState* UiAnimator::Find(const std::string& name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

bool UiAnimator::HasState(const std::string& name) const { return Find(name) != nullptr; }

void UiAnimator::Play(const std::string& name, std::function<void()> onEnd) {
    const AnimationState* state = Find(name);
    if (!state) {
        Log::Warning("ui", "UiAnimator: no state \"" + name + "\" on " + gameObject()->name);
        playing_ = false;
        // The callback still runs for an unknown state, so a caller that does its follow-up work
        // there is not left waiting.
        if (onEnd) onEnd();
        return;
    }
    current_ = name;
    onEnd_ = std::move(onEnd);
    elapsed_ = 0;
    playing_ = true;
    // Start values are stored by tween index and gathered before anything is written, so two
    // tweens on the same property both read the value from before this state.
    starts_.clear();
    for (const Tween& tween : state->tweens) {
        GameObject* target = tween.target ? tween.target.get() : gameObject();
        starts_.push_back(tween.fromCurrent && target ? Read(target, tween.property) : tween.from);
    }
    // Shows the first frame without waiting for Update. A state whose tweens have neither delay
    // nor duration finishes right here, and unless it loops, onEnd runs before Play returns.
    Apply(0);
}

void UiAnimator::Apply(float elapsed) {
    const AnimationState* state = Find(current_);
    if (!state) return;
    bool finished = true;
    for (std::size_t i = 0; i < state->tweens.size() && i < starts_.size(); ++i) {
        const Tween& tween = state->tweens[i];
        GameObject* target = tween.target ? tween.target.get() : gameObject();
        if (!target) continue;
        float local = elapsed - tween.delay;
        // A delayed tween writes nothing until its delay is over, but it keeps the state from
        // finishing.
        if (local < 0) {
            finished = false;
            continue;
        }
        // With delay 0.1, duration 0.25 and elapsed 0.2, local is 0.1 and t is 0.4, which OutQuad
        // turns into 0.64. A zero duration jumps to the end instead of dividing by zero; t above 1
        // is clamped in ApplyEase.
        float t = tween.duration > 0 ? local / tween.duration : 1;
        if (t < 1) finished = false;
        float k = ApplyEase(tween.ease, t);
        Vector4 a = starts_[i], b = tween.to;
        Write(target, tween.property, a + (b - a) * k);
    }
    if (finished) {
        // A looping state restarts from time 0, dropping any surplus, and stays playing, so its
        // onEnd does not run here.
        if (state->loop) {
            elapsed_ = 0;
            return;
        }
        playing_ = false;
        // The callback may call Play, which sets playing_ and onEnd_ anew. Clearing both before
        // the call keeps the new state's values from being overwritten afterwards.
        auto callback = std::move(onEnd_);
        onEnd_ = nullptr;
        if (callback) callback();
    }
}

void UiAnimator::Finish() {
    if (!playing_) return;
    const AnimationState* state = Find(current_);
    float longest = 0;
    // The state lasts as long as its latest tween: delays and durations of 0.25 + 0.25 and 0 + 0.3
    // give 0.5. Apply then writes the end values and handles the callback as in normal playback.
    if (state)
        for (const Tween& t : state->tweens) longest = std::max(longest, t.delay + t.duration);
    elapsed_ = longest;
    Apply(elapsed_);
}

// Tweened properties stay at their last written values, and the callback is dropped without
// running.
void UiAnimator::Stop() {
    playing_ = false;
    onEnd_ = nullptr;
}

void UiAnimator::SetBool(const std::string& parameter, bool value) {
    bool had = parameters_.count(parameter) != 0;
    bool old = had && parameters_[parameter];
    parameters_[parameter] = value;
    // The first assignment of a parameter counts as a change even when it is false, so an initial
    // value can start a state. Repeating a value does not restart it.
    if (had && old == value) return;
    for (const auto& transition : transitions)
        if (transition.parameter == parameter && transition.value == value) {
            Play(transition.state);
            break;
        }
}

bool UiAnimator::GetBool(const std::string& parameter) const {
    auto it = parameters_.find(parameter);
    return it != parameters_.end() && it->second;
}

void UiAnimator::Update() {
    if (!playing_) return;
    elapsed_ += useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    Apply(elapsed_);
}

void ScreenStateMachine::AddScreen(std::string name, GameObject* root) { screens.push_back({std::move(name), root}); }

void ScreenStateMachine::SwitchTo(const std::string& name, bool animate) {
    auto found = std::find_if(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == name; });
    if (found == screens.end()) {
        Log::Warning("ui", "ScreenStateMachine: no screen \"" + name + "\"");
        return;
    }
    for (const Screen& screen : screens) {
        GameObject* root = screen.root.get();
        if (!root || screen.name == name || !root->activeSelf()) continue;
        auto* animator = root->GetComponent<UiAnimator>();
        if (animate && animator && animator->HasState(screen.hideState)) {
            // The hide animation can end well after this call, so the callback holds a Ref and
            // tests it instead of keeping the raw pointer.
            Ref<GameObject> handle = root;
            animator->Play(screen.hideState, [handle] {
                if (GameObject* o = handle.get()) o->SetActive(false);
            });
        } else {
            root->SetActive(false);
        }
    }
    if (GameObject* root = found->root.get()) {
        root->SetActive(true);
        auto* animator = root->GetComponent<UiAnimator>();
        if (animator && animator->HasState(found->showState)) {
            // Starting the show state also replaces a hide state still running on this root, and
            // with it the callback that would deactivate the screen.
            animator->Play(found->showState);
            if (!animate) animator->Finish();
        }
    }
    // Switching to the current screen plays its show state again but does not notify listeners.
    // current_ is updated first, so a listener that asks for it gets the new name.
    bool changed = current_ != name;
    current_ = name;
    if (changed) onStateChanged.Invoke(current_);
}

}  // namespace engine::ui
