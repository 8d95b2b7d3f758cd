#pragma once
// A playing scene in the headless engine with a map made in the test (or loaded from the
// fixtures), the test player ready to play it, and the field's parts at hand.
#include <functional>
#include <memory>
#include <vector>

#include "PlayBot.h"
#include "TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "gameplay/BeatManager.h"
#include "gameplay/Beats.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/LobbyGame.h"
#include "gameplay/hp/HPManager.h"
#include "gameplay/Sabers.h"
#include "gameplay/ScoringManager.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/LoadingData.h"
#include "maps/SSytem.h"
#include "maps/SettingsManager.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"
#include "net/Payload.h"
#include "platform/device/NativeSoundPool.h"

namespace play_test {

using InGame::Game::Scoring::Mods::ModEnum;
using Type = BeatCubeClass::Type;
using Sub = BeatCubeClass::SubType;

inline BeatCubeClass Beat(float time, int road, Type type = Type::Point, int saberType = 0, Sub sub = Sub::Down) {
    BeatCubeClass b(time, road, type);
    b.saberType = saberType;
    b.subType = sub;
    return b;
}

// The shop's modifier of this flag.
inline InGame::Menu::Mods::ModSO Mod(ModEnum flag) {
    for (const auto& m : SODB::Instance().mods)
        if (m.modEnum == flag) return m;
    InGame::Menu::Mods::ModSO m;
    m.modEnum = flag;
    return m;
}

struct PlayOptions {
    std::vector<ModEnum> mods;
    bool practice = false;
    float startTime = 0, musicSpeed = 1;
    float difficultySpeed = 1;
    float musicSeconds = 20;
    int difficultyId = 0;
};

class PlayTest : public testing_support::EngineTest {
public:
    using Options = PlayOptions;

protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::SetScreenSize(1920, 1080);
        // A finished map reports to the game server: only the tests that run one let it out.
        engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        EngineTest::TearDown();
    }
    // The field without the setting offsets, so that beats meet the play area on their time.
    static void NoOffsets() {
        auto& g = InGame::Settings::SettingsManager::Settings().Gameplay;
        g.CubesSuncOffset = 0;
        g.MusicOffset = 0;
    }

    // Hands a map with these beats to the playing scene and builds it (its first frame runs).
    void Play(std::vector<BeatCubeClass> beats, Options o = {}) {
        auto project = std::make_shared<Project>();
        Difficulty d;
        d.name = "Test";
        d.id = 0;
        d.speed = o.difficultySpeed;
        d.beatCubeList = std::move(beats);
        project->difficulties.push_back(std::move(d));
        auto clip = engine::AudioClip::Create("music", static_cast<std::size_t>(44100 * o.musicSeconds), 1, 44100);
        PlayProject(project, clip, o);
    }

    void PlayProject(std::shared_ptr<Project> project, engine::AudioClipPtr clip, Options o) {
        LoadingData::project = std::move(project);
        LoadingData::aclip = std::move(clip);
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Artist";
        map->Name = "Song";
        ProjectManagement::DifficultyInfo info;
        info.name = "Test";
        info.id = o.difficultyId;
        std::vector<InGame::Menu::Mods::ModSO> mods;
        for (ModEnum m : o.mods) mods.push_back(Mod(m));
        auto record = o.practice ? SceneloadParameters::AuthorMusicPreset(map, info, o.startTime, o.musicSpeed, 1, mods)
                                 : SceneloadParameters::AuthorMusicPreset(map, info, mods);
        LoadingData::loadparams = std::make_shared<SceneloadParameters>(record);
        BuildScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    }

    // Hands an own audio file (this clip, by "Me") to the playing scene with these modifiers and
    // builds it: its beats are made live from the music.
    void PlayOwn(engine::AudioClipPtr clip, const std::vector<ModEnum>& mods = {}) {
        LoadingData::aclip = std::move(clip);
        auto own = std::make_shared<InGame::Models::OwnMapData>();
        own->Author = "Me";
        own->Name = "Song";
        own->Filepath = "song.ogg";
        std::vector<InGame::Menu::Mods::ModSO> chosen;
        for (ModEnum m : mods) chosen.push_back(Mod(m));
        LoadingData::loadparams =
            std::make_shared<SceneloadParameters>(SceneloadParameters::OwnMusicPreset(own, chosen));
        BuildScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
    }

    GameManager* gm() const { return GameManager::instance.get(); }
    InGame::Game::Spawn::BeatManager* bm() const { return InGame::Game::Spawn::BeatManager::instance.get(); }
    InGame::Game::Sabers::SabersManager* sabers() const { return InGame::Game::Sabers::SabersManager::instance.get(); }
    const KorvaneServer::Dtos::Mapping::ReplayData& replay() const { return gm()->scoringManager->Replay; }

    // The near end's depth of a beat in flight (a line's first cap).
    static float NearDepth(InGame::Game::Beats::IBeat* beat) {
        if (auto* line = dynamic_cast<InGame::Game::Beats::Blocks::BeatLine*>(beat))
            return line->firstCap->position().z;
        return beat->Placement()->position().z;
    }
    // The first beat in flight that `which` picks.
    InGame::Game::Beats::IBeat* InFlight(const std::function<bool(const BeatCubeClass&)>& which) const {
        for (auto* beat : bm()->ActiveBeats)
            if (!beat->IsGone() && which(*beat->GetClass())) return beat;
        return nullptr;
    }
    // Steps frames (running `before` ahead of each) until the beat that `which` picks crosses the
    // play area, and returns the time `now` read at the crossing (the music time unless told
    // otherwise), interpolated between the two frames around it; -1 when it never crossed. With
    // NoOffsets the play area is where a beat meets the music.
    float Arrival(const std::function<bool(const BeatCubeClass&)>& which, const std::function<void()>& before = {},
                  std::function<float()> now = {}, int limit = 60 * 40) {
        if (!now) now = [this] { return gm()->asource->time(); };
        float prevZ = 0, prevT = 0;
        bool seen = false;
        for (int frame = 0; frame < limit; ++frame) {
            if (before) before();
            Step();
            auto* beat = InFlight(which);
            if (!beat) {
                if (seen) return -1;
                continue;
            }
            float z = NearDepth(beat), t = now(), area = bm()->playAreaZ;
            if (z <= area && seen && prevZ > area) return prevT + (prevZ - area) / (prevZ - z) * (t - prevT);
            if (z <= area && !seen) return t;
            seen = true;
            prevZ = z;
            prevT = t;
        }
        return -1;
    }
    static std::function<bool(const BeatCubeClass&)> At(float time) {
        return [time](const BeatCubeClass& b) { return b.time == time; };
    }

    // Frames with the test player's hands on the screen.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            bot.BeforeFrame();
            Step();
        }
    }
    // Frames until the music has played to its end (or the limit).
    int PlayToEnd(int limit = 60 * 120) {
        int n = 0;
        while (n < limit && !(gm()->IsGameStarted && !gm()->asource->isPlaying())) {
            Frames(1);
            ++n;
        }
        return n;
    }

    PlayBot bot;
};

}  // namespace play_test
