// The game server's lobbies: who may do what, one lobby per player, and hostile arguments.
#include <gtest/gtest.h>

#include "GameFixture.h"

using namespace server_test;

namespace {

class LobbiesTest : public GameTest {
protected:
    // Null when the nick is not in the lobby.
    static Json Member(const Json& lobby, const std::string& nick) {
        for (const auto& p : lobby["players"])
            if (p["player"]["nick"] == nick) return p;
        return Json();
    }
    // Keeps the order of the player list, so comparisons with it check the order of the members
    // too.
    static std::vector<std::string> Nicks(const Json& lobby) {
        std::vector<std::string> nicks;
        for (const auto& p : lobby["players"]) nicks.push_back(p["player"]["nick"]);
        return nicks;
    }
};

// Bo is logged in and a member of the lobby, which leaves the name in the arguments as the only
// thing wrong with the forged calls.
TEST_F(LobbiesTest, EveryCallNamingAPlayerActsOnlyForTheAccountOfItsConnection) {
    auto ann = Player();
    ann->Join("Ann");
    auto bo = Player();
    bo->Join("Bo");
    int32_t id = ann->Result("CreateLobby", {"Ann"})["id"];
    bo->Result("JoinLobby", {id, "Bo"});
    Json map = Json::object({{"author", "Kai"}, {"name", "Tide"}, {"mapperNick", "Mo"}});
    Json hard = Json::object({{"name", "Hard"}, {"stars", 7}});
    // With a map set, Bo's later attempt to start the game cannot be refused for want of one.
    ann->Result("ChangeLobbyMap", {id, map, hard});

    // Bo's connection names Ann in each.
    const std::vector<std::pair<std::string, Json>> forged = {
        {"CreateLobby", {"Ann"}},
        {"JoinLobby", {id, "Ann"}},
        {"LeaveLobby", {id, "Ann"}},
        {"ChangeLobbyMods", {id, "Ann", 4}},
        {"ChangeReadyState", {id, "Ann", 1}},
        {"OnLobbyStartDownloading", {id, "Ann"}},
        {"OnLobbyDownloadProgress", {id, "Ann", 50}},
        {"OnLobbyDownloaded", {id, "Ann"}},
        {"OnLobbyPlayerStartTyping", {id, "Ann"}},
        {"OnLobbyPlayerStopTyping", {id, "Ann"}},
        {"SendLobbyPlayerMessage", {id, {{"playerNick", "Ann"}, {"message", "hi"}}}},
        {"OnMultiplayerPlayerLoaded", {id, "Ann"}},
        {"OnMultiplayerScoreUpdate", {id, "Ann", 10.0, 1}},
        {"OnMultiplayerPlayerAliveChanged", {id, "Ann", false}},
        {"OnMultiplayerPlayerFinished", {id, "Ann", Json::object()}},
        {"OnMultiplayerPlayerLeft", {id, "Ann"}},
    };
    // The wording matters: several of these calls would also fail for another reason, such as no
    // game running, and any error alone would not show that the name was checked.
    for (const auto& [target, arguments] : forged)
        EXPECT_NE(bo->Error(target, arguments).find("not logged in as 'Ann'"), std::string::npos) << target;

    // The host's calls, from a member who is not the host.
    const std::vector<std::pair<std::string, Json>> hosts = {
        {"RenameLobby", {id, "Bo's now"}},    {"ChangeLobbyPassword", {id, "x"}}, {"ChangeLobbyHost", {id, "Bo"}},
        {"KickPlayerFromLobby", {id, "Ann"}}, {"HostStartChangingMap", {id}},     {"HostCancelChangingMap", {id}},
        {"ChangeLobbyMap", {id, map, hard}},  {"OnMultiplayerStartGame", {id}},
    };
    // Bo names himself where a name is needed, so these get past the name and fail on his not
    // being the host.
    for (const auto& [target, arguments] : hosts)
        EXPECT_NE(bo->Error(target, arguments).find("Only the host"), std::string::npos) << target;

    // A guest names nobody and so may do nothing but look.
    auto guest = Player();
    // Only that there is an error is checked for the guest, not its wording.
    for (const auto& [target, arguments] : hosts) EXPECT_NE(guest->Error(target, arguments), "") << target;
    EXPECT_NE(guest->Error("OnMultiplayerAreAllPlayersLoaded", {id}), "");
    EXPECT_EQ(guest->Result("GetLobbies").size(), 1u);
    // Someone else's own calls in a lobby they are not in.
    auto cy = Player();
    cy->Join("Cy");
    // Cy is logged in and names herself, so the refusal comes from the lobby's membership and not
    // from the name.
    EXPECT_NE(cy->Error("ChangeReadyState", {id, "Cy", 1}).find("not in lobby"), std::string::npos);
    EXPECT_NE(cy->Error("LeaveLobby", {id, "Cy"}), "");

    // Read after all the refused calls: members, name, host and mods must be as they were before
    // them.
    Json lobby = cy->Result("GetLobby", {id});
    EXPECT_EQ(Nicks(lobby), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(lobby["name"], "Ann's lobby");
    EXPECT_EQ(lobby["isPlaying"], false);
    EXPECT_EQ(Member(lobby, "Ann")["isHost"], true);
    EXPECT_EQ(Member(lobby, "Ann")["mods"], 0);
    // As a member Bo would hear of a change of Ann's mods; the wait also covers a late event.
    EXPECT_TRUE(bo->NoEvent("OnRemotePlayerModsChange"));
}

TEST_F(LobbiesTest, APlayerIsInOneLobbyAtMostAndTheMembershipFollowsTheLatestConnection) {
    auto ann = Player();
    ann->Join("Ann");
    auto bo = Player();
    bo->Join("Bo");
    int32_t first = bo->Result("CreateLobby", {"Bo"})["id"];
    ann->Result("JoinLobby", {first, "Ann"});
    // Waits until Bo's side has heard of the join before Ann moves on.
    bo->EventArgument("OnLobbyPlayerJoin");

    // Ann makes a lobby of her own: she leaves Bo's.
    int32_t second = ann->Result("CreateLobby", {"Ann"})["id"];
    EXPECT_NE(second, first);
    // Bo is told of the leave although Ann never called LeaveLobby.
    EXPECT_EQ(bo->EventArgument("OnLobbyPlayerLeave")["player"]["nick"], "Ann");
    EXPECT_EQ(Nicks(bo->Result("GetLobby", {first})), std::vector<std::string>{"Bo"});
    // Bo joins Ann's: his own lobby empties and goes.
    bo->Result("JoinLobby", {second, "Bo"});
    // Also takes the join off Ann's queue; left there, it would fail the NoEvent check after Bo's
    // second join.
    EXPECT_EQ(ann->EventArgument("OnLobbyPlayerJoin")["player"]["nick"], "Bo");
    // A lobby that is gone gives a null result, not an error.
    EXPECT_TRUE(bo->Result("GetLobby", {first}).is_null());
    EXPECT_EQ(bo->Result("GetLobbies").size(), 1u);

    // Bo on a second phone joins again: no one hears a join, the lobby's news now go there, and
    // the first phone closing takes nobody out.
    auto phone = Player();
    phone->LogIn("Bo", "secret");
    Json again = phone->Result("JoinLobby", {second, "Bo"});
    // Index 1 is the second slot, so joining again keeps Bo's place instead of adding him twice.
    EXPECT_EQ(Member(again, "Bo")["slotIndex"], 1);
    EXPECT_TRUE(ann->NoEvent("OnLobbyPlayerJoin", 200ms));
    // The old connection is still logged in as Bo, but the membership has moved to the phone.
    EXPECT_NE(bo->Error("ChangeReadyState", {second, "Bo", 1}), "") << "the old connection is no member now";
    // Destroys the player object and with it the first connection, while the lobby stays in use
    // through the second.
    bo.reset();
    ann->Result("RenameLobby", {second, "Ours"});
    EXPECT_EQ(phone->EventArgument("OnLobbyRename"), "Ours");
    EXPECT_EQ(Nicks(ann->Result("GetLobby", {second})), (std::vector<std::string>{"Ann", "Bo"}));
    // Gives the server time to notice the closed connection, so that a late leave would still be
    // caught.
    EXPECT_TRUE(ann->NoEvent("OnLobbyPlayerLeave"));

    // A host cannot kick themselves, nor hand host to a stranger.
    EXPECT_NE(ann->Error("KickPlayerFromLobby", {second, "Ann"}), "");
    EXPECT_NE(ann->Error("ChangeLobbyHost", {second, "Nobody"}), "");
    // Joining an unknown lobby is answered with null, while the host's two calls above fail with
    // an error.
    EXPECT_TRUE(ann->Result("JoinLobby", {999, "Ann"}).is_null()) << "no such lobby";
    EXPECT_TRUE(ann->Result("GetLobby", {999}).is_null());
    EXPECT_EQ(Member(ann->Result("GetLobby", {second}), "Ann")["isHost"], true);
}

TEST_F(LobbiesTest, ALockedLobbyShowsOnlyItsLockOutsideAndLetsInOnlyWithItsPassword) {
    auto ann = Player();
    ann->Join("Ann");
    auto bo = Player();
    bo->Join("Bo");
    int32_t id = ann->Result("CreateLobby", {"Ann"})["id"];
    ann->Result("ChangeLobbyPassword", {id, "Tide7"});

    // Outside the lobby: a lock, not the password.
    EXPECT_EQ(bo->Result("GetLobbies")[0]["password"], "********");
    // The mask has eight stars for a password of five characters, so it does not give away the
    // length either.
    EXPECT_EQ(bo->Result("GetLobby", {id})["password"], "********");
    // No password, the wrong case, null, and the mask itself as a password. A wrong password is a
    // successful call with a null result, so Result is used here and not Error.
    for (const Json& wrong : {Json::array({id, "Bo"}), Json::array({id, "Bo", "tide7"}),
                              Json::array({id, "Bo", nullptr}), Json::array({id, "Bo", "********"})})
        EXPECT_TRUE(bo->Result("JoinLobby", wrong).is_null()) << wrong.dump();
    EXPECT_TRUE(ann->NoEvent("OnLobbyPlayerJoin", 100ms));

    // Only now does the reply carry the real password, since Bo is inside.
    Json in = bo->Result("JoinLobby", {id, "Bo", "Tide7"});
    EXPECT_EQ(in["password"], "Tide7") << "a member sees it";
    EXPECT_EQ(ann->EventArgument("OnLobbyPlayerJoin")["player"]["nick"], "Bo");

    // A password of spaces locks nothing.
    ann->Result("ChangeLobbyPassword", {id, "   "});
    auto cy = Player();
    cy->Join("Cy");
    // The spaces are shown as they are, without a mask, because the lobby counts as open.
    EXPECT_EQ(cy->Result("GetLobbies")[0]["password"], "   ");
    EXPECT_FALSE(cy->Result("JoinLobby", {id, "Cy"}).is_null());
}

TEST_F(LobbiesTest, HostileArgumentsAreRefusedAndChangeNothing) {
    auto ann = Player();
    // Ann is logged in and becomes the host, so the calls below cannot be refused for lack of
    // rights.
    ann->Join("Ann");
    int32_t id = ann->Result("CreateLobby", {"Ann"})["id"];
    // The state to compare with once all the calls have been refused.
    Json before = ann->Result("GetLobby", {id});
    std::string huge(300, 'x');
    // Wrong types, missing or surplus arguments, texts that are too long and numbers out of range.
    // The last two rows are well formed and fail only on the lobby's state.
    const std::vector<std::pair<std::string, Json>> bad = {
        {"GetLobby", {"one"}},
        {"GetLobby", Json::array()},
        {"JoinLobby", {id}},
        {"JoinLobby", {1.5, "Ann"}},
        {"JoinLobby", {id, "Ann", "pass", "extra"}},
        {"JoinLobby", {id, "Ann", 42}},
        {"JoinLobby", {id, "Ann", std::string(129, 'p')}},
        {"CreateLobby", {nullptr}},
        {"RenameLobby", {id, std::string(129, 'n')}},
        {"RenameLobby", {id, 42}},
        {"ChangeLobbyPassword", {id, std::string(129, 'p')}},
        {"ChangeLobbyMap", {id, "Kai-Tide", Json::object()}},
        {"ChangeLobbyMap", {id, {{"author", "Kai"}}, Json::object()}},
        {"ChangeLobbyMap", {id, {{"author", huge}, {"name", "Tide"}}, Json::object()}},
        {"ChangeLobbyMap", {id, {{"author", "Kai"}, {"name", "Tide"}}, {{"stars", "many"}}}},
        {"ChangeLobbyMap", {id, {{"author", "Kai"}, {"name", "Tide"}, {"mapType", 99}}, Json::object()}},
        {"ChangeReadyState", {id, "Ann", -1}},
        {"ChangeReadyState", {id, "Ann", 4}},
        {"ChangeLobbyMods", {id, "Ann", "Hard"}},
        {"OnLobbyDownloadProgress", {id, "Ann", -5}},
        {"SendLobbyPlayerMessage", {id, "hi"}},
        {"SendLobbyPlayerMessage", {id, {{"playerNick", "Ann"}, {"message", std::string(2001, 'm')}}}},
        {"OnMultiplayerScoreUpdate", {id, "Ann", "lots", 1}},
        {"OnMultiplayerPlayerAliveChanged", {id, "Ann", 1}},
        {"OnMultiplayerStartGame", {id}},            // no map yet
        {"OnMultiplayerPlayerLoaded", {id, "Ann"}},  // no game
    };
    for (const auto& [target, arguments] : bad) EXPECT_NE(ann->Error(target, arguments), "") << target << arguments;
    // Compares the whole lobby, so a map or a name that was stored before its call was refused
    // would show up here.
    EXPECT_EQ(ann->Result("GetLobby", {id}), before);
    // The CreateLobby call with null must not have left a second lobby behind.
    EXPECT_EQ(ann->Result("GetLobbies").size(), 1u);
}

}  // namespace
