/*
 * Fills and reorders the rows of a lobby game's boards. Start picks which board is shown and, in a
 * lobby game, registers the server event handlers and builds the rows. Update then samples the own
 * score at intervals, puts it through the same OnScoreUpdate that remote scores take, and sends it
 * to the server. A score that finds its row is stored there and the board is reranked. Rows are
 * looked up by nick, and an event for a nick without a row is logged and dropped.
 */
#include "multiplayer/MpLeaderboard.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "gameplay/FinishHandler.h"
#include "gameplay/GameManager.h"
#include "gameplay/ScoringManager.h"
#include "kit/HelperUI.h"
#include "maps/CoversManager.h"
#include "multiplayer/GameLobbyUIManager.h"
#include "multiplayer/LobbyManager.h"
#include "net/NetCore.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"

namespace InGame::Multiplayer::Game {

namespace {

using GameNet::NetCore;
using SA = GameNet::NetCore::ServerActions;
using InGame::Helpers::HelperUI;
using Lobby::LobbyManager;
using ReplayPtr = std::shared_ptr<KorvaneServer::Dtos::Mapping::ReplayData>;

constexpr const char* kTag = "lobby";
// Lets both nick() methods return a reference when a row has no player; a temporary would dangle.
const std::string kNoNick;

// Scores that are not numbers would break the ranking's order.
float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

// A float in its shortest form that reads back as the same float, with a decimal point whatever
// the locale.
std::string FloatText(float value, std::chars_format format) {
    // The longest whole float in fixed notation has 39 digits and a sign, so 64 characters hold
    // it. to_chars writes no terminating zero, hence the string is built from the two pointers.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

// A nick may hold what reads as a rich-text tag; it is shown as typed.
bool HoldsTagMark(const std::string& text) { return text.find('<') != std::string::npos; }

// Markup is switched off before the text is set, so a value such as "<b>Al" keeps its brackets on
// screen.
void ShowPlain(engine::ui::Text* text, const std::string& value) {
    if (!text) return;
    text->supportRichText = false;
    text->SetText(value);
}

}  // namespace

// --- live rows

const std::string& MpLeaderboardItemPresenter::nick() const { return player ? player->Player.Nick : kNoNick; }

// Binds the row to a member and starts it at zero. The player is stored first because nick() reads
// it for the label and the avatar, and left_ is cleared so that a reused row can be marked again.
void MpLeaderboardItemPresenter::Refresh(std::shared_ptr<LobbyPlayer> member) {
    player = std::move(member);
    left_ = false;
    ShowPlain(nickText.get(), nick());
    UpdateScore(0, 0);
    if (avatarImage) CoversManagement::CoversManager::AddAvatarPackage(avatarImage, nick(), true);
}

// Shows the rounded score but stores the unrounded one, so rows that look equal can still rank
// apart: 99.6 and 100.4 both read 100, yet the second stands higher.
void MpLeaderboardItemPresenter::UpdateScore(float score, int combo) {
    score = Finite(score);
    // Halves go to the even neighbour, as the default rounding mode does.
    if (scoreText) scoreText->SetText(FloatText(std::nearbyint(score), std::chars_format::fixed));
    if (comboText) comboText->SetText("x" + std::to_string(combo));
    currentScore = score;
    currentCombo = combo;
}

// The stored place counts from 0 and the shown one from 1, so place 0 reads "#1".
void MpLeaderboardItemPresenter::UpdatePlace(int place) {
    currentPlace = place;
    if (placeText) placeText->SetText("#" + std::to_string(place + 1));
}

// Touches the overlay alone: a dead member keeps the score and goes on being ranked.
void MpLeaderboardItemPresenter::UpdateAlive(bool isAlive) {
    if (deadLocker) deadLocker->SetActive(!isAlive);
}

// Marks the nick and nothing else. The row stays in slots with its last score, so a member who
// left still holds a place.
void MpLeaderboardItemPresenter::OnLeft() {
    // A second report of the same leave would mark the row twice.
    if (left_ || !nickText) return;
    left_ = true;
    std::string word = engine::Localization::Get("LeftGame");
    // Colouring just the word needs markup, which could swallow part of a nick holding '<'. Such a
    // label is coloured as a whole with markup off.
    if (HoldsTagMark(nick())) {
        nickText->supportRichText = false;
        nickText->color = engine::Color(1, 0.3f, 0.35f, 1);
        nickText->SetText("[" + word + "] " + nick());
        return;
    }
    nickText->supportRichText = true;
    nickText->SetText("<color=red>[" + word + "]</color> " + nick());
}

// --- result rows

namespace Leaderboard {

const std::string& MpResultLeaderboardPresenter::nick() const { return player ? player->Player.Nick : kNoNick; }

// The dash and "Playing" stand until RefreshReplay brings a play.
void MpResultLeaderboardPresenter::RefreshAndWaitForReplay(std::shared_ptr<LobbyPlayer> member) {
    player = std::move(member);
    ShowPlain(nickText.get(), nick());
    if (rankText) rankText->SetText("-");
    if (scoreText) scoreText->SetText("Playing");
}

// A null play is stored too, but the texts then stay as they were.
void MpResultLeaderboardPresenter::RefreshReplay(ReplayPtr play) {
    replay = std::move(play);
    if (!replay) return;
    if (scoreText) scoreText->SetText(GetScoreString(replay->Score, replay->Accuracy()));
    if (!rankText) return;
    auto grade = static_cast<int>(replay->Grade);
    FinishHandler* finish = FinishHandler::instance.get();
    // The grade is an index into gradeColors, so it is checked before use. Out of range, Unknown,
    // or with no FinishHandler to give the colours, the rank is a grey dash; the score above it is
    // already written.
    if (grade < 0 || grade >= static_cast<int>(Ranking::Grade::Unknown) || !finish) {
        rankText->SetText("-");
        rankText->color = engine::Color(0.5f, 0.5f, 0.5f, 1);
        return;
    }
    rankText->SetText(FinishHandler::GradeName(replay->Grade));
    rankText->color = finish->gradeColors[static_cast<std::size_t>(grade)];
}

// Cuts instead of rounding, unlike the live row: 12345.8 reads 12346 there and 12345 here. The
// factor 10 keeps one decimal: 0.98765 becomes 987.65, is cut to 987 and divided to 98.7. The
// general format drops an empty decimal, so full accuracy reads "100%".
std::string MpResultLeaderboardPresenter::GetScoreString(float score, float accuracy) {
    float whole = std::floor(Finite(score));
    float percent = std::floor(Finite(accuracy) * 100 * 10) / 10;
    return FloatText(whole, std::chars_format::fixed) + "   " + FloatText(percent, std::chars_format::general) + "%";
}

}  // namespace Leaderboard

// --- the boards

void MpLeaderboardManager::Start() {
    // Both are needed: BuildRows walks the lobby's players and makes the own row from lobbyPlayer.
    bool lobbyGame = LobbyManager::lobby && LobbyManager::lobbyPlayer;
    if (globalMapLeaderboard) globalMapLeaderboard->SetActive(!lobbyGame);
    if (multiplayerMapLeaderboard) multiplayerMapLeaderboard->SetActive(lobbyGame);
    SetEnabled(lobbyGame);
    if (!lobbyGame) return;
    engine::Ref<MpLeaderboardManager> self(this);
    // The callback holds a Ref and tests it, so a configuration that runs after this component is
    // gone subscribes nothing.
    NetCore::Configure([self] {
        if (self) self->Subscribe();
    });
    BuildRows();
}

void MpLeaderboardManager::Subscribe() {
    auto subs = NetCore::Subs();
    subs->OnMultiplayerScoreUpdate.Subscribe(
        this, [this](std::string nick, float score, int combo) { OnScoreUpdate(nick, score, combo); });
    subs->OnMultiplayerPlayerFinished.Subscribe(
        this, [this](std::string nick, ReplayPtr replay) { RemotePlayerFinished(nick, std::move(replay)); });
    subs->OnMultiplayerPlayerAliveChanged.Subscribe(
        this, [this](std::string nick, bool alive) { RemotePlayerAliveChanged(nick, alive); });
    subs->OnMultiplayerPlayerLeft.Subscribe(this, [this](std::string nick) { RemotePlayerLeft(nick); });
}

// The own row comes first in slots. As Ranking keeps the order of equal scores, the own player
// stands above others with the same score, as at the start when all have 0.
void MpLeaderboardManager::BuildRows() {
    const auto& own = LobbyManager::lobbyPlayer;
    if (container && myItemTemplate) {
        HelperUI::AddContent<MpLeaderboardItemPresenter>(container.get(), myItemTemplate.get(),
                                                         [this, &own](MpLeaderboardItemPresenter* row) {
                                                             row->Refresh(own);
                                                             row->UpdatePlace(0);
                                                             slots.emplace_back(row);
                                                             mySlot = row;
                                                         });
    }
    if (container && itemTemplate) {
        for (const auto& member : LobbyManager::lobby->Players) {
            // The own member is told apart by object, not by nick, so lobbyPlayer has to be the
            // very object held in Players; otherwise it would get a second row.
            if (!member || member == own) continue;
            HelperUI::AddContent<MpLeaderboardItemPresenter>(container.get(), itemTemplate.get(),
                                                             [this, &member](MpLeaderboardItemPresenter* row) {
                                                                 row->Refresh(member);
                                                                 // The new row is not in slots yet, so the size is
                                                                 // its place: after the own row, the next one gets 1
                                                                 // and reads "#2".
                                                                 row->UpdatePlace(static_cast<int>(slots.size()));
                                                                 slots.emplace_back(row);
                                                             });
        }
    }
    // This list includes the own player and keeps the lobby's order; results are filled in but not
    // ranked.
    if (resultContainer && resultItemTemplate) {
        for (const auto& member : LobbyManager::lobby->Players) {
            if (!member) continue;
            HelperUI::AddContent<Leaderboard::MpResultLeaderboardPresenter>(
                resultContainer.get(), resultItemTemplate.get(),
                [this, &member](Leaderboard::MpResultLeaderboardPresenter* row) {
                    row->RefreshAndWaitForReplay(member);
                    resultSlots.emplace_back(row);
                });
        }
    }
    // The highlight rides with the own row, behind its texts.
    if (gradientAnimator && mySlot) {
        engine::Transform* highlight = gradientAnimator->transform();
        highlight->SetParent(mySlot->transform(), false);
        highlight->SetAsFirstSibling();
    }
}

void MpLeaderboardManager::Update() {
    if (!gameLobby || !gameLobby->isGameStarted || !LobbyManager::lobby || !mySlot) return;
    // The frame that uses up the timer still returns, and the next one reports: 0.01 less a frame
    // of 0.016 gives -0.006, and the overshoot is not carried over. The timer starts at 0, so the
    // first report goes out without a wait.
    if (scoreUpdateTimer > 0) {
        scoreUpdateTimer -= engine::Time::deltaTime();
        return;
    }
    scoreUpdateTimer = kScoreUpdateSeconds;
    // Without a scoring manager zeros are reported. The multiplier is cut to a whole number, so
    // 3.9 is sent as 3.
    float score = sm ? Finite(sm->Replay.Score) : 0.0f;
    int combo = sm ? static_cast<int>(std::floor(Finite(sm->comboMultiplier))) : 0;
    std::string nick = mySlot->nick();
    // The own row is updated directly, without waiting for the server to send the score back.
    OnScoreUpdate(nick, score, combo);
    SA::Multiplayer::ScoreUpdate(LobbyManager::lobby->Id, nick, score, combo);
}

// The first match wins, so nicks have to be unique within the lobby for events to reach the right
// row.
MpLeaderboardItemPresenter* MpLeaderboardManager::SlotOf(const std::string& nick) const {
    for (const auto& slot : slots)
        if (slot && slot->nick() == nick) return slot.get();
    return nullptr;
}

Leaderboard::MpResultLeaderboardPresenter* MpLeaderboardManager::ResultSlotOf(const std::string& nick) const {
    for (const auto& slot : resultSlots)
        if (slot && slot->nick() == nick) return slot.get();
    return nullptr;
}

// Sorts a separate list and leaves slots in creation order. The stable sort keeps ties from
// swapping between updates: own 50, A 70, B 50 gives A, own, B.
std::vector<MpLeaderboardItemPresenter*> MpLeaderboardManager::Ranking() const {
    std::vector<MpLeaderboardItemPresenter*> rows;
    for (const auto& slot : slots)
        if (slot) rows.push_back(slot.get());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto* a, const auto* b) { return a->currentScore > b->currentScore; });
    return rows;
}

void MpLeaderboardManager::OnScoreUpdate(const std::string& nick, float score, int combo) {
    MpLeaderboardItemPresenter* row = SlotOf(nick);
    if (!row) {
        engine::Log::Info(kTag, "A score for " + nick + ", who has no row on the board, is left out");
        return;
    }
    // The score has to be stored before the rerank, which sorts by it.
    row->UpdateScore(score, combo);
    Rerank();
}

void MpLeaderboardManager::Rerank() {
    // Read before the loop, which overwrites the places.
    int before = mySlot ? mySlot->currentPlace : -1;
    std::vector<MpLeaderboardItemPresenter*> rows = Ranking();
    for (std::size_t place = 0; place < rows.size(); ++place) {
        // Moving each row to the end in ranked order leaves the children in that order, the top
        // row first.
        rows[place]->transform()->SetAsLastSibling();
        rows[place]->UpdatePlace(static_cast<int>(place));
    }
    if (!mySlot || mySlot->currentPlace == before) return;
    int now = mySlot->currentPlace;
    // A smaller place is higher: 3 to 1 plays "Up", 1 to 3 "Down", and 1 to 0 "Top". An unchanged
    // place has returned above, so a score update alone does not restart the animation.
    const char* state = now == 0 ? "Top" : (before < now ? "Down" : "Up");
    if (gradientAnimator) {
        engine::Transform* highlight = gradientAnimator->transform();
        if (highlight->parent() != mySlot->transform()) highlight->SetParent(mySlot->transform(), false);
        highlight->SetAsFirstSibling();
        gradientAnimator->Play(state);
    }
    if (mySlot->animator) mySlot->animator->Play(state);
}

void MpLeaderboardManager::RemotePlayerAliveChanged(const std::string& nick, bool isAlive) {
    if (MpLeaderboardItemPresenter* row = SlotOf(nick))
        row->UpdateAlive(isAlive);
    else
        engine::Log::Info(kTag, "The life of " + nick + ", who has no row on the board, is left out");
}

void MpLeaderboardManager::RemotePlayerLeft(const std::string& nick) {
    if (MpLeaderboardItemPresenter* row = SlotOf(nick))
        row->OnLeft();
    else
        engine::Log::Info(kTag, "The leave of " + nick + ", who has no row on the board, is left out");
}

void MpLeaderboardManager::RemotePlayerFinished(const std::string& nick, ReplayPtr replay) {
    Leaderboard::MpResultLeaderboardPresenter* row = ResultSlotOf(nick);
    // A result without its play is not passed on, so the row goes on reading "Playing".
    if (!row || !replay) {
        engine::Log::Info(
            kTag, "The result of " + nick + (row ? " came without its play" : ", who has no row,") + " is left out");
        return;
    }
    row->RefreshReplay(std::move(replay));
}

}  // namespace InGame::Multiplayer::Game
