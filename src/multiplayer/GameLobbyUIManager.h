#pragma once
// The start of a lobby game in the playing scene. Gameplay's own start is held back until every
// member has loaded: the game starts at once when the server answers that all are loaded, or 2 s
// after its all-loaded event, whichever comes first; meanwhile a waiting cover shows. Restarting
// is switched off (a lobby game is played once), and the live board goes away once the own play
// is over. Outside a lobby game the component does nothing.
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

class GameManager;

namespace InGame::Multiplayer::Game {

class GameLobbyUIManager : public engine::Component {
public:
    engine::Ref<GameManager> gm;
    engine::Ref<engine::ui::UiAnimator> waitingAnimator;  // states "FadeOpen", "FadeClose"
    engine::Ref<engine::GameObject> waitingOverlay;
    engine::Ref<engine::ui::Text> waitingText;
    engine::Ref<engine::GameObject> restartBtn;  // hidden in a lobby game
    engine::Ref<engine::GameObject> leaderboardToDisable;
    engine::Ref<engine::ui::Button> restartButton, restartGameOverBtn;  // not interactable in a lobby game
    bool isGameStarted = false;

    // The wait after the all-loaded event before the start.
    static constexpr float kStartDelaySeconds = 2;
    // While neither a true answer nor the event has come, the question is asked again this often,
    // so a lost answer or a missed event does not keep the player waiting for good.
    static constexpr float kAskAgainSeconds = 3;

    void Awake() override;
    void Start() override;

    // The server's "OnMultiplayerPlayersLoaded".
    void OnAllPlayersLoaded();
    // The finish handler's finish event.
    void OnLocalPlayerFinished();

    // Whether the waiting cover is up (it stays up until its closing animation has played).
    bool isWaitingShown() const { return waitingShown_; }

private:
    void Subscribe();
    void AskAllLoaded();
    void OnAllLoadedAnswer(bool allLoaded);
    void StartGame(const char* logLine);
    void CloseWaiting();
    engine::Routine IEOnAllPlayersLoaded();
    engine::Routine IEAskAgain();

    bool waitingShown_ = false;
    bool asking_ = false;
    bool askAgainRunning_ = false;
};

}  // namespace InGame::Multiplayer::Game
