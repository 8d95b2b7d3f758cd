#pragma once
// The developers' panel of the playing scene. It works only in the editor build
// (Application::isEditor); in the game its frame step returns at once and the beat list stays empty.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "gameplay/IBeat.h"

namespace InGame::Game::Spawn {
class BeatManager;
}

class CheatEngine : public engine::Component {
public:
    engine::Ref<InGame::Game::Spawn::BeatManager> bm;
    engine::Ref<engine::AudioSource> asource;
    // Hot-key hints; they fade out after the start.
    std::vector<engine::Ref<engine::ui::Image>> keys;
    float pitch = 1;
    float time = 0;
    bool doWind = false;
    bool doSkipToEnd = false;
    bool keyboardControl = true;
    bool autoSaber = false;
    // Beats the automatic saber lets through before it cuts again.
    int makeMisses = 0;

    // The beats in flight, as spawning and the coordinator's notices report them.
    const std::vector<InGame::Game::Beats::IBeat*>& cubes() const { return cubes_; }
    void AddCube(InGame::Game::Beats::IBeat* cube);
    void RemoveCube(InGame::Game::Beats::IBeat* beat);

    void Update() override;

private:
    void WindTo(float seconds);
    std::vector<InGame::Game::Beats::IBeat*> cubes_;
    std::vector<InGame::Game::Beats::IBeat*> letThrough_;
};
