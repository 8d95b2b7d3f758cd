#pragma once
// The leaderboards: the finish screen's compact board of one map and the menu's global page of all
// players, each a list of rows from the game server ("GetMapLeaderboard", "GetGlobalLeaderboard")
// numbered by their position. Nothing is kept: every show asks the server again.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Graphic.h"
#include "net/records/RankingRecords.h"

namespace InGame::Leaderboard {

// A row's background: a body inside a thin border, both rounded.
class CornerCut : public engine::Component {
public:
    engine::Ref<engine::ui::Image> body, border;
    void SetColors(engine::Color32 bodyColor, engine::Color32 borderColor);
};

// The texts the rows show, by the rules both boards share.
struct RowTexts {
    // "#" and the place.
    static std::string Place(int place);
    // ⌊ sliced ÷ (sliced + missed) × 1000 ⌋ ÷ 10 in its shortest form and "%", counted exactly;
    // "-" for a row without beats.
    static std::string Accuracy(const LeaderboardItem& item);
    // ⌊ RP × 10 ⌋ ÷ 10 in single precision, one decimal at most.
    static std::string RP(const LeaderboardItem& item);
    // ⌊ Score ⌋ in single precision.
    static std::string Score(const LeaderboardItem& item);
    // "-" for Unknown, otherwise the grade's name.
    static std::string Grade(Ranking::Grade grade);
};

// The six colours of a row (set where the screen is built).
struct RowColors {
    engine::Color32 defaultBodyColor, defaultBorderColor, defaultTextColor;
    engine::Color32 selectedBodyColor, selectedBorderColor, selectedTextColor;
};

class CompactLeaderboardItem : public engine::Component {
public:
    enum class PlayerType { Player = 0, CurrentPlayer = 1, Mapper = 2 };

    engine::Ref<engine::GameObject> leaderboardItem;  // not used
    engine::Ref<engine::ui::Text> placeText, nickText, accuracyText, missedText, playedTimesText, RPText, totalRPText,
        scoreText, gradeText;
    engine::Ref<CornerCut> cornerCut;
    PlayerType type = PlayerType::Player;  // not used
    RowColors colors;

    void Refresh(const LeaderboardItem& item, int place, PlayerType type);
};

// The per-map board of the finish screen.
class CompactLeaderboard : public engine::Component {
public:
    // The rows' container; its first child is the row template.
    engine::Ref<engine::Transform> content;
    engine::Ref<engine::ui::Text> leaderboardText;

    // "Loading..", then the server's rows of the map (`nick` is its mapper). A failed call fails
    // the task and leaves the text and the rows as they were.
    engine::Task<void> LoadLeaderboard(std::string trackname, std::string nick);
    void SetStatus(const std::string& statusText);
    // A row's type: Mapper for the mapper's nick, CurrentPlayer for the logged-in player's,
    // otherwise Player; nicks compare exactly.
    void FillLeaderboard(const std::vector<LeaderboardItem>& items, const std::string& mapperNick);
};

class LeaderboardUIItem : public engine::Component {
public:
    LeaderboardItem item;
    engine::Ref<engine::ui::Text> placeText, nickText, accuracyText, missedText, playedTimesText, RPText, totalRPText,
        scoreText;
    engine::Ref<CornerCut> cornerCut;
    RowColors colors;

    void Refresh(const LeaderboardItem& item, int place, bool isCurrentPlayer);
};

// The menu's page of all players.
class PlayerLeaderboardUI : public engine::Component {
public:
    engine::Ref<engine::Transform> content;
    engine::Ref<engine::ui::Text> leaderboardText;

    // The page's show button: loads without waiting (a failure is logged by the task).
    void OnShowBtnClick();
    engine::Task<void> LoadLeaderboard();
    void FillLeaderboard(const std::vector<LeaderboardItem>& items);
};

}  // namespace InGame::Leaderboard
