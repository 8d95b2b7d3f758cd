#pragma once
// The playing scene's beat clock: it turns the pending beats of the difficulty into beat objects so
// that each reaches the play area when the music reaches its time, knows the field's geometry and
// speed, the cube colours, the skip rule and the game-over slow-down.
#include <deque>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "gameplay/IBeat.h"
#include "gameplay/PlayLinks.h"
#include "maps/BeatCubeClass.h"

class GameManager;
namespace InGame::Game::HP {
class HPManager;
}

namespace InGame::Game::Spawn {

class SpawnPointScript : public engine::Component {
public:
    float cooldown = 0;
    float pitch = 1;
    int road = 0;

    void Setup(int road_, float pitch_) {
        road = road_;
        pitch = pitch_;
    }
    void Spawn(BeatCubeClass::Type type);
    void Update() override;
    // Times "Effect" was played (the scene's effect hangs off it).
    int effectsPlayed = 0;
};

class BeatManager : public engine::Component, public GameOverHandler {
public:
    static inline engine::Ref<BeatManager> instance;

    engine::Ref<GameManager> gm;
    engine::Ref<HP::HPManager> hp;
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::AudioSource> asource;
    engine::Ref<engine::AudioSource> spectrumAsource;

    // Pending beats sorted by time; they live in the played project (or in ownedBeats_).
    std::vector<BeatCubeClass*> Beats;
    bool hasBeats = false;  // SetBeats was called (an own audio file has none)
    std::vector<Beats::IBeat*> ActiveBeats;

    float secondHeight = 4.6f;
    float fieldLength = 0;
    float fieldCrossTime = 1.5f;
    float maxDistance = 16;
    std::vector<engine::Ref<SpawnPointScript>> spawnPoints;
    engine::Ref<engine::GameObject> cubeTemplate, lineTemplate, bombTemplate;
    engine::Color32 leftSaberColor, rightSaberColor, leftArrowColor, rightArrowColor;
    float modsSpeedMultiplayer = 1;
    float virtualTime = 0;
    float firstCubeTime = 0, lastCubeTime = 0;
    float playAreaZ = 0;
    float cubesSpeed = 1;
    float musicOffset = 0;

    float CubeSpeedPerSecond() const;
    float CubeSpeedPerFrame() const;
    float LineLengthMultiplier() const;
    float GetPositionByRoad(int road) const;

    void SetBeats(const std::vector<BeatCubeClass*>& beats);
    void Setup(GameManager* gm, float cubesSpeed);
    engine::Routine IStartGame(bool isTutorial);
    void ProcessSpawnCycle();
    float GetNormalizedTime(const BeatCubeClass& cls) const;
    // Spawns a copy of a beat that was never pending (live beats, the tutorial).
    void SpawnBeatCube(const BeatCubeClass& beat);
    void SpawnBeatCube(BeatCubeClass* beat);
    void CalculateField();
    int GetBestSpawnPoint(const BeatCubeClass& beat);
    bool CanSkip() const;
    float GetSkipTime() const;
    void Skip();
    void OnGameOver() override;

    // The lane a beat with a lane outside 0..3 is moved to, once, with a warning.
    static int ValidLane(BeatCubeClass& beat);

    void Awake() override;
    void Update() override;
    // Drops beats that went away without a notice (a vanished line) while their memory is valid.
    void LateUpdate() override;
    void OnDestroy() override;

private:
    engine::Routine SlowDown();
    std::deque<BeatCubeClass> ownedBeats_;
};

}  // namespace InGame::Game::Spawn
