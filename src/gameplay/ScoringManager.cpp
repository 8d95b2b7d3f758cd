/*
 * Keeps the play record and the combo. Beat events change the score and the bar's content at once,
 * while the multiplier moves only in ComboStep, at most one step per frame. OnGameStart has to run
 * before HPManager::Start, which reads the modifier flags from Replay.
 */
#include "gameplay/ScoringManager.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "gameplay/hp/HPManager.h"
#include "net/records/AccountRecords.h"
#include "net/Payload.h"

namespace InGame::Game {

using KorvaneServer::Dtos::Mapping::DifficultyData;
using KorvaneServer::Dtos::Mapping::ReplayData;
using KorvaneServer::Multiplayer::Accounts::AccountMapData;
using KorvaneServer::Multiplayer::Accounts::GroupData;

namespace {
constexpr float kTopMultiplier = 16;
constexpr float kMissComboCost = 10;
constexpr float kMissScoreCost = 5;
constexpr float kLineHoldScoreRate = 2.4f;
}  // namespace

void ScoringManager::OnGameStart(const InGame::Models::BasicMapData& map,
                                 const std::optional<ProjectManagement::DifficultyInfo>& difficulty,
                                 const Difficulty& projectDifficulty, SceneloadParameters::LoadType loadtype,
                                 const std::vector<InGame::Menu::Mods::ModSO>& mods) {
    scoreMultiplier = 1;
    Loadtype = loadtype;
    ModEnum flags = ModEnum::None;
    // Factors multiply, so modifiers of 1.2 and 0.5 give 0.6, while the flags gather in one value.
    for (const auto& mod : mods) {
        scoreMultiplier *= mod.scoreMultiplier;
        flags = mod.ApplyEnum(flags);
    }

    ReplayData replay;
    AccountMapData playedMap;
    GroupData group;
    group.Author = map.Author;
    group.Name = map.Name;
    playedMap.Group = std::move(group);
    playedMap.Nick = map.MapperNick;
    replay.Map = std::move(playedMap);
    // A hand-over always names a difficulty; without one the record names none rather than
    // inventing it.
    if (difficulty) {
        DifficultyData played;
        played.Id = difficulty->id;
        played.Name = difficulty->name;
        played.Stars = difficulty->stars;
        played.CubesSpeed = projectDifficulty.speed;
        replay.Difficulty = std::move(played);
        replay.DifficultyName = difficulty->name;
    }
    if (GameNet::Payload::Account) replay.Nick = GameNet::Payload::Account->Nick;
    replay.RP = 0;
    replay.Missed = 0;
    replay.CubesSliced = 0;
    replay.Score = 0;
    replay.Mods = flags;
    Replay = std::move(replay);
}

// With modifiers at 1.5 and a combo of 4, a credit is worth 6 points.
void ScoringManager::Credit() {
    Replay.Score += scoreMultiplier * comboMultiplier;
    Replay.CubesSliced += 1;
    comboValue += 1;
}

// The score cost ignores the combo: with modifiers at 1.5 it is 7.5 points. The bar may drop below
// zero here; ComboStep settles that.
void ScoringManager::Penalty() {
    comboValue -= kMissComboCost;
    Replay.Score -= kMissScoreCost * scoreMultiplier;
    if (Replay.Score < 0) Replay.Score = 0;
    Replay.Missed += 1;
}

// Scaling by frame time makes the gain independent of the frame rate: a second at combo 4 without
// modifiers earns 9.6 points.
void ScoringManager::OnLineHold() {
    Replay.Score += engine::Time::deltaTime() * comboMultiplier * scoreMultiplier * kLineHoldScoreRate;
}

void ScoringManager::OnLineHit() {
    Replay.CubesSliced += 1;
    comboValue += 1;
}

void ScoringManager::Update() {
    if (gm && gm->IsPaused()) return;
    ComboStep();
}

void ScoringManager::ComboStep() {
    if (hpManager && !hpManager->isAlive) {
        comboValue = 0;
        comboMultiplier = 1;
        return;
    }
    if (comboValue >= comboValueMax && comboMultiplier < kTopMultiplier) {
        // Starting again at 2 keeps the bar above zero, or the next frame would take the step
        // back. The size uses the multiplier before doubling: going from 2 to 4 sets it to 32.
        comboValue = 2;
        comboValueMax = 16 * comboMultiplier;
        comboMultiplier *= 2;
        if (gm) gm->StartMultiplierAnimation();
    } else if (comboValue <= 0) {
        if (comboMultiplier <= 1) {
            comboValue = 0;
        } else {
            // One step down with the bar five credits short of full, so a short run wins it back.
            comboValue = comboValueMax - 5;
            comboMultiplier /= 2;
        }
    }
    maxCombo = std::max(maxCombo, comboMultiplier);
}

// Accuracy is a fraction from 0 to 1. Misses matter only for S: 0.97 with three misses gives A.
Ranking::Grade ScoringManager::GetRuntimeGrade(float accuracy, int misses) {
    using Ranking::Grade;
    if (accuracy == 1.0f) return Grade::SS;
    if (accuracy >= 0.96f && misses < 3) return Grade::S;
    if (accuracy >= 0.93f) return Grade::A;
    if (accuracy >= 0.7f) return Grade::B;
    if (accuracy >= 0.5f) return Grade::C;
    return Grade::D;
}

}  // namespace InGame::Game
