// The lobby game in the playing scene: five members waiting for the last to load, the live board
// in a close race (one member dead for the moment, one who left), and the finish screen's result
// list while the last members are still playing.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/gallery/Gallery.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "gameplay/hp/HPManager.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/LoadingData.h"
#include "maps/SceneloadParameters.h"
#include "maps/ShopDatabase.h"
#include "multiplayer/GameLobbyUIManager.h"
#include "multiplayer/LobbyManager.h"
#include "multiplayer/MpLeaderboard.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"

using namespace engine;
using InGame::Game::Scoring::Mods::ModEnum;
using InGame::Multiplayer::LobbyPlayer;
using InGame::Multiplayer::Game::GameLobbyUIManager;
using InGame::Multiplayer::Game::MpLeaderboardManager;
using InGame::Multiplayer::Lobby::LobbyManager;

namespace {

// The colour is used for the avatar that the live board shows for this nick.
struct Member {
    const char* nick;
    Color32 colour;
};
// The index ties several things together: 0 is the game's own player, 1 is made the host, and each
// index is also the slot in the lobby and on the board. The order matters, and the board's slots
// must not outnumber the entries.
const Member kMembers[] = {{"Kestrel", Color32(61, 165, 255, 255)},
                           {"NovaSky", Color32(255, 61, 110, 255)},
                           {"Mirelle", Color32(65, 224, 138, 255)},
                           {"Tomasz_K", Color32(255, 197, 61, 255)},
                           {"yuki", Color32(170, 120, 255, 255)}};

// A round avatar of one colour with a lighter ring, as a player's picture reads at row size.
std::shared_ptr<Texture> Avatar(Color32 colour) {
    constexpr int size = 64;
    auto texture = std::make_shared<Texture>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half pixel puts the centre between the two middle pixels: x = 0 gives -31.5 and
            // x = 63 gives 31.5, so the circle is symmetrical.
            float dx = x - size / 2.0f + 0.5f, dy = y - size / 2.0f + 0.5f;
            float r = std::sqrt(dx * dx + dy * dy);
            Color32 c = colour;
            // The first test that fits decides the pixel: transparent outside radius 32, the ring
            // from 27 to 32, then the body and the head. The body narrows from a half width of 14
            // at dy = 4 to 10 at dy = 24, and is cut off by the ring tested before it.
            if (r > size / 2.0f)
                c = Color32(0, 0, 0, 0);
            else if (r > size / 2.0f - 5)
                c = Color32(255, 255, 255, 200);
            else if (dy > 4 && std::abs(dx) < 14 - (dy - 4) * 0.2f)
                c = Color32(255, 255, 255, 90);
            else if (std::sqrt(dx * dx + (dy + 8) * (dy + 8)) < 10)
                c = Color32(255, 255, 255, 110);
            texture->SetPixel(x, y, c);
        }
    return texture;
}

// Makes a mono clip in memory, so the scene has music without a file. For the 120 seconds used
// here that is 5292000 samples.
AudioClipPtr Music(float seconds) {
    constexpr int rate = 44100;
    auto samples = static_cast<std::size_t>(seconds * rate);
    std::vector<float> data(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        float t = static_cast<float>(i) / rate;
        // A 60 Hz thump starts again every half second, 120 beats a minute, and has faded to
        // almost nothing by the next one because exp(-9) is about 0.0001. The steady 220 Hz tone
        // lies under it. Together they peak below 0.65, so the sum cannot clip.
        data[i] = 0.5f * std::sin(2 * 3.14159f * 60 * t) * std::exp(-std::fmod(t, 0.5f) * 18) +
                  0.15f * std::sin(2 * 3.14159f * 220 * t);
    }
    auto clip = AudioClip::Create("Neon Run", samples, 1, rate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

// The lobby with its five members (the player is Kestrel) and the playing scene of its map.
void EnterLobbyGame(gallery::Stage& stage) {
    auto account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
    account->Nick = kMembers[0].nick;
    GameNet::Payload::Account = account;
    auto lobby = std::make_shared<InGame::Multiplayer::Lobby::Lobby>();
    lobby->Id = 7;
    lobby->Name = "Friday night";
    for (int i = 0; i < 5; ++i) {
        auto member = std::make_shared<LobbyPlayer>();
        member->Player.Nick = kMembers[i].nick;
        member->SlotIndex = i;
        // NovaSky is the host, so the game's own player is shown as an ordinary member.
        member->IsHost = i == 1;
        member->State = LobbyPlayer::ReadyState::Playing;
        lobby->Players.push_back(member);
    }
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Nova Sky";
    map->Name = "Neon Run";
    map->MapperNick = "Kestrel";
    lobby->SelectedMap = map;
    lobby->SelectedDifficulty = ProjectManagement::DifficultyInfo{"Expert", 8, 0};
    LobbyManager::lobby = lobby;
    // Shares the object in the lobby's list, so a change to the player's own state shows in both
    // places.
    LobbyManager::lobbyPlayer = lobby->Players[0];

    auto project = std::make_shared<Project>();
    Difficulty d;
    d.name = "Expert";
    d.id = 0;
    d.speed = 1;
    for (int i = 0; i < 300; ++i) {
        // Cubes come every 0.25 from 2.0 to 76.75. The road cycles 0, 3, 2, 1, and the cubes with
        // i = 2, 8, 14 and so on are points instead of directed ones.
        BeatCubeClass b(2.0f + i * 0.25f, (i * 3) % 4,
                        i % 6 == 2 ? BeatCubeClass::Type::Point : BeatCubeClass::Type::Dir);
        // Roads 0 and 1 go to one saber and roads 2 and 3 to the other, so with the road cycle
        // above both hands have work.
        b.saberType = b.road < 2 ? -1 : 1;
        b.level = i % 3 == 1 ? 1 : 0;
        d.beatCubeList.push_back(b);
    }
    project->difficulties.push_back(std::move(d));
    project->author = "Nova Sky";
    project->name = "Neon Run";
    LoadingData::project = project;
    LoadingData::aclip = Music(120);
    LoadingData::loadparams = std::make_shared<SceneloadParameters>(
        SceneloadParameters::AuthorMusicPreset(map, *lobby->SelectedDifficulty, {}));
    SceneManager::LoadScene(gameplay::kGameSceneName);
    stage.Frames(2);
    // The avatars are put in by hand, since there is no server here to fetch them from. It has to
    // happen after the two frames, when the scene and its board exist.
    if (auto* board = FindObjectOfType<MpLeaderboardManager>(true))
        for (std::size_t i = 0; i < board->slots.size(); ++i)
            if (board->slots[i]->avatarImage) board->slots[i]->avatarImage->texture = Avatar(kMembers[i].colour);
}

// Everyone in: the game runs, with the live board in a close race.
void Race(gallery::Stage& stage) {
    EnterLobbyGame(stage);
    auto* sync = FindObjectOfType<GameLobbyUIManager>(true);
    auto* board = FindObjectOfType<MpLeaderboardManager>(true);
    // Called directly, as no server is there to report that the members have loaded.
    sync->OnAllPlayersLoaded();
    stage.Frames(140);
    float w = static_cast<float>(stage.width()), h = static_cast<float>(stage.height());
    // The positions are shares of the stage's size, so the two fingers rest in the same places at
    // other sizes. They are not lifted afterwards.
    Input::FingerDown(1, Vector2(w * 0.3f, h * 0.32f));
    Input::FingerDown(2, Vector2(w * 0.7f, h * 0.28f));
    auto* gm = GameManager::instance.get();
    // The demo player cuts nothing; the health of one who does.
    for (int i = 0; i < 30; ++i) {
        stage.Frames(8);
        // Health is set back after every 8 frames, 240 frames in all, so missed cubes cannot wear
        // it down far between two resets.
        gm->hpManager->SetHP(76);
    }
    // Written after the long run, so the misses of those 240 frames do not show. With 21480 the
    // player lies between NovaSky's 23115 and Mirelle's 20990.
    gm->scoringManager->Replay.Score = 21480;
    gm->scoringManager->Replay.CubesSliced = 58;
    gm->scoringManager->Replay.Missed = 2;
    gm->scoringManager->comboMultiplier = 4;
    gm->scoringManager->comboValue = 30;
    gm->scoringManager->comboValueMax = 64;
    board->OnScoreUpdate("NovaSky", 23115, 8);
    board->OnScoreUpdate("Mirelle", 20990, 4);
    board->OnScoreUpdate("Tomasz_K", 12040, 1);
    board->OnScoreUpdate("yuki", 16770, 2);
    // The scores come first, so Tomasz_K and yuki already have a standing when one dies and the
    // other leaves.
    board->RemotePlayerAliveChanged("Tomasz_K", false);
    board->RemotePlayerLeft("yuki");
    gm->StartForUI();
    for (int i = 0; i < 8; ++i) {
        stage.Frames(9);
        gm->hpManager->SetHP(76);
    }
}

const gallery::Registration waiting{"lobby-game-waiting", [](gallery::Stage& stage) {
                                        EnterLobbyGame(stage);
                                        // No server answers here: the question fails and the
                                        // player waits, as for a member still loading.
                                        stage.Frames(40);
                                    }};

const gallery::Registration race{"lobby-game", Race};

const gallery::Registration results{
    "lobby-game-results", [](gallery::Stage& stage) {
        Race(stage);
        auto* board = FindObjectOfType<MpLeaderboardManager>(true);
        // Builds a finished member's result with just the fields that this list is given here.
        auto play = [](float score, int sliced, int missed, Ranking::Grade grade) {
            auto r = std::make_shared<KorvaneServer::Dtos::Mapping::ReplayData>();
            r->Score = score;
            r->CubesSliced = sliced;
            r->Missed = missed;
            r->Grade = grade;
            return r;
        };
        // Three results go in, the player's own among them. Tomasz_K gets none and so is still
        // playing, and yuki left during the race.
        board->RemotePlayerFinished("NovaSky", play(23115.6f, 70, 2, Ranking::Grade::S));
        board->RemotePlayerFinished("Kestrel", play(21455, 58, 7, Ranking::Grade::B));
        board->RemotePlayerFinished("Mirelle", play(20990, 61, 14, Ranking::Grade::Unknown));
        // The finish screen gets the player's replay as Race left it. A scene without a finish
        // handler skips this step.
        if (FinishHandler* finish = FinishHandler::instance.get())
            finish->OnLevelFinished(GameManager::instance->scoringManager->Replay);
        stage.Frames(90);
    }};

}  // namespace
