/*
 * Moves health on the coordinator's beat events and decides when the player dies or returns. Awake
 * links the bar and locker and subscribes; Start then applies the modifiers from the play record.
 * A death ends a single-player run through the game-over handler, while in a lobby it raises the
 * overlay that Update fades until revival.
 */
#include "gameplay/hp/HPManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "gameplay/LobbyGame.h"
#include "gameplay/ScoringManager.h"
#include "gameplay/hp/HPBar.h"
#include "gameplay/hp/HPLocker.h"
#include "net/records/AccountRecords.h"
#include "net/Payload.h"

namespace InGame::Game::HP {

using InGame::Game::Scoring::Mods::HasFlag;
using InGame::Game::Scoring::Mods::ModEnum;

namespace {
constexpr float kEasyRewardFactor = 1.25f;
constexpr float kEasyPunishFactor = 0.75f;
constexpr float kHardRewardFactor = 0.75f;
constexpr float kHardPunishFactor = 1.25f;
// The dead overlay is fully dark up to this much health and clears at twice as much.
constexpr float kOverlayDarkHP = 20;
}  // namespace

void HPManager::SetHP(float value) { hp = std::clamp(value, 0.0f, kMaxHP); }

void HPManager::Awake() {
    isAlive = true;
    SetHP(kMaxHP);

    if (bar) {
        bar->manager = this;
        bar->playerNick = GameNet::Payload::Account ? GameNet::Payload::Account->Nick : "Player";
    }
    if (locker) locker->manager = this;

    if (gm) {
        // Bombs count the other way round: cutting one hurts, letting it pass heals.
        gm->OnCubeMiss.Subscribe(this, [this] { OnMiss(); });
        gm->OnCubeSlice.Subscribe(this, [this] { OnSlice(); });
        gm->OnLineSlice.Subscribe(this, [this] { OnSlice(); });
        gm->OnBombSlice.Subscribe(this, [this] { OnMiss(); });
        gm->OnBombMiss.Subscribe(this, [this] { OnSlice(); });
    }

    IsMultiplayer = LobbyGame::RunningLobbyId().has_value();
}

void HPManager::Start() {
    if (!sm) {
        engine::Log::Warning("game", "HPManager has no scoring manager; no modifier changes health");
        return;
    }
    ModEnum mods = sm->Replay.Mods;
    IsNoFail = HasFlag(mods, ModEnum::NoFail);
    IsEasy = HasFlag(mods, ModEnum::Easy);
    IsHard = HasFlag(mods, ModEnum::Hard);
    IsInstantDeath = HasFlag(mods, ModEnum::OneTry);
    // Easy wins if both flags are set. From the default 2 and 10, Easy gives 2.5 and 7.5, Hard 1.5
    // and 12.5.
    if (IsEasy) {
        rewardHP *= kEasyRewardFactor;
        punishHP *= kEasyPunishFactor;
    } else if (IsHard) {
        rewardHP *= kHardRewardFactor;
        punishHP *= kHardPunishFactor;
    }
}

void HPManager::Update() {
    if (isAlive) return;
    // Health 20 gives opacity 1, 30 gives 0.5 and 40 gives 0, which revives the player.
    float opacity = (kOverlayDarkHP - HP()) / kOverlayDarkHP + 1;
    if (deadOverlay) deadOverlay->alpha = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity <= 0) {
        isAlive = true;
        SetOverlayShown(false);
        ReportAlive(true);
    }
}

// A dead lobby player must still heal, as that is the way back; a dead single player stays at
// rest.
void HPManager::OnSlice() {
    if (isAlive || IsMultiplayer) SetHP(HP() + rewardHP);
}

void HPManager::OnMiss() {
    if (!isAlive && !IsMultiplayer) return;
    SetHP(IsInstantDeath ? 0 : HP() - punishHP);
    if (HP() <= 0) KillPlayer();
}

void HPManager::KillPlayer() {
    // NoFail leaves the player alive at zero health. The second check keeps further misses of a
    // dead lobby player from reporting the death again.
    if (IsNoFail || !isAlive) return;
    isAlive = false;
    if (!IsMultiplayer) {
        if (bm) bm->OnGameOver();
        return;
    }
    SetOverlayShown(true);
    ReportAlive(false);
}

void HPManager::SetOverlayShown(bool shown) {
    if (deadOverlay) deadOverlay->gameObject()->SetActive(shown);
}

void HPManager::ReportAlive(bool alive) {
    // The lobby is looked up afresh for each report, so nothing is sent if none is running by
    // then.
    auto lobbyId = LobbyGame::RunningLobbyId();
    if (!lobbyId) return;
    if (!GameNet::Payload::Account) {
        engine::Log::Warning("game", "A lobby game without a signed-in player; the lobby is not told that the player " +
                                         std::string(alive ? "came back" : "died"));
        return;
    }
    LobbyGame::SendAliveChanged(*lobbyId, GameNet::Payload::Account->Nick, alive);
}

}  // namespace InGame::Game::HP
