/*
 * Turns the server's leaderboard records into the rows of two boards. A load shows a waiting text,
 * awaits the records, hides the text and calls FillLeaderboard, which hands each row its record,
 * its place and whether it belongs to the logged-in player. The rows format their values through
 * the shared RowTexts and take their colours from RowColors. After the await a board checks that
 * it still exists before it touches its members.
 */
#include "social/Leaderboards.h"

#include <cmath>

#include "engine/core/Localization.h"
#include "kit/HelperUI.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/records/AccountRecords.h"
#include "platform/text/Numbers.h"

namespace InGame::Leaderboard {

using engine::Color;
using engine::Color32;
using GameNet::Payload;
using Account = GameNet::NetCore::ServerActions::Account;

namespace {

// Skips a text the screen left unset, so a row can go without one of its fields.
void Put(const engine::Ref<engine::ui::Text>& text, const std::string& value) {
    if (text) text->SetText(value);
}
void Tint(const engine::Ref<engine::ui::Text>& text, Color32 color) {
    if (text) text->color = Color(color);
}

// The logged-in player's nick, or none for a guest.
const std::string* OwnNick() { return Payload::Account ? &Payload::Account->Nick : nullptr; }

}  // namespace

void CornerCut::SetColors(Color32 bodyColor, Color32 borderColor) {
    if (body) body->color = Color(bodyColor);
    if (border) border->color = Color(borderColor);
}

// --- the rows' texts

std::string RowTexts::Place(int place) { return "#" + std::to_string(place); }

std::string RowTexts::Accuracy(const LeaderboardItem& item) {
    // The sum is made in 64 bits, so two large counts can't overflow it. 299 sliced and 1 missed
    // are 99.66 percent and show as 99.6%; because of the rounding down, a single miss is enough
    // to keep a row below 100%.
    return platform::text::FlooredPercent(item.SlicedCount, int64_t(item.SlicedCount) + item.MissedCount);
}

std::string RowTexts::RP(const LeaderboardItem& item) {
    return platform::text::FlooredTenth(static_cast<float>(item.RP));
}

std::string RowTexts::Score(const LeaderboardItem& item) {
    float score = std::floor(static_cast<float>(item.Score));
    // Must come before the conversion, since turning NaN or infinity into an integer is undefined.
    // Single precision holds every whole number only up to 16,777,216, so a score of 16,777,217
    // shows as one less.
    if (!std::isfinite(score)) return "-";
    return std::to_string(static_cast<long long>(score));
}

std::string RowTexts::Grade(Ranking::Grade grade) {
    switch (grade) {
        case Ranking::Grade::SS:
            return "SS";
        case Ranking::Grade::S:
            return "S";
        case Ranking::Grade::A:
            return "A";
        case Ranking::Grade::B:
            return "B";
        case Ranking::Grade::C:
            return "C";
        case Ranking::Grade::D:
            return "D";
        default:
            return "-";
    }
}

// --- the finish screen's board

void CompactLeaderboardItem::Refresh(const LeaderboardItem& item, int place, PlayerType rowType) {
    Put(placeText, RowTexts::Place(place));
    std::string nick = item.Nick;
    if (rowType == PlayerType::Mapper)
        nick = "<color=#888>(" + engine::Localization::Get("Author") + ")</color> " + nick;
    Put(nickText, nick);
    Put(accuracyText, RowTexts::Accuracy(item));
    Put(missedText, std::to_string(item.MissedCount));
    Put(RPText, RowTexts::RP(item));
    Put(scoreText, RowTexts::Score(item));
    Put(gradeText, RowTexts::Grade(item.Grade));
    // A mapper's row keeps the default colours. Both cases set the colours, so a row refreshed for
    // someone else loses its highlight.
    bool current = rowType == PlayerType::CurrentPlayer;
    if (cornerCut)
        cornerCut->SetColors(current ? colors.selectedBodyColor : colors.defaultBodyColor,
                             current ? colors.selectedBorderColor : colors.defaultBorderColor);
    Color32 ink = current ? colors.selectedTextColor : colors.defaultTextColor;
    // Place, nick, RP and score keep the colours they were built with.
    Tint(accuracyText, ink);
    Tint(missedText, ink);
    Tint(gradeText, ink);
}

// The strings are taken by value because the coroutine still needs the nick after the await, when
// the caller's own strings may be gone.
engine::Task<void> CompactLeaderboard::LoadLeaderboard(std::string trackname, std::string nick) {
    engine::Ref<CompactLeaderboard> self(this);
    SetStatus(engine::Localization::Get("Loading.."));
    std::vector<LeaderboardItem> items = co_await Account::GetMapLeaderboard(trackname, nick);
    // The board may have been destroyed during the wait; the lines below would then use a dead
    // object.
    if (!self) co_return;
    SetStatus("");
    FillLeaderboard(items, nick);
}

void CompactLeaderboard::SetStatus(const std::string& statusText) {
    if (!leaderboardText) return;
    leaderboardText->SetText(statusText);
    leaderboardText->gameObject()->SetActive(!statusText.empty());
}

void CompactLeaderboard::FillLeaderboard(const std::vector<LeaderboardItem>& items, const std::string& mapperNick) {
    if (!content) return;
    const std::string* own = OwnNick();
    // Places follow the order of the records, so players with equal scores still get different
    // places.
    int place = 0;
    Helpers::HelperUI::FillContent<CompactLeaderboardItem, LeaderboardItem>(
        content.get(), items, [&](CompactLeaderboardItem* row, const LeaderboardItem& item) {
            using Type = CompactLeaderboardItem::PlayerType;
            // The mapper is tested first: players who see their own map get the author prefix and
            // no highlight. For a guest `own` is null and no row is highlighted.
            Type type = item.Nick == mapperNick    ? Type::Mapper
                        : own && item.Nick == *own ? Type::CurrentPlayer
                                                   : Type::Player;
            row->Refresh(item, ++place, type);
        });
}

// --- the menu's global page

void LeaderboardUIItem::Refresh(const LeaderboardItem& row, int place, bool isCurrentPlayer) {
    item = row;
    Put(placeText, RowTexts::Place(place));
    Put(nickText, row.Nick);
    Put(accuracyText, RowTexts::Accuracy(row));
    Put(RPText, RowTexts::RP(row));
    Put(scoreText, RowTexts::Score(row));
    Put(playedTimesText, std::to_string(row.PlayCount));
    Color32 ink = isCurrentPlayer ? colors.selectedTextColor : colors.defaultTextColor;
    Tint(accuracyText, ink);
    Tint(playedTimesText, ink);
    if (cornerCut)
        cornerCut->SetColors(isCurrentPlayer ? colors.selectedBodyColor : colors.defaultBodyColor,
                             isCurrentPlayer ? colors.selectedBorderColor : colors.defaultBorderColor);
}

void PlayerLeaderboardUI::OnShowBtnClick() {
    // Not awaited: a failure is logged when the task is let go.
    LoadLeaderboard();
}

// If the call fails, the lines that clear the text are not reached and the loading text stays.
engine::Task<void> PlayerLeaderboardUI::LoadLeaderboard() {
    engine::Ref<PlayerLeaderboardUI> self(this);
    if (leaderboardText) {
        leaderboardText->SetText(engine::Localization::Get("Loading.."));
        leaderboardText->gameObject()->SetActive(true);
    }
    std::vector<LeaderboardItem> items = co_await Account::GetGlobalLeaderboard();
    if (!self) co_return;
    if (leaderboardText) {
        leaderboardText->SetText("");
        leaderboardText->gameObject()->SetActive(false);
    }
    FillLeaderboard(items);
}

void PlayerLeaderboardUI::FillLeaderboard(const std::vector<LeaderboardItem>& items) {
    if (!content) return;
    const std::string* own = OwnNick();
    int place = 0;
    Helpers::HelperUI::FillContent<LeaderboardUIItem, LeaderboardItem>(
        content.get(), items, [&](LeaderboardUIItem* row, const LeaderboardItem& item) {
            row->Refresh(item, ++place, own && item.Nick == *own);
        });
}

}  // namespace InGame::Leaderboard
