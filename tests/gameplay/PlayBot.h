#pragma once
// A test player: it plays the running playing scene through the engine's touch input as a person
// would, with one finger per half of the screen. Before each frame it looks at the beats in flight
// and swipes each in its direction with the saber that may cut it as it reaches the play area,
// holds lines to their end, leaves bombs alone (or hits them), and misses beats on purpose when
// told to. Call BeforeFrame() before every frame.
#include <cmath>
#include <functional>
#include <set>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "gameplay/BeatManager.h"
#include "gameplay/Beats.h"

namespace play_test {

class PlayBot {
public:
    enum class Mode { Perfect, Idle };

    Mode mode = Mode::Perfect;
    bool hitBombs = false;
    // Beats the bot lets pass (by their record).
    std::function<bool(const BeatCubeClass&)> letPass;
    // How far before the target a swipe starts, in pixels.
    float swipeLength = 60;

    int swipes = 0;

    void BeforeFrame() {
        auto* bm = InGame::Game::Spawn::BeatManager::instance.get();
        if (mode == Mode::Idle || !bm || !bm->cam) return;
        if (!down_) {
            PutFingersDown();
            return;
        }
        for (Finger& f : fingers_) Step(f, *bm);
    }

    // Lifts both fingers (before a pause or the end).
    void Lift() {
        if (!down_) return;
        for (Finger& f : fingers_) engine::Input::FingerUp(f.id, f.position);
        down_ = false;
    }

    // The screen direction that cuts an arrow of this kind.
    static engine::Vector2 CutDirection(BeatCubeClass::SubType subType) {
        float h = 45.0f * ((static_cast<int>(subType) + 4) % 8) * 0.01745329f;
        return engine::Vector2(-std::sin(h), std::cos(h));
    }

private:
    enum class State { Free, Approach, Hold };
    struct Finger {
        int id;
        int side;  // -1 left, 1 right
        engine::Vector2 position;
        State state = State::Free;
        InGame::Game::Beats::IBeat* target = nullptr;
    };

    void PutFingersDown() {
        float w = static_cast<float>(engine::Application::screenWidth());
        float h = static_cast<float>(engine::Application::screenHeight());
        fingers_[0] = Finger{11, -1, engine::Vector2(w * 0.25f, h * 0.15f)};
        fingers_[1] = Finger{12, 1, engine::Vector2(w * 0.75f, h * 0.15f)};
        for (Finger& f : fingers_) engine::Input::FingerDown(f.id, f.position);
        down_ = true;
    }

    static bool Alive(InGame::Game::Beats::IBeat* beat, const InGame::Game::Spawn::BeatManager& bm) {
        if (!beat) return false;
        for (auto* b : bm.ActiveBeats)
            if (b == beat) return !beat->IsGone();
        return false;
    }

    engine::Vector2 ScreenOf(engine::Vector3 world, const InGame::Game::Spawn::BeatManager& bm) const {
        engine::Vector3 s = bm.cam->WorldToScreenPoint(world);
        return engine::Vector2(s.x, s.y);
    }

    void MoveTo(Finger& f, engine::Vector2 p) {
        f.position = p;
        engine::Input::FingerMove(f.id, p);
    }

    bool Mine(const Finger& f, const BeatCubeClass& cls) const {
        if (cls.saberType != 0) return cls.saberType == f.side;
        int lane = cls.road < 0 ? 0 : cls.road;
        return (lane < 2 ? -1 : 1) == f.side;
    }

    void Step(Finger& f, const InGame::Game::Spawn::BeatManager& bm) {
        float v = bm.CubeSpeedPerSecond() * (1.0f / 60.0f);
        if (f.state != State::Free && !Alive(f.target, bm)) f.state = State::Free;
        if (f.state == State::Hold) {
            auto* line = static_cast<InGame::Game::Beats::Blocks::BeatLine*>(f.target);
            MoveTo(f, ScreenOf(line->firstCap->position(), bm));
            return;
        }
        if (f.state == State::Approach) {
            auto* beat = f.target;
            const BeatCubeClass& cls = *beat->GetClass();
            engine::Vector3 ahead = beat->Placement()->position() - engine::Vector3(0, 0, v * cls.speed);
            MoveTo(f, ScreenOf(ahead, bm));
            ++swipes;
            f.state = State::Free;
            return;
        }
        // Free: the nearest beat of this finger that is about to reach the play area.
        InGame::Game::Beats::IBeat* best = nullptr;
        float bestZ = 1e9f;
        for (auto* beat : bm.ActiveBeats) {
            if (beat->IsGone() || taken_.count(beat->GetClass())) continue;
            const BeatCubeClass& cls = *beat->GetClass();
            if (!Mine(f, cls)) continue;
            if (letPass && letPass(cls)) continue;
            bool bomb = cls.type == BeatCubeClass::Type::Bomb;
            if (bomb && !hitBombs) continue;
            engine::Transform* t = cls.type == BeatCubeClass::Type::Line
                                       ? static_cast<InGame::Game::Beats::Blocks::BeatLine*>(beat)->firstCap.get()
                                       : beat->Placement();
            float z = t->position().z;
            float due = bomb ? bm.playAreaZ - 1 : bm.playAreaZ + 2.5f * v * cls.speed;
            if (z > due || z <= bm.maxDistance + 2 * v) continue;
            if (z < bestZ) {
                bestZ = z;
                best = beat;
            }
        }
        if (!best) return;
        taken_.insert(best->GetClass());
        f.target = best;
        const BeatCubeClass& cls = *best->GetClass();
        if (cls.type == BeatCubeClass::Type::Line) {
            auto* line = static_cast<InGame::Game::Beats::Blocks::BeatLine*>(best);
            MoveTo(f, ScreenOf(line->firstCap->position(), bm));
            f.state = State::Hold;
            return;
        }
        engine::Vector2 dir = cls.type == BeatCubeClass::Type::Dir ? CutDirection(cls.subType) : engine::Vector2(0, -1);
        engine::Vector3 ahead = best->Placement()->position() - engine::Vector3(0, 0, 2 * v * cls.speed);
        MoveTo(f, ScreenOf(ahead, bm) - dir * swipeLength);
        f.state = State::Approach;
    }

    Finger fingers_[2] = {{11, -1, {}}, {12, 1, {}}};
    bool down_ = false;
    std::set<const BeatCubeClass*> taken_;
};

}  // namespace play_test
