#pragma once
// The lobby game's boards in the playing scene: the live board, which reports the own score and
// combo multiplier to the lobby every second and ranks every member by score with a highlight on
// the own row when its place changes, and the result list of the finish screen, which fills as
// members finish. Outside a lobby game the finish screen shows the map's own leaderboard instead
// and nothing here runs.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Graphic.h"
#include "net/records/LobbyRecords.h"
#include "net/records/ReplayRecords.h"

namespace InGame::Game {
class ScoringManager;
}

namespace InGame::Multiplayer::Game {

class GameLobbyUIManager;

// One row of the live board.
class MpLeaderboardItemPresenter : public engine::Component {
public:
    std::shared_ptr<LobbyPlayer> player;
    engine::Ref<engine::ui::UiAnimator> animator;  // states "Top", "Up", "Down"
    int currentPlace = 0;                          // 0-based
    float currentScore = 0;
    int currentCombo = 0;
    engine::Ref<engine::ui::Text> nickText, scoreText, comboText, placeText;
    engine::Ref<engine::ui::RawImage> avatarImage;
    engine::Ref<engine::GameObject> deadLocker;  // shown while the member is dead

    void Refresh(std::shared_ptr<LobbyPlayer> player);
    void UpdateScore(float score, int combo);
    void UpdatePlace(int place);
    void UpdateAlive(bool isAlive);
    void OnLeft();
    bool hasLeft() const { return left_; }
    const std::string& nick() const;

private:
    bool left_ = false;
};

namespace Leaderboard {

// One row of the finish screen's result list.
class MpResultLeaderboardPresenter : public engine::Component {
public:
    std::shared_ptr<KorvaneServer::Dtos::Mapping::ReplayData> replay;
    std::shared_ptr<LobbyPlayer> player;
    engine::Ref<engine::ui::Text> nickText, rankText, scoreText;

    void RefreshAndWaitForReplay(std::shared_ptr<LobbyPlayer> player);
    void RefreshReplay(std::shared_ptr<KorvaneServer::Dtos::Mapping::ReplayData> replay);
    // The score cut to a whole number and the accuracy (0 to 1) as a percent cut to one decimal:
    // 12345.8 at 0.98765 gives "12345   98.7%".
    static std::string GetScoreString(float score, float accuracy);
    const std::string& nick() const;
};

}  // namespace Leaderboard

class MpLeaderboardManager : public engine::Component {
public:
    engine::Ref<GameLobbyUIManager> gameLobby;
    engine::Ref<InGame::Game::ScoringManager> sm;
    engine::Ref<engine::GameObject> globalMapLeaderboard;       // the map's own board (alone)
    engine::Ref<engine::GameObject> multiplayerMapLeaderboard;  // the result list (in a lobby game)
    engine::Ref<engine::Transform> container;
    engine::Ref<engine::GameObject> itemTemplate, myItemTemplate;
    engine::Ref<engine::Transform> resultContainer;
    engine::Ref<engine::GameObject> resultItemTemplate;
    engine::Ref<engine::ui::UiAnimator> gradientAnimator;  // the own row's highlight
    std::vector<engine::Ref<MpLeaderboardItemPresenter>> slots;
    std::vector<engine::Ref<Leaderboard::MpResultLeaderboardPresenter>> resultSlots;
    engine::Ref<MpLeaderboardItemPresenter> mySlot;
    float scoreUpdateTimer = 0;

    static constexpr float kScoreUpdateSeconds = 1;

    void Start() override;
    void Update() override;

    void OnScoreUpdate(const std::string& nick, float score, int combo);
    void RemotePlayerAliveChanged(const std::string& nick, bool isAlive);
    void RemotePlayerLeft(const std::string& nick);
    void RemotePlayerFinished(const std::string& nick,
                              std::shared_ptr<KorvaneServer::Dtos::Mapping::ReplayData> replay);

    // The live rows from the top of the board down.
    std::vector<MpLeaderboardItemPresenter*> Ranking() const;

private:
    void Subscribe();
    void BuildRows();
    void Rerank();
    MpLeaderboardItemPresenter* SlotOf(const std::string& nick) const;
    Leaderboard::MpResultLeaderboardPresenter* ResultSlotOf(const std::string& nick) const;
};

}  // namespace InGame::Multiplayer::Game
