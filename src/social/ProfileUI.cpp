/*
 * Fills and runs a player's profile page, including the list of best replays with one row per
 * play. ShowAccount is the centre: it stores the account in data, puts default pictures up, starts
 * the avatar and background requests, writes the statistics and asks the server for replays.
 * Answers come back later through the OnGet methods. Which buttons appear depends on comparing
 * nicks with Payload::Account, the account of the local player. Open resets the page to view mode,
 * and ShowButtons must run after it to correct the buttons for the account shown.
 */
#include "social/ProfileUI.h"

#include <algorithm>

#include "engine/core/Localization.h"
#include "engine/core/Log.h"
#include "engine/ui/ThemedControls.h"
#include "kit/HelperUI.h"
#include "maps/ProjectManager.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/Subscriptions.h"
#include "net/WebAPI.h"
#include "social/AccountUI.h"
#include "social/FriendsUI.h"
#include "social/ProfileEditUI.h"
#include "social/SocialTexts.h"

namespace Profile {

using engine::Localization;
using GameNet::NetCore;
using GameNet::Payload;
using SA = GameNet::NetCore::ServerActions;
using InGame::Helpers::HelperUI;
namespace texts = social::texts;

namespace {

constexpr int kBestReplays = 5;
// The developer's account wears a badge of its own.
constexpr const char* kDeveloperNick = "OSTELIN";

// A missing widget is skipped, so a page layout may leave some of them out. This template takes
// components and switches their game object; the overload below wins for a Ref to a game object
// itself.
template <class T>
void SetShown(const engine::Ref<T>& c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}
void SetShown(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

void Put(const engine::Ref<engine::ui::Text>& text, const std::string& value) {
    if (text) text->SetText(value);
}

// Null stands for "no picture": empty bytes give it without trying to decode, and callers then
// fall back to their default texture.
std::shared_ptr<engine::Texture> Picture(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    return ProjectManagement::ProjectManager::LoadTexture(std::span(bytes.data(), bytes.size()));
}

engine::Color GradeColor(Ranking::Grade grade) {
    using engine::ui::theme::Hex;
    switch (grade) {
        case Ranking::Grade::SS:
            return Hex(0xFFD84D);
        case Ranking::Grade::S:
            return Hex(0xFFB13D);
        case Ranking::Grade::A:
            return Hex(0x41E08A);
        case Ranking::Grade::B:
            return Hex(0x3DA5FF);
        case Ranking::Grade::C:
            return Hex(0xA46BFF);
        // Grades without a case of their own share this colour, so a new grade needs a case to
        // stand apart.
        default:
            return Hex(0xFF4D5E);
    }
}

}  // namespace

// Map and its Group may each be null. Their texts then stay empty, so a play without a map shows
// "-" and "by ".
void ReplayItemUI::Refresh(const ReplayData& play) {
    data = play;
    std::string author, name, mapper;
    if (play.Map) {
        mapper = play.Map->Nick;
        if (play.Map->Group) {
            author = play.Map->Group->Author;
            name = play.Map->Group->Name;
        }
    }
    Put(mapText, author + "-" + name);
    // Nick and difficulty come from players: each has a text of its own, shown as typed.
    Put(nickText, "by " + mapper);
    Put(difficultyText, play.DifficultyName);
    Put(scoreText, texts::Number(play.Score));
    Put(missedText, std::to_string(play.Missed));
    Put(rpText, texts::Floored(play.RP, 1));
    Put(accuracyText, texts::Percent(play.Accuracy()));
    // The letter drawn is the enumerator's own name, so renaming a Grade member changes what
    // players read. A value that matches no member, or the one named Unknown, is shown as "?".
    auto names = EnumMembers(Ranking::Grade{});
    std::string grade = "?";
    for (const auto& m : names)
        if (m.value == play.Grade) grade = std::string(m.name);
    Put(gradeText, grade == "Unknown" ? "?" : grade);
    if (gradeBadge) gradeBadge->color = GradeColor(play.Grade);
    if (gradeText) gradeText->color = engine::ui::controls::InkOn(GradeColor(play.Grade));
}

// With nobody signed in this does nothing, and the page stays as it was.
void ProfileUI::ShowOwnAccount() {
    if (Payload::Account) ShowAccount(Payload::Account);
}

void ProfileUI::ShowAccount(std::shared_ptr<AccountData> account) {
    if (!account) {
        engine::Log::Warning("social", "The profile page was asked to show no account");
        return;
    }
    SetShown(page, true);
    Open();
    // data and the default pictures must be set before the requests below. The callbacks compare
    // against data, and defaults applied later could cover a picture that had already arrived.
    data = account;
    if (auto* avatar = avatarImage.get()) {
        avatar->SetNick(account->Nick);
        avatar->Show(defaultAvatar);
    }
    ShowBackgroundPicture(defaultBackground);

    // A picture that arrives after the page has moved on to another player is not theirs.
    engine::Ref<ProfileUI> self(this);
    std::string nick = account->Nick;
    // Returns the page only if it still exists and still shows this nick, otherwise null. The nick
    // is captured by value, so the check does not depend on the account object. Reopening the same
    // player accepts an answer to the earlier request, since the nick matches.
    auto stillShown = [self, nick]() -> ProfileUI* {
        ProfileUI* p = self.get();
        return p && p->data && p->data->Nick == nick ? p : nullptr;
    };
    Web::WebAPI::GetAvatar(
        nick,
        [stillShown](const Web::WebAPI::Bytes& bytes) {
            if (auto* p = stillShown()) p->OnGetAvatar(bytes);
        },
        false);
    Web::WebAPI::GetBackground(
        nick,
        [stillShown](const Web::WebAPI::Bytes& bytes) {
            if (auto* p = stillShown()) p->OnGetBackground(bytes);
        },
        false);

    if (anim) anim->Play("Show");
    Put(nickText, account->Nick);
    SetShown(devIcon, account->Nick == kDeveloperNick);

    // The player's own account counts as online whatever its last active time says.
    bool online = ShowsOwnAccount() || account->IsOnline();
    SetShown(onlineCircle, online);
    if (onlineText) {
        onlineText->SetText(online ? Localization::Get("Online")
                                   : Localization::Get("WasOnline", {GetDateTimeString(account->LastActiveTimeUtc())}));
        onlineText->color = online ? engine::ui::theme::kSuccess : engine::ui::theme::kTextMuted;
    }
    // Open has just shown the edit button for everyone; this call hides it again on other players'
    // pages.
    ShowButtons(true, *account);

    // Zero or less means no place: 12 reads "#12", 0 reads "-".
    Put(placeText, account->PlaceInRanking <= 0 ? "-" : "#" + std::to_string(account->PlaceInRanking));
    Put(inGameText, GetTimeString(account->InGameTimeTicks));
    Put(RPText, std::to_string(account->RP));
    float accuracy = account->Accuracy();
    // An accuracy of exactly -1 marks an account that has none to show.
    Put(accuracyText, accuracy == -1 ? "-" : texts::Percent(accuracy) + "%");
    Put(scoreText, std::to_string(account->AllScore));
    Put(hitText, std::to_string(account->Hits));
    Put(GradeTextSS, std::to_string(account->SS));
    Put(GradeTextS, std::to_string(account->S));
    Put(GradeTextA, std::to_string(account->A));
    Put(publishedMapsText, std::to_string(account->MapsPublished));
    Put(publishedPlayText, std::to_string(account->PublishedMapsPlayed));
    Put(publishedLikesText, std::to_string(account->PublishedMapsLiked));

    // The previous player's rows go now, so they are not seen under the new nick while the answer
    // is on its way.
    if (bestReplaysContent) HelperUI::ClearContent(bestReplaysContent.get());
    RequestBestReplays(account->Nick);
}

// Subscribes once per registry, then sends the request. Remembering the registry keeps repeated
// visits from adding handlers, which would fill the list several times per answer. When the
// registry has been replaced, the remembered one no longer matches and the page subscribes to the
// new one. Subscribing comes first so that the answer finds a handler.
void ProfileUI::RequestBestReplays(const std::string& nick) {
    auto registry = NetCore::Subs();
    if (registry && bestReplaysRegistry_.lock() != registry) {
        bestReplaysRegistry_ = registry;
        registry->Accounts_OnGetBestReplays.Subscribe(
            this, [this](std::vector<ReplayData> plays) { OnGetBestReplays(plays); });
    }
    SA::Account::GetBestReplays(nick, kBestReplays);
}

void ProfileUI::OnGetBestReplays(const std::vector<ReplayData>& plays) {
    SetShown(noBestResultsText, plays.empty());
    if (!bestReplaysContent) return;
    HelperUI::FillContent<ReplayItemUI, ReplayData>(
        bestReplaysContent.get(), plays, [](ReplayItemUI* row, const ReplayData& play) { row->Refresh(play); });
}

void ProfileUI::OnGetAvatar(const std::vector<uint8_t>& bytes) {
    auto texture = Picture(bytes);
    // A player without a picture keeps the initial.
    if (avatarImage) avatarImage->Show(texture ? texture : defaultAvatar);
}

void ProfileUI::OnGetBackground(const std::vector<uint8_t>& bytes) {
    auto texture = Picture(bytes);
    ShowBackgroundPicture(texture ? texture : defaultBackground);
}

void ProfileUI::ShowAvatarPicture(const std::shared_ptr<engine::Texture>& texture) {
    if (avatarImage) avatarImage->Show(texture);
}

void ProfileUI::ShowBackgroundPicture(const std::shared_ptr<engine::Texture>& texture) {
    backgroundTexture_ = texture;
    if (backgroundImage) {
        backgroundImage->texture = texture;
        // Without a texture the image is made fully transparent, as it would otherwise draw as a
        // plain white block.
        backgroundImage->color = texture ? engine::Color::white() : engine::Color(1, 1, 1, 0);
    }
    // No real width equals -1, so if the fit below gives up because the header has no width yet,
    // LateUpdate keeps trying until it succeeds.
    fittedWidth_ = -1;
    FitBackground();
}

// Scales the picture to cover the header without distorting it. With a header of 1000 by 300, a
// 2000 by 500 picture would be 250 high at full width, so it is raised to 300 and becomes 1200
// wide. A 1000 by 600 picture keeps width 1000 and height 600.
void ProfileUI::FitBackground() {
    auto* image = backgroundImage.get();
    auto* head = header.get();
    if (!image || !head || !backgroundTexture_) return;
    float width = head->width();
    // Leaves fittedWidth_ untouched, so the fit is still pending.
    if (width <= 0) return;
    fittedWidth_ = width;
    float height = width / static_cast<float>(backgroundTexture_->width()) * backgroundTexture_->height();
    // Never shorter than the header: a wide picture is cut at its sides instead.
    float shown = std::max(height, head->height());
    float shownWidth = shown == height ? width : shown / backgroundTexture_->height() * backgroundTexture_->width();
    auto* r = image->rectTransform();
    r->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    r->SetPivot({0.5f, 0.5f});
    r->SetSizeDelta({shownWidth, shown});
    r->SetAnchoredPosition({0, 0});
}

void ProfileUI::LateUpdate() {
    // Refits when the header's width changes, for instance after the window is resized.
    if (header && backgroundTexture_ && header->width() != fittedWidth_) FitBackground();
}

// Compares nicks, not pointers, because data may be a separate copy of the local player's account.
bool ProfileUI::ShowsOwnAccount() const { return Payload::Account && data && Payload::Account->Nick == data->Nick; }

void ProfileUI::Update() {
    // Reads the time from Payload::Account, not from data, so the counter follows the live
    // account.
    if (ShowsOwnAccount()) Put(inGameText, GetTimeString(Payload::Account->InGameTimeTicks));
}

void ProfileUI::OnEditBtnClick() {
    if (!Payload::Account) return;
    if (auto* editor = editui.get()) editor->Open();
    ShowButtons(false, *Payload::Account);
}

void ProfileUI::OnEndEditBtnClick() {
    // Open has to come first: it hides the end-edit button, which the view branch of ShowButtons
    // leaves alone.
    Open();
    if (Payload::Account) ShowButtons(true, *Payload::Account);
}

void ProfileUI::OnAddFriendBtnClick() {
    if (!data) return;
    if (auto* friends = friendsUI.get()) friends->AddFriend(data->Nick);
    ShowButtons(true, *data);
}

void ProfileUI::OnRemoveFriendBtnClick() {
    if (!data) return;
    if (Payload::Account) {
        auto& friends = Payload::Account->Friends;
        // ShowButtons below decides from this list, so the entry has to be gone by then for the
        // add button to replace the remove button at once.
        friends.erase(
            std::remove_if(friends.begin(), friends.end(), [&](const auto& f) { return f.Nick == data->Nick; }),
            friends.end());
    }
    if (auto* friends = friendsUI.get()) friends->RemoveFriend(data->Nick);
    ShowButtons(true, *data);
}

void ProfileUI::OnLogoutBtnClick() {
    if (auto* account = accountUI.get()) account->LogOut();
    Close();
}

void ProfileUI::Open() {
    SetShown(body, true);
    SetShown(editBody, false);
    SetShown(editBtn, true);
    SetShown(endEditBtn, false);
}

// Hides the page but keeps data, so a picture that arrives after closing is still applied.
void ProfileUI::Close() { SetShown(page, false); }

// Sets the buttons for viewing or editing. When nobody is signed in, own and isFriend are both
// false, so the view branch offers the add button alone.
void ProfileUI::ShowButtons(bool isViewPage, const AccountData& account) {
    bool own = Payload::Account && Payload::Account->Nick == account.Nick;
    bool isFriend = false;
    if (Payload::Account) {
        const auto& friends = Payload::Account->Friends;
        isFriend = std::any_of(friends.begin(), friends.end(), [&](const auto& f) { return f.Nick == account.Nick; });
    }
    if (isViewPage) {
        SetShown(addFriendBtn, !own && !isFriend);
        SetShown(removeFriendBtn, isFriend && !own);
        SetShown(editBtn, own);
        SetShown(logoutBtn, own);
    } else {
        SetShown(endEditBtn, true);
        SetShown(addFriendBtn, false);
        SetShown(editBtn, false);
    }
}

std::string ProfileUI::GetTimeString(int64_t ticks) {
    // Negative tick counts are shown as zero. For example, 93784 seconds split into 1 day, 2
    // hours, 3 minutes and 4 seconds.
    int64_t seconds = std::max<int64_t>(ticks, 0) / GameNet::kTicksPerSecond;
    int64_t days = seconds / 86400, hours = seconds / 3600 % 24, minutes = seconds / 60 % 60, rest = seconds % 60;
    return Localization::FormatText(
        "{0}{1} {2}{3} {4}{5} {6}{7}",
        {std::to_string(days), Localization::Get("d"), std::to_string(hours), Localization::Get("h"),
         std::to_string(minutes), Localization::Get("m"), std::to_string(rest), Localization::Get("s")});
}

// Chooses the wording by local calendar date, not by hours passed: someone seen at 23:50 reads as
// "yesterday" at 00:10, though only 20 minutes went by. Within the same date, 7 minutes gives "07m
// ago" and 125 minutes gives "2h 05m ago", with the words taken from the localization. Older dates
// are written out in full.
std::string ProfileUI::GetDateTimeString(GameNet::UtcTime lastSeen, GameNet::UtcTime now) {
    texts::LocalTime seen = texts::ToLocal(lastSeen), today = texts::ToLocal(now);
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    if (seen.SameDate(today)) {
        // A clock a little ahead of this one's still reads "now".
        int64_t minutes =
            std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::minutes>(now - lastSeen).count());
        std::string ago = Localization::Get("ago");
        if (minutes < 60) return two(minutes) + Localization::Get("m") + " " + ago;
        return std::to_string(minutes / 60) + Localization::Get("h") + " " + two(minutes % 60) +
               Localization::Get("m") + " " + ago;
    }
    if (seen.SameDate(texts::DayBefore(today))) return Localization::Get("yesterday") + " " + texts::LongTime(seen);
    return texts::LongDateTime(seen);
}

std::string ProfileUI::GetDateTimeString(GameNet::UtcTime lastSeen) {
    return GetDateTimeString(lastSeen, GameNet::InstantFromTicks(GameNet::UtcNowTicks()));
}

}  // namespace Profile
