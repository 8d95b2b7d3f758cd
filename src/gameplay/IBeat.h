#pragma once
// What every beat in flight offers to the spawner, the sabers, the coordinator, the skills and the
// game-over dissolve.
#include "engine/core/Math.h"
#include "maps/BeatCubeClass.h"

class GameManager;
namespace engine {
class Transform;
}
namespace InGame::Game::Spawn {
class BeatManager;
}

namespace InGame::Game::Beats {

class IBeat {
public:
    virtual ~IBeat() = default;
    // Null once a cube or bomb has been destroyed.
    virtual engine::Transform* Placement() const = 0;
    virtual void Setup(GameManager* gm, BeatCubeClass* cls, float cubesSpeed, Spawn::BeatManager* bm) = 0;
    // A saber swipe in screen pixels, or with `destroy` the order to go away.
    virtual void OnPoint(engine::Vector2 direction, bool destroy) = 0;
    virtual void Destroy() = 0;
    virtual BeatCubeClass* GetClass() const = 0;
    // A factor on the drift of a cut cube; a beat in flight goes where the beat clock puts it.
    virtual float SpeedMultiplier() const = 0;
    virtual void SetSpeedMultiplier(float value) = 0;
    // The beat clock's value at which the beat (a line: its near end) meets the music at the sync
    // depth. Setting it moves the beat there at once.
    virtual float ArrivalTime() const = 0;
    virtual void SetArrivalTime(float clockTime) = 0;
    // Gone from the scene (cut, passed or removed): the lists holding it drop it.
    virtual bool IsGone() const = 0;
};

}  // namespace InGame::Game::Beats
