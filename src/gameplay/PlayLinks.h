#pragma once
// What scoring and health need of the two big components of the playing scene. GameManager and
// BeatManager implement these, so that scoring and health depend on nothing above them and tests
// can stand in small components of their own.
#include "engine/core/Event.h"

namespace InGame::Game {

// The playing scene's coordinator as scoring and health see it.
class PlayCoordinator {
public:
    virtual ~PlayCoordinator() = default;

    // Beat events, raised after the bookkeeping of each notice: a cube, arrow or line passed; a
    // bomb passed; a cube or arrow cut; a line completed; a bomb hit.
    engine::Event<> OnCubeMiss;
    engine::Event<> OnBombMiss;
    engine::Event<> OnCubeSlice;
    engine::Event<> OnLineSlice;
    engine::Event<> OnBombSlice;

    // The single-player pause is on (a lobby game never pauses).
    virtual bool IsPaused() const = 0;
    // Started by scoring on each rise of the combo multiplier.
    virtual void StartMultiplierAnimation() = 0;
};

// The beat manager's end of a single-player run: dissolves the beats in flight and slows the music.
class GameOverHandler {
public:
    virtual ~GameOverHandler() = default;
    virtual void OnGameOver() = 0;
};

}  // namespace InGame::Game
