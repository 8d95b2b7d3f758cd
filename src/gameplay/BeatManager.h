#pragma once
// The playing scene's beat clock: it turns the pending beats of the difficulty into beat objects so
// that each reaches the play area when the music reaches its time, knows the field's geometry and
// speed, the cube colours, the skip rule and the game-over slow-down.
//
// The clock is the music time the audio layer reports, so a beat in flight stands where the music
// puts it: each beat has an arrival time, and its depth is the sync depth plus its speed times the
// music still to go. Pauses, the resume ramp, skips, winding back, pitch and slow frames therefore
// never move a beat off its music. Before the music starts the clock runs on game time at the play's
// pitch and meets the music's start time as the music starts; where the music has not started
// (the tutorial's, until its director plays it) or has ended, it runs on the same way.
#include <deque>
#include <utility>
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
    // The beat clock, in seconds of music.
    float virtualTime = 0;
    float firstCubeTime = 0, lastCubeTime = 0;
    float playAreaZ = 0;
    float cubesSpeed = 1;
    float musicOffset = 0;

    // Depth units per second of real time and per frame at the music's present pitch (a beat of
    // speed 1); beats in flight move by the clock, not by these.
    float CubeSpeedPerSecond() const;
    float CubeSpeedPerFrame() const;
    // Depth units per second of music of a beat of speed 1: a line's length per second it lasts.
    float LineLengthMultiplier() const;
    float GetPositionByRoad(int road) const;

    // Depth units per second of music of this beat, with its own speed.
    float BeatSpeed(const BeatCubeClass& cls) const;
    // Seconds of music from the spawn depth to the sync depth for this beat.
    float LeadTime(const BeatCubeClass& cls) const;
    // The clock value at which a beat of the map reaches the play area.
    float ArrivalTime(const BeatCubeClass& cls) const;
    // Where a beat due at `arrival` is now: never beyond the spawn depth (after winding back, a beat
    // waits there until its time comes again).
    float DepthAt(float arrival, const BeatCubeClass& cls) const;
    // The arrival that puts a beat of this record at `depth` now.
    float ArrivalForDepth(float depth, const BeatCubeClass& cls) const;
    // Depth at which a beat meets the music: the play area less the setting `CubesSuncOffset`.
    float syncDepth() const { return spawnDepth - fieldLength; }
    // How far the clock moved this frame; a Seek counts as no move.
    float ClockStep() const { return virtualTime - previousTime_; }

    // Puts the music (and an own audio file's analysis copy, by as much) at `musicTime`, and the
    // clock with it at once. Skip and the time-travel skill go through here.
    void Seek(float musicTime);
    // Winds the music back by `seconds`, not below 0; returns the new music time.
    float Rewind(float seconds);

    void SetBeats(const std::vector<BeatCubeClass*>& beats);
    void Setup(GameManager* gm, float cubesSpeed);
    engine::Routine IStartGame(bool isTutorial);
    void ProcessSpawnCycle();
    float GetNormalizedTime(const BeatCubeClass& cls) const;
    // Spawns a copy of a beat that was never pending (live beats, the tutorial).
    void SpawnBeatCube(const BeatCubeClass& beat);
    // Spawns a copy of a live beat heard at `heardAt` in the analysis copy's music: it reaches the
    // play area when the music reaches that time, waiting at the spawn depth until it can.
    void SpawnLiveBeat(const BeatCubeClass& beat, float heardAt);
    void SpawnBeatCube(BeatCubeClass* beat);
    void CalculateField();
    int GetBestSpawnPoint(const BeatCubeClass& beat);
    bool CanSkip() const;
    float GetSkipTime() const;
    void Skip();
    void OnGameOver() override;

    // The lane a beat with a lane outside 0..3 is moved to, once, with a warning.
    static int ValidLane(BeatCubeClass& beat);
    // A beat speed that is 0, negative or not finite becomes 1, once, with a warning.
    static float ValidSpeed(BeatCubeClass& beat);

    // Depth at which beats are spawned.
    float spawnDepth = 100;

    void Awake() override;
    void Update() override;
    // Drops beats that went away without a notice (a vanished line) while their memory is valid.
    void LateUpdate() override;
    void OnDestroy() override;

private:
    engine::Routine SlowDown();
    void FollowMusic();
    void Spawn(BeatCubeClass* beat, float arrival);
    void SpawnHeldBeats();
    bool OwnAudio() const;

    std::deque<BeatCubeClass> ownedBeats_;
    // Live beats seen early in the analysis copy, waiting until they can leave the spawn depth.
    std::vector<std::pair<float, BeatCubeClass*>> heldBeats_;
    float previousTime_ = 0;
    // The clock's first value in the start phase: no beat can leave the spawn depth earlier.
    float firstClock_ = 0;
    // The start phase: the clock reaches the music's start time when the game time reaches startDue_.
    float startClockEnd_ = 0;
    double startDue_ = 0;
    // The music was seen playing in this play; until then the clock runs on game time.
    bool musicHeard_ = false;
    // Clock minus music time (0 unless the clock ran on before the music first played).
    float clockOffset_ = 0;
};

}  // namespace InGame::Game::Spawn
