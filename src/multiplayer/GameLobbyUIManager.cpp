/*
 * Holds a lobby game back until the server reports every member loaded, then starts it once. Start
 * subscribes to the event and reports this player as loaded, then asks the server outright. A true
 * answer starts the game at once, while a false or failed one raises the cover and sets a timer
 * that asks again. The event takes the other path, through a short delay. Both paths test
 * isGameStarted before they call StartGame, so the later one does nothing.
 */
#include "multiplayer/GameLobbyUIManager.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/GameManager.h"
#include "multiplayer/LobbyManager.h"
#include "net/NetCore.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"

namespace InGame::Multiplayer::Game {

namespace {

using GameNet::NetCore;
using SA = GameNet::NetCore::ServerActions;
using Lobby::LobbyManager;

constexpr const char* kTag = "lobby";

std::string OwnNick() { return GameNet::Payload::Account ? GameNet::Payload::Account->Nick : std::string(); }

// A failed call leaves the answer empty instead of throwing, so the callback still runs and the
// asking can go on.
engine::Task<void> AskAllLoaded(engine::Ref<GameLobbyUIManager> self, int32_t lobbyId,
                                std::function<void(GameLobbyUIManager&, std::optional<bool>)> answered) {
    std::optional<bool> answer;
    try {
        answer = co_await SA::Multiplayer::AreAllLoaded(lobbyId);
    } catch (const std::exception& e) {
        engine::Log::Info(kTag, std::string("The question whether all players are loaded failed: ") + e.what());
    }
    // The component may be destroyed while the answer is on its way, so the reference is tested
    // only after the wait.
    if (self) answered(*self, answer);
}

}  // namespace

void GameLobbyUIManager::Awake() {
    bool lobbyGame = LobbyManager::lobby != nullptr;
    SetEnabled(lobbyGame);
    if (!lobbyGame) return;
    if (gm) gm->StartGameAuto = false;
    if (restartBtn) restartBtn->SetActive(false);
    if (restartButton) restartButton->SetInteractable(false);
    if (restartGameOverBtn) restartGameOverBtn->SetInteractable(false);
    if (waitingOverlay) waitingOverlay->SetActive(false);
}

void GameLobbyUIManager::Start() {
    if (!LobbyManager::lobby) return;
    if (FinishHandler* finish = FinishHandler::instance.get())
        finish->OnFinishEvent.Subscribe(this, [this] { OnLocalPlayerFinished(); });
    engine::Ref<GameLobbyUIManager> self(this);
    NetCore::Configure([self] {
        if (self) self->Subscribe();
    });
}

// The loaded report goes out only once the all-loaded event has a listener: the last member's
// report makes the server send it at once, and an event without a listener is dropped.
void GameLobbyUIManager::Subscribe() {
    NetCore::Subs()->OnMultiplayerPlayersLoaded.Subscribe(this, [this] { OnAllPlayersLoaded(); });
    const auto& lobby = LobbyManager::lobby;
    if (!lobby) return;
    SA::Multiplayer::OnLoaded(lobby->Id, OwnNick());
    AskAllLoaded();
}

void GameLobbyUIManager::AskAllLoaded() {
    if (!LobbyManager::lobby || isGameStarted) return;
    // Stays up while a question is out, so a timer that ends in the meantime does not send a
    // second one.
    asking_ = true;
    ::InGame::Multiplayer::Game::AskAllLoaded(this, LobbyManager::lobby->Id,
                                              [](GameLobbyUIManager& page, std::optional<bool> answer) {
                                                  // Lowered for a failed question too. Left up, it
                                                  // would make IEAskAgain skip its question, and the
                                                  // repeating would end.
                                                  page.asking_ = false;
                                                  if (answer && *answer) {
                                                      page.OnAllLoadedAnswer(true);
                                                      return;
                                                  }
                                                  page.OnAllLoadedAnswer(false);
                                              });
}

void GameLobbyUIManager::OnAllLoadedAnswer(bool allLoaded) {
    if (isGameStarted) return;
    if (allLoaded) {
        StartGame("Start game coz all are loaded");
        return;
    }
    // Further false answers come every few seconds; the flag keeps them from restarting the
    // opening fade.
    if (!waitingShown_) {
        waitingShown_ = true;
        if (waitingOverlay) waitingOverlay->SetActive(true);
        if (waitingAnimator) waitingAnimator->Play("FadeOpen");
        if (waitingText) waitingText->SetText(engine::Localization::Get("WaitingForPlayersLoaded"));
    }
    if (!askAgainRunning_) StartCoroutine(IEAskAgain());
}

engine::Routine GameLobbyUIManager::IEAskAgain() {
    askAgainRunning_ = true;
    co_await engine::WaitForSeconds{kAskAgainSeconds};
    // Lowered before the question goes out, so its answer finds no timer running and can set the
    // next one.
    askAgainRunning_ = false;
    if (!isGameStarted && !asking_) AskAllLoaded();
}

void GameLobbyUIManager::OnAllPlayersLoaded() {
    if (isGameStarted) return;
    StartCoroutine(IEOnAllPlayersLoaded());
}

engine::Routine GameLobbyUIManager::IEOnAllPlayersLoaded() {
    if (isGameStarted) co_return;
    CloseWaiting();
    co_await engine::WaitForSeconds{kStartDelaySeconds};
    // Tested again because a true answer, or an earlier event's routine, may have started the game
    // during the delay.
    if (!isGameStarted) StartGame("Start game coz IEOnAllPlayersLoaded");
}

void GameLobbyUIManager::StartGame(const char* logLine) {
    engine::Log::Info(kTag, logLine);
    isGameStarted = true;
    // Needed even after the event has closed the cover: a false answer arriving during the delay
    // raises it again.
    CloseWaiting();
    if (gm) gm->StartGame();
}

void GameLobbyUIManager::CloseWaiting() {
    if (!waitingShown_) return;
    // Falls when the closing begins, not when the fade ends, so a second call during the fade
    // returns above.
    waitingShown_ = false;
    // The callback holds the overlay and not this component, so it can finish the hiding without
    // it.
    engine::Ref<engine::GameObject> overlay = waitingOverlay;
    // A cover faded out would still take the touches meant for the field.
    auto hide = [overlay] {
        if (overlay) overlay->SetActive(false);
    };
    if (waitingAnimator && waitingAnimator->isActiveAndEnabled())
        waitingAnimator->Play("FadeClose", hide);
    else
        hide();
}

void GameLobbyUIManager::OnLocalPlayerFinished() {
    if (leaderboardToDisable) leaderboardToDisable->SetActive(false);
}

}  // namespace InGame::Multiplayer::Game
