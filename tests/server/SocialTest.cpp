// Friends, invitations, notifications and the global chat on the game server.
#include <gtest/gtest.h>

#include "GameFixture.h"

using namespace server_test;

namespace {

// Plays out friendships, invitations and chat between several connections to one server. A test
// joins or logs in its players, makes calls with Result, or with Error where a refusal is
// expected, and then reads what the server pushed with EventArgument or NoEvent. Log-in records
// serve as a second view, showing what the account itself kept. The steps of a test build on each
// other, since ids and group memberships from earlier calls are used by later ones.
class SocialTest : public GameTest {
protected:
    // Keeps the order of the list, so comparisons with an expected vector depend on it.
    static std::vector<std::string> Nicks(const Json& accounts) {
        std::vector<std::string> nicks;
        for (const auto& a : accounts) nicks.push_back(a["nick"]);
        return nicks;
    }
    // The list arrives as an event, not as the call's result, so the call comes first and the
    // event is read from the same connection.
    std::vector<std::string> FriendsOf(HubPlayer& player, const std::string& nick) {
        player.Result("Friends_GetFriends", {nick});
        return Nicks(player.EventArgument("Friends_OnGetFriends"));
    }
};

TEST_F(SocialTest, AnInvitationAcceptedMakesFriendsAndTellsTheInviter) {
    auto ann = Player();
    ann->Join("Ann");
    auto bob = Player();
    bob->Join("Bob");
    auto bobsPhone = Player();
    bobsPhone->LogIn("Bob", "secret");

    // The invited nick comes first, the inviter's own second. "bob" in lower case still finds the
    // account, and the notification carries the account's spelling, "Bob".
    ann->Result("Friends_InviteFriend", {"bob", "Ann"});
    // Every connection of the invited account hears of it, the inviter's does not.
    Json invite = bob->EventArgument("Notification_OnSend");
    // The types seen in these tests are 0 for an invitation, 1 for an acceptance and 2 for a
    // rejection.
    EXPECT_EQ(invite["type"], 0);
    EXPECT_EQ(invite["targetNick"], "Bob");
    EXPECT_EQ(invite["requesterNick"], "Ann");
    EXPECT_EQ(bobsPhone->EventArgument("Notification_OnSend"), invite);
    EXPECT_TRUE(ann->NoEvent("Notification_OnSend"));
    // Pending notifications come with the log-in record.
    Json record = Player()->LogIn("Bob", "secret")["account"];
    // Live delivery does not use up the notification: it stays pending with the account until it
    // is answered or dismissed.
    ASSERT_EQ(record["notifications"].size(), 1u);
    EXPECT_EQ(record["notifications"][0], invite);

    EXPECT_NE(ann->Error("Friends_InviteFriend", {"Bob", "Ann"}), "");  // invited already
    EXPECT_NE(ann->Error("Friends_InviteFriend", {"Ann", "Ann"}), "");
    EXPECT_NE(ann->Error("Friends_InviteFriend", {"Nobody", "Ann"}), "");
    // Only the invited player answers an invitation.
    EXPECT_NE(ann->Error("Friends_AcceptInvite", {"Ann", invite["id"]}), "");

    bob->Result("Friends_AcceptInvite", {"Bob", invite["id"]});
    Json accepted = ann->EventArgument("Notification_OnSend");
    EXPECT_EQ(accepted["type"], 1);
    // The roles are swapped in the answer: the inviter is now the target and the one who accepted
    // is the requester.
    EXPECT_EQ(accepted["targetNick"], "Ann");
    EXPECT_EQ(accepted["requesterNick"], "Bob");
    EXPECT_EQ(FriendsOf(*ann, "Ann"), std::vector<std::string>{"Bob"});
    EXPECT_EQ(FriendsOf(*bob, "Bob"), std::vector<std::string>{"Ann"});
    // Accepting also removes the invitation from the pending ones.
    EXPECT_TRUE(Player()->LogIn("Bob", "secret")["account"]["notifications"].empty());
    EXPECT_EQ(Player()->LogIn("Ann", "secret")["account"]["friends"][0]["nick"], "Bob");
    EXPECT_NE(ann->Error("Friends_InviteFriend", {"Bob", "Ann"}), "");  // friends already

    // The inviter dismisses the answer; it is gone.
    ann->Result("Notification_Ok", {"Ann", accepted["id"]});
    // The refusal of a second dismissal with the same id shows that the first one removed the
    // notification.
    EXPECT_NE(ann->Error("Notification_Ok", {"Ann", accepted["id"]}), "");
    EXPECT_TRUE(Player()->LogIn("Ann", "secret")["account"]["notifications"].empty());

    // The friend to remove comes first and the caller second, as in Friends_InviteFriend. One call
    // ends the friendship on both sides.
    bob->Result("Friends_RemoveFriend", {"Ann", "Bob"});
    EXPECT_TRUE(FriendsOf(*ann, "Ann").empty());
    EXPECT_TRUE(FriendsOf(*bob, "Bob").empty());
}

TEST_F(SocialTest, ARejectedInvitationMakesNoFriendsAndTellsTheInviter) {
    auto ann = Player();
    ann->Join("Ann");
    auto cid = Player();
    cid->Join("Cid");
    cid->Result("Friends_InviteFriend", {"Ann", "Cid"});
    Json invite = ann->EventArgument("Notification_OnSend");
    ann->Result("Friends_RejectInvite", {"Ann", invite["id"]});
    Json rejected = cid->EventArgument("Notification_OnSend");
    EXPECT_EQ(rejected["type"], 2);
    EXPECT_EQ(rejected["requesterNick"], "Ann");
    EXPECT_TRUE(FriendsOf(*ann, "Ann").empty());
    EXPECT_NE(ann->Error("Friends_AcceptInvite", {"Ann", invite["id"]}), "");  // answered already
    // A player offline meets the answer at the next log-in.
    cid.reset();
    auto ann2 = Player();
    ann2->LogIn("Ann", "secret");
    // A rejection does not block a later invitation between the same two players, here in the
    // other direction.
    ann2->Result("Friends_InviteFriend", {"Cid", "Ann"});
    Json pending = Player()->LogIn("Cid", "secret")["account"]["notifications"];
    // Cid never dismissed the rejection, so it waits beside the new invitation, the older one
    // first.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]["type"], 2);
    EXPECT_EQ(pending[1]["type"], 0);
}

TEST_F(SocialTest, TheChatRelaysToTheGroupWithTheNickAndRoleOfTheAccount) {
    auto ann = Player();
    ann->Join("Ann");
    // Set on the server directly, once Join has been called for Ann. The role expected in the
    // messages below rests on it, so a failure ends the test here.
    ASSERT_TRUE(server->game().SetRole("Ann", gameserver::AccountRole::Moderator));
    auto bob = Player();
    bob->Join("Bob");
    auto cid = Player();
    cid->Join("Cid");

    ann->Result("Chat_GetGroups");
    Json groups = ann->EventArgument("OnGetGroups");
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0]["name"], "General");

    ann->Result("Chat_JoinGroup", {"Ann", "General"});
    // The group's past comes as JSON text inside a string, so an empty past is the text "[]" and
    // not an empty array.
    EXPECT_EQ(ann->EventArgument("OnJoinGroup"), "[]");
    bob->Result("Chat_JoinGroup", {"Bob", "General"});
    bob->EventArgument("OnJoinGroup");
    cid->Result("Chat_JoinGroup", {"Cid", "English"});
    cid->EventArgument("OnJoinGroup");
    EXPECT_NE(bob->Error("Chat_JoinGroup", {"Bob", "Nowhere"}), "");

    // The call claims the developer role; the account is a moderator's.
    ann->Result("Chat_SendMessage", {"Ann", "hello all", 2, "General"});
    // The sender is a member too and gets the message back.
    for (HubPlayer* member : {ann.get(), bob.get()}) {
        Json text = member->EventArgument("OnSendChatMessage");
        ASSERT_TRUE(text.is_string());
        // Both sides are parsed so that the order of the keys does not matter. The role is 1, from
        // the account, not the 2 that the call passed.
        EXPECT_EQ(Json::parse(text.get<std::string>()),
                  Json::parse(R"({"nick":"Ann","message":"hello all","role":1,"groupName":"General"})"));
    }
    EXPECT_TRUE(cid->NoEvent("OnSendChatMessage"));
    // Writing to a group one has not joined, or nothing at all, is refused.
    EXPECT_NE(cid->Error("Chat_SendMessage", {"Cid", "psst", 0, "General"}), "");
    // A message of spaces alone counts as empty.
    EXPECT_NE(ann->Error("Chat_SendMessage", {"Ann", "  ", 1, "General"}), "");

    // A player who joins later reads the group's past; one who left hears no more.
    cid->Result("Chat_LeaveGroup", {"Cid", "English"});
    cid->Result("Chat_JoinGroup", {"Cid", "General"});
    Json past = Json::parse(cid->EventArgument("OnJoinGroup").get<std::string>());
    // Just "hello all" is in the past: the two refused messages left no trace.
    ASSERT_EQ(past.size(), 1u);
    EXPECT_EQ(past[0]["nick"], "Ann");
    EXPECT_EQ(past[0]["role"], 1);
    bob->Result("Chat_LeaveGroup", {"Bob", "General"});
    cid->Result("Chat_SendMessage", {"Cid", "hi", 0, "General"});
    EXPECT_EQ(Json::parse(ann->EventArgument("OnSendChatMessage").get<std::string>())["nick"], "Cid");
    EXPECT_EQ(Json::parse(cid->EventArgument("OnSendChatMessage").get<std::string>())["message"], "hi");
    EXPECT_TRUE(bob->NoEvent("OnSendChatMessage"));
    // A closed connection has left its groups.
    ann.reset();
    // The server notices a closed connection a little later, so the test waits up to five seconds
    // for the three connections to become two. Sending earlier could still meet Ann as a member.
    ASSERT_TRUE(server->hub().WaitUntil([](const auto& all) { return all.size() == 2; }, 5s));
    cid->Result("Chat_SendMessage", {"Cid", "still there?", 0, "General"});
    EXPECT_EQ(Json::parse(cid->EventArgument("OnSendChatMessage").get<std::string>())["message"], "still there?");
}

TEST_F(SocialTest, AvatarsAnswerEveryRequestAndComeFromTheMapsSide) {
    auto ann = Player();
    ann->Join("Ann");
    ann->Result("Accounts_GetAvatar", {"Nobody"});
    // An unknown nick is answered with an empty string, so the client is not left waiting for the
    // event.
    EXPECT_EQ(ann->EventArgument("Accounts_OnGetAvatar"), "");
    // The source maps a nick to image bytes, and an empty vector means that there is no avatar.
    server->game().SetAvatarSource([](const std::string& nick) {
        return nick == "Ann" ? std::vector<uint8_t>{'P', 'N', 'G'} : std::vector<uint8_t>{};
    });
    ann->Result("Accounts_GetAvatar", {"Ann"});
    // The bytes travel as Base64: the three letters PNG become the four characters UE5H, without
    // padding.
    EXPECT_EQ(ann->EventArgument("Accounts_OnGetAvatar"), "UE5H");
}

}  // namespace
