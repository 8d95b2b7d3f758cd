// The lobby records: the merge of a fresh copy from the server into the held lobby, and the
// password test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/records/LobbyRecords.h"

namespace {

using InGame::Multiplayer::LobbyPlayer;
using InGame::Multiplayer::Lobby::Lobby;
using ReadyState = LobbyPlayer::ReadyState;
using InGame::Game::Scoring::Mods::ModEnum;

// Builds a separate object at each call, so the tests can tell a kept member from an equal one by
// its pointer. The defaults are a member who is no host, is not ready and has no modifiers.
std::shared_ptr<LobbyPlayer> Member(const std::string& nick, int slot, bool host = false,
                                    ReadyState state = ReadyState::NotReady, ModEnum mods = ModEnum::None) {
    auto p = std::make_shared<LobbyPlayer>();
    p->Player.Nick = nick;
    p->SlotIndex = slot;
    p->IsHost = host;
    p->State = state;
    p->Mods = mods;
    return p;
}

std::vector<std::string> Nicks(const Lobby& lobby) {
    std::vector<std::string> nicks;
    for (const auto& p : lobby.Players) nicks.push_back(p->Player.Nick);
    return nicks;
}

// Runs each case through one merge and checks three things: the order of the nicks, which objects
// survived, and that every member carries the server's values.
TEST(LobbyMergeTest, MembersAreKeptAppendedAndRemovedByNick) {
    struct Case {
        const char* what;
        std::vector<std::string> held;
        std::vector<std::string> fresh;
        std::vector<std::string> merged;
        std::vector<std::string> keptObjects;  // held members whose very object stays
    };
    // Held members keep their order and new ones follow in the server's order: Cy, Ann, Bo merged
    // into Ann, Bo gives Ann, Bo, Cy. Case counts in a nick, so ann replaces Ann as a different
    // member and nothing of Ann is kept.
    const Case cases[] = {
        {"the same members", {"Ann", "Bo"}, {"Ann", "Bo"}, {"Ann", "Bo"}, {"Ann", "Bo"}},
        {"the server's order does not reorder the held list",
         {"Ann", "Bo"},
         {"Bo", "Ann"},
         {"Ann", "Bo"},
         {"Ann", "Bo"}},
        {"a new member goes to the end", {"Ann", "Bo"}, {"Cy", "Ann", "Bo"}, {"Ann", "Bo", "Cy"}, {"Ann", "Bo"}},
        {"a missing member is removed", {"Ann", "Bo", "Cy"}, {"Ann", "Cy"}, {"Ann", "Cy"}, {"Ann", "Cy"}},
        {"nicks match exactly", {"Ann"}, {"ann"}, {"ann"}, {}},
        {"everyone new", {"Ann"}, {"Bo", "Cy"}, {"Bo", "Cy"}, {}},
        {"nobody left", {"Ann", "Bo"}, {}, {}, {}},
        {"a first fill", {}, {"Ann", "Bo"}, {"Ann", "Bo"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lobby held;
        // A second set of owners for the held members. It keeps removed ones alive after the
        // merge, so their addresses cannot be reused by new objects and the pointer comparisons
        // stay meaningful.
        std::vector<std::shared_ptr<LobbyPlayer>> before;
        for (std::size_t i = 0; i < c.held.size(); ++i) before.push_back(Member(c.held[i], int(i)));
        held.Players = before;
        Lobby fresh;
        std::vector<std::shared_ptr<LobbyPlayer>> sent;
        // The sent values differ from the held ones in slot, state and modifiers, so a field the
        // merge forgot would show. Held slots count up from 0 and these down from 9: the first two
        // are 0 and 1 against 9 and 8.
        for (std::size_t i = 0; i < c.fresh.size(); ++i)
            sent.push_back(Member(c.fresh[i], int(9 - i), i == 0, ReadyState::Ready, ModEnum::Hard));
        fresh.Players = sent;

        held.UpdateValues(fresh);
        EXPECT_EQ(Nicks(held), c.merged);
        for (const auto& nick : c.keptObjects) {
            // The iterator is used without a check for the end, so a nick in keptObjects must also
            // stand in the case's held list.
            auto it = std::find_if(before.begin(), before.end(), [&](auto& p) { return p->Player.Nick == nick; });
            EXPECT_EQ(held.FindPlayer(nick), *it) << nick << " should be the held object";
        }
        // Every member, kept or new, carries what the server sent.
        for (std::size_t i = 0; i < c.fresh.size(); ++i) {
            auto member = held.FindPlayer(c.fresh[i]);
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(member->SlotIndex, int(9 - i));
            EXPECT_EQ(member->IsHost, i == 0);
            EXPECT_EQ(member->State, ReadyState::Ready);
            EXPECT_EQ(member->Mods, ModEnum::Hard);
        }
        // A new member is the server's own object.
        for (const auto& member : held.Players) {
            // A member who was not held before must be found among the sent pointers, which rules
            // out a copy made by the merge.
            if (std::find(before.begin(), before.end(), member) == before.end()) {
                EXPECT_NE(std::find(sent.begin(), sent.end(), member), sent.end());
            }
        }
    }
}

TEST(LobbyMergeTest, TheLobbysValuesComeFromTheServerButThePasswordStays) {
    Lobby held;
    held.Name = "Old";
    held.Id = 3;
    held.Password = "mine";
    // The fresh lobby leaves this flag at its default, so the merge has to turn it off and not
    // just on.
    held.IsHostChangingMap = true;
    Lobby fresh;
    fresh.Name = "New";
    fresh.Id = 4;
    fresh.Password = "theirs";
    fresh.SelectedMap = std::make_shared<InGame::Models::BasicMapData>();
    fresh.SelectedMap->Author = "Kai";
    fresh.SelectedDifficulty = ProjectManagement::DifficultyInfo{"Hard", 7};
    fresh.IsPlaying = true;

    held.UpdateValues(fresh);
    EXPECT_EQ(held.Name, "New");
    EXPECT_EQ(held.Id, 4);
    EXPECT_EQ(held.Password, "mine");
    // Compares pointers: after the merge both lobbies share one map object.
    EXPECT_EQ(held.SelectedMap, fresh.SelectedMap);
    EXPECT_EQ(held.SelectedDifficulty->name, "Hard");
    EXPECT_FALSE(held.IsHostChangingMap);
    EXPECT_TRUE(held.IsPlaying);

    // Looks at the case where the fresh lobby has no password to offer, which must not clear the
    // one held.
    fresh.Password.clear();
    held.UpdateValues(fresh);
    EXPECT_EQ(held.Password, "mine") << "not even an empty one replaces it";
}

TEST(LobbyMergeTest, OnlyAPasswordWithSomethingBesidesWhiteSpaceCounts) {
    struct Case {
        const char* password;
        bool has;
    };
    // The bytes are UTF-8, so white space has to be recognised as whole characters. The literal
    // with the digit is split because a hex escape takes in all hex digits after it, and the 7
    // would become part of it. The euro sign begins with the byte E2, as several Unicode spaces
    // do, so the first byte alone decides nothing.
    const Case cases[] = {
        {"", false},
        {" ", false},
        {" \t\r\n", false},
        {"\xC2\xA0", false},       // no-break space
        {"\xE3\x80\x80 ", false},  // ideographic space
        {" x ", true},
        {"\xC2\xA0"
         "7\xC2\xA0",
         true},                  // a digit between no-break spaces
        {"\xE2\x82\xAC", true},  // a euro sign
    };
    for (const Case& c : cases) {
        Lobby lobby;
        lobby.Password = c.password;
        EXPECT_EQ(lobby.HasPassword(), c.has) << '"' << c.password << '"';
        // The flag written for others must follow the same rule as HasPassword, so both are
        // checked with the same password.
        EXPECT_EQ(lobby.ToJson()["hasPassword"], c.has);
    }
}

}  // namespace
