#pragma once
// A small playing scene for scoring and health: stand-ins for the coordinator and the beat
// manager, the scoring and health components, and the health bar, colour filter, dead overlay and
// game-over window they drive.
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "gameplay/LobbyGame.h"
#include "gameplay/PlayLinks.h"
#include "gameplay/ScoringManager.h"
#include "gameplay/hp/HPBar.h"
#include "gameplay/hp/HPLocker.h"
#include "gameplay/hp/HPManager.h"
#include "maps/LoadingData.h"
#include "maps/SceneloadParameters.h"
#include "net/records/AccountRecords.h"
#include "net/Payload.h"

namespace play_fixture {

using InGame::Game::ScoringManager;
using InGame::Game::HP::HPBar;
using InGame::Game::HP::HPLocker;
using InGame::Game::HP::HPManager;
using InGame::Game::Scoring::Mods::ModEnum;
using InGame::Menu::Mods::ModSO;

class StandInCoordinator : public engine::Component, public InGame::Game::PlayCoordinator {
public:
    // Read afresh at each IsPaused call, so a test can pause and resume in the middle of a play
    // just by flipping it.
    bool paused = false;
    int animations = 0;
    bool IsPaused() const override { return paused; }
    void StartMultiplierAnimation() override { ++animations; }
};

class StandInBeatManager : public engine::Component, public InGame::Game::GameOverHandler {
public:
    // A count rather than a flag, so a test can also tell a repeated game over from a single one.
    int gameOvers = 0;
    void OnGameOver() override { ++gameOvers; }
};

// A beat object as the coordinator hands it to scoring.
struct StandInBeat {
    BeatCubeClass cls;
    // The reference points into this object, so it must not be kept after the beat is gone.
    const BeatCubeClass& GetClass() const { return cls; }
};
// Only the type varies: each beat has time 1.0 and road 0.
inline StandInBeat BeatOf(BeatCubeClass::Type type) { return StandInBeat{BeatCubeClass(1.0f, 0, type)}; }

// Sets just the flag and the score multiplier; the other fields keep the defaults of ModSO.
inline ModSO Mod(ModEnum flag, float scoreMultiplier = 1) {
    ModSO mod;
    mod.modEnum = flag;
    mod.scoreMultiplier = scoreMultiplier;
    return mod;
}

// One call of the alive sender, with the nick held as its own copy so that it can be checked after
// the call.
struct ReportedAlive {
    int32_t lobbyId;
    std::string nick;
    bool alive;
};

// The pointers below stay null until a build method has run. They don't own what they point to:
// the objects belong to the scene, and building again points them at the new ones.
class PlayTest : public testing_support::EngineTest {
protected:
    StandInCoordinator* gm = nullptr;
    StandInBeatManager* bm = nullptr;
    ScoringManager* scoring = nullptr;
    HPManager* hp = nullptr;
    HPBar* bar = nullptr;
    HPLocker* locker = nullptr;
    engine::ui::CanvasGroup* overlay = nullptr;
    engine::GameObject* gameOverWindow = nullptr;
    engine::ui::Image* colorFilter = nullptr;
    engine::ui::Text* nickText = nullptr;
    engine::ui::Slider* slider = nullptr;
    engine::ui::Image* filling = nullptr;
    engine::ui::Image* tip = nullptr;
    engine::ui::RectTransform* lowZone = nullptr;
    // Filled by the sender set in SetUp, in the order of the calls; building a scene doesn't empty
    // it.
    std::vector<ReportedAlive> reports;

    void SetUp() override {
        EngineTest::SetUp();
        // Starts each test outside a lobby; a test that needs one sets the id itself after this.
        InGame::Game::LobbyGame::SetRunningLobbyId(std::nullopt);
        InGame::Game::LobbyGame::SetAliveSender([this](int32_t lobbyId, const std::string& nick, bool alive) {
            reports.push_back({lobbyId, nick, alive});
        });
    }
    void TearDown() override {
        // The sender holds `this`, so it is dropped before the fixture goes away; a later call
        // would otherwise write into a dead object.
        InGame::Game::LobbyGame::SetAliveSender({});
        InGame::Game::LobbyGame::SetRunningLobbyId(std::nullopt);
        EngineTest::TearDown();
    }

    static void SignIn(const std::string& nick) {
        // Puts a new account in place of the old one, so nothing but the nick carries over from an
        // earlier sign-in.
        GameNet::Payload::Account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
        GameNet::Payload::Account->Nick = nick;
    }

    // Hands `params` over and builds the scene, running its first frame; the play record is started
    // from the hand-over the way the coordinator starts it at its creation. Health's scene values
    // are `reward` and `punish`.
    void BuildPlayFrom(const SceneloadParameters& params, float reward = 2, float punish = 10, float projectSpeed = 1) {
        // Stored before the scene is built, because the callback below reads it from here. It is a
        // copy, so later changes to `params` don't reach the play.
        LoadingData::loadparams = std::make_shared<SceneloadParameters>(params);
        BuildScene("Game", [&](const engine::Scene&) {
            using engine::GameObject;
            using engine::ui::RectTransform;
            GameObject* root = GameObject::Create("GameManager");
            gm = root->AddComponent<StandInCoordinator>();
            bm = GameObject::Create("BeatManager")->AddComponent<StandInBeatManager>();
            scoring = GameObject::Create("ScoringManager")->AddComponent<ScoringManager>();
            GameObject* health = GameObject::Create("HPManager");
            hp = health->AddComponent<HPManager>();

            GameObject* canvas = GameObject::CreateWith<RectTransform>("Canvas", nullptr);
            canvas->AddComponent<engine::ui::Canvas>();
            GameObject* barObject = GameObject::CreateWith<RectTransform>("HPBar", canvas->transform());
            bar = barObject->AddComponent<HPBar>();
            nickText =
                GameObject::CreateWith<RectTransform>("Nick", barObject->transform())->AddComponent<engine::ui::Text>();
            slider = GameObject::CreateWith<RectTransform>("Slider", barObject->transform())
                         ->AddComponent<engine::ui::Slider>();
            filling = GameObject::CreateWith<RectTransform>("Fill", barObject->transform())
                          ->AddComponent<engine::ui::Image>();
            tip =
                GameObject::CreateWith<RectTransform>("Tip", barObject->transform())->AddComponent<engine::ui::Image>();
            GameObject* zone = GameObject::CreateWith<RectTransform>("LowZone", barObject->transform());
            // The cast holds only because the object was made with CreateWith<RectTransform>.
            lowZone = static_cast<RectTransform*>(zone->transform());
            bar->nickText = nickText;
            bar->hpbar = slider;
            bar->hpFilling = filling;
            bar->hpTip = tip;
            bar->lowHpZone = lowZone;

            GameObject* filterObject = GameObject::CreateWith<RectTransform>("ColorFilter", canvas->transform());
            colorFilter = filterObject->AddComponent<engine::ui::Image>();
            // The locker sits on the same object as the image it tints through colorFilterOverlay.
            locker = filterObject->AddComponent<HPLocker>();
            locker->colorFilterOverlay = colorFilter;
            gameOverWindow = GameObject::CreateWith<RectTransform>("GameOver", canvas->transform());
            // Starts hidden, so that finding it active later means something opened it.
            gameOverWindow->SetActive(false);
            locker->gameOverWindow = gameOverWindow;

            GameObject* overlayObject = GameObject::CreateWith<RectTransform>("DeadOverlay", canvas->transform());
            overlay = overlayObject->AddComponent<engine::ui::CanvasGroup>();
            overlayObject->SetActive(false);

            // All links are set before OnGameStart below, so whatever it reaches through them is
            // already there.
            scoring->gm = gm;
            scoring->hpManager = hp;
            hp->gm = gm;
            hp->bm = bm;
            hp->sm = scoring;
            hp->bar = bar;
            hp->locker = locker;
            hp->deadOverlay = overlay;
            hp->rewardHP = reward;
            hp->punishHP = punish;

            const SceneloadParameters& handedOver = *LoadingData::loadparams;
            Difficulty difficulty;
            difficulty.speed = projectSpeed;
            // Without difficulty info the id keeps its default. For BuildPlay's record this gives
            // id 2, with speed 1 from projectSpeed.
            if (handedOver.difficultyInfo) difficulty.id = handedOver.difficultyInfo->id;
            // The map is dereferenced, so the record must carry one.
            scoring->OnGameStart(*handedOver.Map, handedOver.difficultyInfo, difficulty, handedOver.Type,
                                 handedOver.Mods);
        });
    }

    // The usual play: a fixed map at difficulty id 2 with 5 stars, at project speed 1. Tests that
    // need another speed or kind of record call BuildPlayFrom.
    void BuildPlay(std::vector<ModSO> mods = {}, float reward = 2, float punish = 10) {
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Author";
        map->Name = "Track";
        map->MapperNick = "mapper";
        ProjectManagement::DifficultyInfo difficulty;
        difficulty.name = "Hard";
        difficulty.id = 2;
        difficulty.stars = 5;
        BuildPlayFrom(SceneloadParameters::AuthorMusicPreset(map, difficulty, std::move(mods)), reward, punish);
    }
};

}  // namespace play_fixture
