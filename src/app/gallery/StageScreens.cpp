// The playing scene in flight on each stage, just after a kick of dance music that moves every
// band the stages read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "app/gallery/Gallery.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "gameplay/hp/HPManager.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/LoadingData.h"
#include "maps/SceneloadParameters.h"

using namespace engine;
using Type = BeatCubeClass::Type;
using Sub = BeatCubeClass::SubType;

namespace {

// Registers five gallery shots that differ only in the map id, 0 to 4, handed to PlayOnStage. Each
// run leaves a synthesised track, a generated list of cubes and the load parameters in the static
// LoadingData, then loads the playing scene, so all of that has to be in place before the load.
// Frames then run until the music passes 4.02 seconds, with two simulated fingers moving. The
// score is written over just before the last frame.
constexpr float kPi = 3.14159265f;

// 120 beats a minute: a driven kick on every beat, a hi-hat between, claps on the off beats, a
// driven bass throughout and a held chord with a hiss of air from the fourth second on.
AudioClipPtr DanceMusic(float seconds) {
    constexpr int rate = 44100;
    const auto samples = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(samples);
    // Seeded afresh on each call, so two calls with the same length give the same samples.
    std::uint32_t noise = 0x9E3779B9u;
    auto white = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly: 0 gives -1 and the largest value stays just below
        // 1.
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 2 - 1;
    };
    float air = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        const float t = static_cast<float>(i) / rate;
        // half is beat shifted by a quarter second, so it restarts at 0.25, 0.75 and so on, which
        // puts the hat between the kicks.
        const float beat = std::fmod(t, 0.5f), half = std::fmod(t + 0.25f, 0.5f);
        const float sweep = 45 + 105 * std::exp(-beat * 30);
        const float kick = std::tanh(3 * std::sin(2 * kPi * sweep * beat)) * std::exp(-beat * 14);
        const float n = white();
        const float hat = n * std::exp(-half * 90) * 0.35f;
        // Open only in the second half of each second, so the clap decays from the beats at 0.5,
        // 1.5 and so on, not from those on whole seconds.
        const float clap = std::fmod(t, 1.0f) > 0.5f ? n * std::exp(-beat * 40) * 0.45f : 0.0f;
        const float bassNote = std::fmod(t, 2.0f) < 1.0f ? 55.0f : 41.2f;
        const float bass = std::tanh(2.5f * (std::fmod(t * bassNote, 1.0f) * 2 - 1)) * 0.3f;
        float chord = 0;
        if (t > 4)
            for (float f : {440.0f, 443.0f, 554.4f, 659.3f}) chord += (std::fmod(t * f, 1.0f) * 2 - 1) * 0.08f;
        // A running average of the noise; subtracting it from n leaves the fast part, which is the
        // hiss.
        air = air * 0.6f + n * 0.4f;
        const float hiss = t > 4 ? (n - air) * 0.12f : 0.0f;
        // The parts can add up past full scale: kick 0.8, bass 0.3 and chord 0.32 alone could
        // reach 1.42.
        data[i] = std::clamp(0.8f * kick + hat + clap + bass + chord + hiss, -1.0f, 1.0f);
    }
    auto clip = AudioClip::Create("Afterglow", samples, 1, rate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

// Cubes and arrows for both sabers on all four lanes and both heights, every quarter beat.
std::vector<BeatCubeClass> Beats() {
    std::vector<BeatCubeClass> beats;
    for (int i = 0; i < 240; ++i) {
        // Runs 0, 3, 2, 1 and repeats, so saberType goes -1, 1, 1, -1.
        const int road = (i * 3) % 4;
        BeatCubeClass b(1.5f + i * 0.25f, road, i % 3 == 0 ? Type::Point : Type::Dir);
        b.saberType = road < 2 ? -1 : 1;
        b.subType = static_cast<Sub>(i % 8);
        // Changes after two cubes. Against the cycle of road this gives roads 0 and 3 level 0, and
        // roads 1 and 2 level 1.
        b.level = (i / 2) % 2;
        beats.push_back(b);
    }
    return beats;
}

void PlayOnStage(gallery::Stage& stage, int location) {
    AdvancedSaveManager::prefs().selectedMapId = location;
    auto project = std::make_shared<Project>();
    Difficulty d;
    d.name = "Expert";
    d.beatCubeList = Beats();
    project->difficulties.push_back(std::move(d));
    project->author = "Lumen Drive";
    project->name = "Afterglow";
    LoadingData::project = project;
    LoadingData::aclip = DanceMusic(60);
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Lumen Drive";
    map->Name = "Afterglow";
    ProjectManagement::DifficultyInfo info;
    info.name = "Expert";
    LoadingData::loadparams =
        std::make_shared<SceneloadParameters>(SceneloadParameters::AuthorMusicPreset(map, info, {}));
    SceneManager::LoadScene(gameplay::kGameSceneName);
    stage.Frames(1);
    // Read only after a frame has run since LoadScene. The raw pointer is used to the end, so the
    // scene must not be replaced on the way.
    GameManager* gm = GameManager::instance.get();
    if (!gm || !gm->asource) throw std::runtime_error("the playing scene did not start");
    // Both thumbs on the glass, swaying a little: the sabers show where they point.
    const float w = static_cast<float>(stage.width()), h = static_cast<float>(stage.height());
    Input::FingerDown(1, Vector2(w * 0.28f, h * 0.30f));
    Input::FingerDown(2, Vector2(w * 0.72f, h * 0.26f));
    // Stops just after the kick at 4.0 seconds, when its envelope is still about 0.76 and the
    // chord has come in. The cap of 720 frames ends the loop even if the music does not advance.
    for (int i = 0; i < 60 * 12 && gm->asource->time() < 4.02f; ++i) {
        const float t = static_cast<float>(i) / 60.0f;
        // Finger 1 stays between 0.19 and 0.31 of the width and finger 2 between 0.69 and 0.79, so
        // each keeps to its own half.
        Input::FingerMove(1, Vector2(w * (0.25f + 0.06f * std::sin(t * 2)), h * (0.30f + 0.05f * std::cos(t * 1.7f))));
        Input::FingerMove(2,
                          Vector2(w * (0.74f + 0.05f * std::cos(t * 1.9f)), h * (0.27f + 0.06f * std::sin(t * 1.3f))));
        stage.Frames(1);
        // The demo player cuts nothing; the health of one who does.
        gm->hpManager->SetHP(92);
    }
    // Written after the loop, so these figures replace whatever the uncut cubes counted up during
    // the run.
    auto& replay = gm->scoringManager->Replay;
    replay.Score = 9360;
    replay.CubesSliced = 21;
    replay.Missed = 0;
    gm->scoringManager->comboMultiplier = 2;
    gm->scoringManager->comboValue = 5;
    gm->missAnim->OnAnimationEnd();
    stage.Frames(1);
}

const gallery::Registration linesRoad{"stage-lines-road", [](gallery::Stage& stage) { PlayOnStage(stage, 0); }};
const gallery::Registration spaceRoad{"stage-space-road", [](gallery::Stage& stage) { PlayOnStage(stage, 1); }};
const gallery::Registration squaredCircle{"stage-squared-circle", [](gallery::Stage& stage) { PlayOnStage(stage, 2); }};
const gallery::Registration triangle{"stage-triangle", [](gallery::Stage& stage) { PlayOnStage(stage, 3); }};
const gallery::Registration wallMap{"stage-wall-map", [](gallery::Stage& stage) { PlayOnStage(stage, 4); }};

}  // namespace
