// The finish screen of a signed-in player with the map's leaderboard, the same screen for a guest,
// and the menu's global leaderboard page.
#include <cmath>
#include <memory>

#include "app/gallery/Gallery.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Localization.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "gameplay/BeatManager.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/GameManager.h"
#include "gameplay/GameScene.h"
#include "gameplay/ScoringManager.h"
#include "maps/LoadingData.h"
#include "maps/SceneloadParameters.h"
#include "maps/ShopDatabase.h"
#include "net/Payload.h"
#include "net/records/AccountRecords.h"
#include "social/LeaderboardScreens.h"

using namespace engine;
using InGame::Game::Scoring::Mods::ModEnum;
using InGame::Leaderboard::LeaderboardItem;
using Type = BeatCubeClass::Type;

namespace {

// Twenty seconds of a kick and a pad.
AudioClipPtr Music() {
    // One channel at 22050 samples a second makes 20 * 22050 = 441000 samples, so the clip lasts
    // exactly 20 seconds. FinishedPlay later seeks to that length to end the map.
    constexpr int rate = 22050;
    constexpr std::size_t samples = 20 * rate;
    std::vector<float> data(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        float t = static_cast<float>(i) / rate;
        // The fmod restarts the kick's decay every half second: 0.25 s after a beat the factor is
        // exp(-4.5), about 0.01, so the kick has died away before the next one. The two amplitudes
        // add up to 0.52 at most, which keeps the sum inside the -1 to 1 sample range.
        data[i] = 0.4f * std::sin(2 * 3.14159f * 60 * t) * std::exp(-std::fmod(t, 0.5f) * 18) +
                  0.12f * std::sin(2 * 3.14159f * 220 * t);
    }
    auto clip = AudioClip::Create("Neon Run", samples, 1, rate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

// Fills one leaderboard row by hand. Fields not named here keep the defaults of LeaderboardItem.
LeaderboardItem Row(const char* nick, int sliced, int missed, double rp, double score, Ranking::Grade grade,
                    int plays) {
    LeaderboardItem item;
    item.Nick = nick;
    item.SlicedCount = sliced;
    item.MissedCount = missed;
    item.RP = rp;
    item.Score = score;
    item.Grade = grade;
    item.PlayCount = plays;
    return item;
}

// Plays "Nova Sky - Neon Run" (or another name; Expert, 7 stars, approved) to its end: the finish
// screen shows.
FinishHandler* FinishedPlay(gallery::Stage& stage, bool signedIn, const std::string& name = "Neon Run") {
    // Nothing goes out: the screen shows what a server would have answered.
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    // The account is set before the scene loads, so the scene starts with the player signed in.
    // For a guest nothing is assigned: that case relies on the fresh state each shot starts from.
    // The nick is the same as in the "Kira" row of the boards below.
    if (signedIn) {
        GameNet::Payload::Account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
        GameNet::Payload::Account->Nick = "Kira";
    }
    auto project = std::make_shared<Project>();
    project->author = "Nova Sky";
    project->name = name;
    project->creatorNick = "beatsmith";
    Difficulty d;
    d.name = "Expert";
    d.id = 3;
    d.speed = 1.2f;
    // The map's last beats have passed when the outro is skipped.
    for (int i = 0; i < 3; ++i) d.beatCubeList.emplace_back(1.6f + i * 0.4f, i % 4, Type::Point);
    // The beats at 1.6, 2.0 and 2.4 seconds, on roads 0, 1 and 2, must be in the list by now,
    // because the move leaves d without usable contents.
    project->difficulties.push_back(std::move(d));
    // LoadingData is how the project, the music and the load parameters are handed over, so all
    // three are filled before LoadScene.
    LoadingData::project = project;
    LoadingData::aclip = Music();
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Nova Sky";
    map->Name = name;
    map->MapperNick = "beatsmith";
    map->IsApproved = true;
    // Name and id repeat those of the difficulty in the project. Keep both pairs equal when
    // changing one, since they describe the same difficulty.
    ProjectManagement::DifficultyInfo info;
    info.name = "Expert";
    info.id = 3;
    info.stars = 7;
    InGame::Menu::Mods::ModSO hard;
    // The last match wins. Without a match, hard stays default-constructed and is still passed on
    // as the one modifier.
    for (const auto& m : SODB::Instance().mods)
        if (m.modEnum == ModEnum::Hard) hard = m;
    LoadingData::loadparams =
        std::make_shared<SceneloadParameters>(SceneloadParameters::AuthorMusicPreset(map, info, {hard}));
    SceneManager::LoadScene(gameplay::kGameSceneName);
    // Three seconds are int(3 * 60 + 0.5) = 180 undrawn frames, which leads past the last beat at
    // 2.4.
    stage.Seconds(3);
    // The play so far has cut nothing, so its record is overwritten. This happens after the beats
    // and before the seek, so the numbers are in place when the map ends. They agree with Kira's
    // row on the finish board: 412 cut, 9 missed, score 2871.4.
    auto& replay = GameManager::instance->scoringManager->Replay;
    replay.Score = 2871.4f;
    replay.CubesSliced = 412;
    replay.Missed = 9;
    // Jumps over the rest of the 20 seconds of music; the three frames after it let the game
    // notice the end and complete the map.
    GameManager::instance->beatManager->Seek(LoadingData::aclip->length());
    stage.Frames(3);
    FinishHandler* finish = FinishHandler::instance.get();
    // Throwing makes MakeShot report this screen as failed instead of saving a picture of
    // unfinished play. Callers may therefore use the returned handler without a null check; it
    // still belongs to its instance holder.
    if (!finish || !GameManager::instance->gameCompleted) throw std::runtime_error("the map did not finish");
    return finish;
}

const gallery::Registration finished{
    "finish", [](gallery::Stage& stage) {
        FinishHandler* finish = FinishedPlay(stage, true);
        // With the network off no result arrives, so the RP, grade, coins and record mark are put
        // in by hand, after the map has finished. RP and grade repeat Kira's row below.
        finish->ShowRP(44.87f);
        finish->ShowGrade(Ranking::Grade::A);
        finish->coinsText->SetText("+27");
        finish->recordText->gameObject()->SetActive(true);
        // The handler holds its board through a more general type. The cast gives null both when
        // no board was made and when it is of another kind, and either one fails the shot.
        auto* board = dynamic_cast<InGame::Leaderboard::CompactLeaderboard*>(finish->leaderboard.board.get());
        if (!board) throw std::runtime_error("the finish screen has no leaderboard");
        // As a load from the server leaves it: the offline status gives way to the rows.
        board->SetStatus("");
        // The rows are given from the highest RP to the lowest. The second argument is the same
        // nick as the map's MapperNick and the project's creatorNick, and it also has a row of its
        // own.
        board->FillLeaderboard(
            {
                Row("Aurora", 421, 0, 70.0, 3310, Ranking::Grade::SS, 6),
                Row("beatsmith", 418, 3, 58.21, 3102, Ranking::Grade::S, 14),
                Row("Kira", 412, 9, 44.87, 2871.4, Ranking::Grade::A, 3),
                Row("Mateo_R", 397, 24, 31.4, 2544, Ranking::Grade::B, 2),
                Row("lumen", 350, 71, 12.05, 1980, Ranking::Grade::B, 1),
                Row("Sasha", 301, 120, 4.4, 1207, Ranking::Grade::C, 9),
            },
            "beatsmith");
        stage.Frames(40);
    }};

const gallery::Registration guest{
    "finish-guest", [](gallery::Stage& stage) {
        // The name replaces the default "Neon Run" in both the project and the map data. The
        // returned pointer can be dropped, because FinishedPlay has already thrown if
        // FinishHandler::instance were empty.
        FinishedPlay(stage, false, "Neon Run (Extended Midnight Mix)");
        FinishHandler::instance->leaderboard.SetStatus(engine::Localization::Get("NotLoggedIn"));
        // The board's log-in, as the handler shows it for a guest.
        if (FinishHandler::instance->logInBtn) FinishHandler::instance->logInBtn->SetActive(true);
        stage.Frames(40);
    }};

const gallery::Registration global{
    "leaderboard", [](gallery::Stage& stage) {
        // This page needs no played map, so no scene is loaded: the account is set first and the
        // board is built on a canvas of its own.
        GameNet::Payload::Account = std::make_shared<KorvaneServer::Multiplayer::Accounts::AccountData>();
        GameNet::Payload::Account->Nick = "Kira";
        ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
        canvas->gameObject()->AddComponent<ui::Image>()->color = ui::theme::kBackground;
        GameObject* page = ui::CreateUiObject("Page", canvas->transform());
        ui::RectTransform* r = ui::RectOf(page);
        r->StretchToParent();
        // Offsets count from the corners of the stretched rectangle, so the lower one is positive
        // and the upper one negative to leave a margin of 60 on all four sides.
        r->SetOffsetMin({60, 60});
        r->SetOffsetMax({-60, -60});
        auto* board = InGame::Leaderboard::BuildGlobalLeaderboard(page->transform());
        // These are totals over many plays, so no row has a grade. The last row is a player with
        // zero in every column, which shows how the board prints empty results.
        board->FillLeaderboard({
            Row("Aurora", 91822, 1204, 4210.6, 3'918'220, Ranking::Grade::Unknown, 611),
            Row("beatsmith", 70311, 2980, 3655.21, 3'102'004, Ranking::Grade::Unknown, 702),
            Row("Mateo_R", 52004, 1881, 2987.0, 2'544'310, Ranking::Grade::Unknown, 455),
            Row("Kira", 40112, 2210, 2411.87, 1'871'400, Ranking::Grade::Unknown, 318),
            Row("lumen", 38050, 3071, 1902.05, 1'480'919, Ranking::Grade::Unknown, 290),
            Row("Sasha", 20301, 4120, 1104.4, 907'207, Ranking::Grade::Unknown, 199),
            Row("newcomer", 0, 0, 0, 0, Ranking::Grade::Unknown, 0),
        });
        stage.Frames(10);
    }};

}  // namespace
