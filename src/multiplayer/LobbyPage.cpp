/*
 * Draws the lobby's member slots, the start button's states and the panel of actions on one
 * member. A slot keeps a shared pointer to its member, so download events write the state into
 * that record and then redraw from it. Clicking a slot's more button opens the single registered
 * LobbyActionsLocker, which fetches the member's account; its actions do nothing until that answer
 * is in. Pictures and accounts arrive later, so each answer is matched against the nick shown at
 * that moment and dropped if it differs.
 */
#include "multiplayer/LobbyPage.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "gameplay/ModsBar.h"
#include "kit/HelperUI.h"
#include "multiplayer/LobbyManager.h"
#include "multiplayer/LobbyUIManager.h"
#include "net/Payload.h"
#include "net/ServerActions.h"
#include "net/WebAPI.h"

namespace InGame::Multiplayer::Lobby::UI {

using engine::Localization;
using GameNet::Payload;
using ReadyState = LobbyPlayer::ReadyState;
using SA = GameNet::NetCore::ServerActions;

namespace {

engine::Ref<LobbyActionsLocker>& Panel() {
    static engine::Ref<LobbyActionsLocker> panel;
    return panel;
}

// Empty when nobody is logged in.
std::string OwnNick() { return Payload::Account ? Payload::Account->Nick : std::string(); }

void Show(const engine::Ref<engine::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

// --- a slot

void LobbySlotPresenter::Awake() {
    if (moreButton)
        moreButton->onClick.AddListener([self = engine::Ref<LobbySlotPresenter>(this)] {
            if (self) self->OnMoreButtonClick();
        });
}

// Fills the slot from the member record, or empties it for null. It can run again at any time for
// the same member, as it rebuilds the pills and asks for the picture anew.
void LobbySlotPresenter::Refresh(std::shared_ptr<LobbyPlayer> shown) {
    player = std::move(shown);
    if (!player) {
        Clear();
        return;
    }
    Show(textsParent, true);
    if (backgroundImage) backgroundImage->color = filledSlotColor;
    // The icon's parent is switched, not the icon, so whatever surrounds the icon disappears with
    // it.
    if (hostIcon && hostIcon->transform()->parent())
        hostIcon->transform()->parent()->gameObject()->SetActive(player->IsHost);
    const std::string nick = player->Player.Nick;
    if (avatarImage) {
        // Cleared before the request, so the previous member's picture does not stand beside the
        // new nick while the answer is on its way or if none comes.
        avatarImage->texture = nullptr;
        Web::WebAPI::GetAvatar(
            nick, [self = engine::Ref<LobbySlotPresenter>(this), nick](std::shared_ptr<engine::Texture> texture) {
                // The slot may show someone else by the time the picture comes.
                if (self && self->avatarImage && self->player && self->player->Player.Nick == nick && texture)
                    self->avatarImage->texture = std::move(texture);
            });
    }
    if (nickText) {
        std::string text = nick;
        if (player->State == ReadyState::Playing) text += " (" + Localization::Get("playing") + ")";
        nickText->SetText(text);
    }
    // A refresh in the middle of a download keeps showing how far it has come.
    bool downloading = player->State == ReadyState::Downloading && progressNick_ == nick;
    // The nick has to match too: a bar left from the slot's former member must not appear for a
    // new one who happens to be downloading.
    if (progressBar) progressBar->gameObject()->SetActive(downloading);
    RefreshIndicator();
    RefreshMods();
}

void LobbySlotPresenter::Clear() {
    player = nullptr;
    Show(textsParent, false);
    if (backgroundImage) backgroundImage->color = emptySlotColor;
}

void LobbySlotPresenter::RefreshIndicator() {
    if (!player) return;
    // The defaults are those of NotReady. Playing replaces just the text and keeps the not-ready
    // colour.
    engine::Color color = notReadyColor;
    const char* key = "Lobby.State.NotReady";
    switch (player->State) {
        case ReadyState::Downloading:
            color = downloadingColor, key = "Lobby.State.Downloading";
            break;
        case ReadyState::Ready:
            color = readyColor, key = "Lobby.State.Ready";
            break;
        case ReadyState::Playing:
            key = "Lobby.State.Playing";
            break;
        case ReadyState::NotReady:
            break;
    }
    if (readyIndicatorImage) readyIndicatorImage->color = color;
    if (stateText) {
        stateText->SetText(Localization::Get(key));
        stateText->color = color;
    }
}

void LobbySlotPresenter::RefreshMods() {
    if (!modParent || !modItemTemplate) return;
    // Cleared before the member check, so a slot without a member loses its old pills as well.
    InGame::Helpers::HelperUI::ClearContentAll(modParent.get());
    if (!player) return;
    const SODB& catalogue = sodb ? *sodb : SODB::Instance();
    auto flags = static_cast<int64_t>(player->Mods);
    for (const auto& mod : catalogue.mods) {
        auto bits = static_cast<int64_t>(mod.modEnum);
        // All bits of a modifier must be set: with flags 5, a modifier of 4 gets a pill, one of 6
        // does not, since 5 & 6 is 4.
        if ((flags & bits) != bits) continue;
        InGame::Helpers::HelperUI::AddContent<InGame::Game::Mods::ModsBarItem>(
            modParent.get(), modItemTemplate.get(),
            [&mod](InGame::Game::Mods::ModsBarItem* pill) { pill->Refresh(mod); });
    }
}

void LobbySlotPresenter::OnStartDownloading() {
    // Remembers whose progress the bar shows, which lets a later Refresh keep it visible for this
    // member.
    if (player) progressNick_ = player->Player.Nick;
    if (progressBar) {
        progressBar->gameObject()->SetActive(true);
        progressBar->SetValue(0);
    }
    if (progressText) progressText->SetText("0%");
    // Written before the indicator is redrawn, because RefreshIndicator takes text and colour from
    // the member's state.
    if (player) player->State = ReadyState::Downloading;
    RefreshIndicator();
}

void LobbySlotPresenter::OnDownloadProgress(int percent) {
    // Set here too, so progress is kept through a refresh even if the start event never reached
    // this slot. The member's state is left as it is.
    if (player) progressNick_ = player->Player.Nick;
    if (progressBar) {
        progressBar->gameObject()->SetActive(true);
        // The float divisor keeps the fraction: 37 becomes 0.37, where whole-number division would
        // give 0 up to 99.
        progressBar->SetValue(std::clamp(percent, 0, 100) / 100.0f);
    }
    if (progressText) progressText->SetText(std::to_string(percent) + "%");
}

void LobbySlotPresenter::OnDownloadComplete() {
    if (progressBar) progressBar->gameObject()->SetActive(false);
    // Having the map does not make a member ready; that remains a separate step.
    if (player) player->State = ReadyState::NotReady;
    RefreshIndicator();
}

// The own host flag is read at the click, so a change of host since the last refresh already
// counts.
void LobbySlotPresenter::OnMoreButtonClick() {
    if (!player) return;
    if (LobbyActionsLocker* panel = LobbyActionsLocker::instance())
        panel->Show(player->Player, LobbyManager::lobbyPlayer && LobbyManager::lobbyPlayer->IsHost);
}

// --- the start button

void StartLobbyGameButtonPresenter::Show(const char* main, const std::string& sub, bool interactable) {
    if (mainText) mainText->SetText(Localization::Get(main));
    if (subText) subText->SetText(sub);
    if (btn) btn->SetInteractable(interactable);
}

void StartLobbyGameButtonPresenter::RefreshAsPlaying() { Show("Start", Localization::Get("GameIsNotFinished"), false); }

void StartLobbyGameButtonPresenter::RefreshAsMapNotSet() { Show("Start", Localization::Get("NoMapSetYet"), false); }

void StartLobbyGameButtonPresenter::RefreshAsStart() { Show("Start", Localization::Get("AllPlayersReady"), true); }

// The button stays usable: members who are not ready are counted in the sub text but do not block
// the start.
void StartLobbyGameButtonPresenter::RefreshAsForce(int notReadyPlayersCount) {
    Show("ForceStart", Localization::Format("NotReadyPlayers", notReadyPlayersCount), true);
}

// --- the action panel

LobbyActionsLocker* LobbyActionsLocker::instance() { return Panel().get(); }

void LobbyActionsLocker::Awake() {
    // A second panel removes itself and returns before registering, so the first one stays the one
    // that slots open.
    if (Panel() && Panel().get() != this) {
        engine::Destroy(this);
        return;
    }
    Panel() = this;
}

void LobbyActionsLocker::OnDestroy() {
    // A duplicate being destroyed must not unregister the panel in use.
    if (Panel().get() == this) Panel() = nullptr;
}

// Shows at once what the nick alone can tell, then fills in the rank when the account arrives.
// Calling it again for another member needs no Close first.
void LobbyActionsLocker::Show(const ConnectedPlayer& player, bool amIHost) {
    const std::string nick = player.Nick;
    shownNick_ = nick;
    // The former member's account goes right away; otherwise a quick click on kick would hit the
    // player shown before.
    account = nullptr;
    // Qualified because this class has a Show of its own, which hides the helper of the same name.
    UI::Show(locker, true);
    if (nickText) nickText->SetText(nick);
    if (rankText) rankText->SetText("");
    UI::Show(profileBtn, true);

    bool own = nick == OwnNick();
    bool friendAlready = false;
    if (Payload::Account)
        for (const auto& f : Payload::Account->Friends) friendAlready = friendAlready || f.Nick == nick;
    UI::Show(friendInviteBtn, !own && !friendAlready);
    // SendFriendInvite disables this button, and the panel is reused, so it is enabled again for
    // the next member.
    if (friendInviteBtn)
        if (auto* b = friendInviteBtn->GetComponent<engine::ui::Button>()) b->SetInteractable(true);
    // Host actions need the host's rights and another member as their target; the own entry never
    // offers them.
    UI::Show(hostRightsBtn, amIHost && !own);
    UI::Show(kickBtn, amIHost && !own);
    if (hostRightsBtn)
        if (auto* b = hostRightsBtn->GetComponent<engine::ui::Button>()) b->SetInteractable(true);

    engine::Ref<LobbyActionsLocker> self(this);
    if (avatarImage) {
        avatarImage->texture = nullptr;
        Web::WebAPI::GetAvatar(nick, [self, nick](std::shared_ptr<engine::Texture> texture) {
            if (self && self->shownNick_ == nick && self->avatarImage && texture)
                self->avatarImage->texture = std::move(texture);
        });
    }
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine and survive the wait, while captures would vanish with the temporary lambda.
    [](engine::Ref<LobbyActionsLocker> self, std::string nick) -> engine::Task<void> {
        auto found = co_await SA::Account::GetAccountByNick(nick);
        // An answer for a player the panel no longer shows is dropped.
        if (!self || self->shownNick_ != nick || !found) co_return;
        self->account = found;
        if (self->rankText) self->rankText->SetText("#" + std::to_string(found->PlaceInRanking));
    }(self, nick);
}

void LobbyActionsLocker::ShowProfile() {
    // Covers a click made before the account has arrived, or after a lookup that found none.
    if (!account) return;
    if (LobbyUIManager* controller = LobbyUIManager::instance())
        if (controller->menu.showProfile) controller->menu.showProfile(account);
    // Comes last because Close empties the account that is handed to the profile page.
    Close();
}

void LobbyActionsLocker::SendFriendInvite() {
    if (!account || !Payload::Account) return;
    SA::Friends::InviteFriend(account->Nick, Payload::Account->Nick);
    if (friendInviteBtn)
        if (auto* b = friendInviteBtn->GetComponent<engine::ui::Button>()) b->SetInteractable(false);
    Close();
}

// Uses the fetched account's nick, as Kick does, so neither can be sent before the lookup has
// succeeded.
void LobbyActionsLocker::GiveHostRights() {
    if (!account) return;
    LobbyManager::GiveHostRights(account->Nick);
    Close();
}

void LobbyActionsLocker::Kick() {
    if (!account) return;
    LobbyManager::Kick(account->Nick);
    Close();
}

void LobbyActionsLocker::Close() {
    account = nullptr;
    // With the nick emptied, answers still under way no longer match and cannot fill a closed
    // panel.
    shownNick_.clear();
    UI::Show(locker, false);
}

}  // namespace InGame::Multiplayer::Lobby::UI
