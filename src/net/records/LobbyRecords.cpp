/*
 * Merges fresh lobby state into the held objects, so pointers to members that stay keep working; a
 * lookup by nick decides who is updated, added or removed.
 */
#include "net/records/LobbyRecords.h"

#include <algorithm>

#include "platform/text/Trim.h"

namespace InGame::Multiplayer {

void LobbyPlayer::UpdateValues(const LobbyPlayer& player) {
    SlotIndex = player.SlotIndex;
    IsHost = player.IsHost;
    State = player.State;
    Mods = player.Mods;
}

}  // namespace InGame::Multiplayer

namespace InGame::Multiplayer::Lobby {

bool Lobby::HasPassword() const { return !platform::text::TrimWhiteSpace(Password).empty(); }

std::shared_ptr<LobbyPlayer> Lobby::FindPlayer(const std::string& nick) const {
    for (const auto& player : Players)
        if (player && player->Player.Nick == nick) return player;
    return nullptr;
}

void Lobby::UpdateValues(const Lobby& lobby) {
    Name = lobby.Name;
    Id = lobby.Id;
    SelectedMap = lobby.SelectedMap;
    SelectedDifficulty = lobby.SelectedDifficulty;
    IsHostChangingMap = lobby.IsHostChangingMap;
    IsPlaying = lobby.IsPlaying;
    // A new member's object is shared with the fresh lobby, not copied. With A and B held and B
    // and C arriving, B is updated in place and C appended.
    for (const auto& fresh : lobby.Players) {
        if (!fresh) continue;
        if (auto held = FindPlayer(fresh->Player.Nick))
            held->UpdateValues(*fresh);
        else
            Players.push_back(fresh);
    }
    // In that example A, absent from the fresh list, now goes, as do null entries, leaving B and
    // C.
    std::erase_if(Players, [&lobby](const std::shared_ptr<LobbyPlayer>& held) {
        return !held || !lobby.FindPlayer(held->Player.Nick);
    });
}

}  // namespace InGame::Multiplayer::Lobby
