// The global chat between the game's player and others on the local server: groups, messages
// with the nick and role the server gives them, unread marks, avatars and the status line.
#include <gtest/gtest.h>

#include "SocialFixture.h"
#include "server/maps/MapsCatalogue.h"

using namespace social_test;
using GameNet::Payload;
using Multiplayer::Chat::ChatGroupItemUI;
using Multiplayer::Chat::ChatMessageItem;
using Multiplayer::Chat::ChatUI;

namespace {

// Checks the chat from two sides: the rows the player sees, and the calls the server received. The
// other players call the same targets, so GameCalls filters by gameConnection, which is only known
// once LogInAndJoin has run.
class ChatTest : public SocialTest {
protected:
    std::vector<ChatMessageItem*> Rows() {
        std::vector<ChatMessageItem*> rows;
        // Child 0 is not a message row and is skipped. The group list is read in the same way: its
        // five children give four labels.
        for (int i = 1; i < chat->content->childCount(); ++i)
            rows.push_back(chat->content->GetChild(i)->gameObject()->GetComponent<ChatMessageItem>());
        return rows;
    }
    // The calls the game's own connection made to `target`, their arguments.
    std::vector<std::string> GameCalls(const std::string& target) {
        std::vector<std::string> out;
        for (const auto& call : server->calls())
            if (call.type == 1 && call.target == target && call.connectionId == gameConnection)
                out.push_back(platform::json::Dump(call.arguments));
        return out;
    }
    void LogInAndJoin() {
        LogIn("Ann");
        // The game's connection is recognised by the account the server has for it, so this works
        // only after the log-in has gone through.
        for (const auto& c : server->connections())
            if (c.account == std::optional<std::string>("Ann")) gameConnection = c.id;
        ASSERT_TRUE(Until([&] { return chat->groupContent->childCount() == 5; }));
        // Waits until the first join has reached the server. Later code calls back() on this list,
        // which must not be empty.
        ASSERT_TRUE(Until([&] { return !GameCalls("Chat_JoinGroup").empty(); }));
    }
    std::string gameConnection;
};

TEST_F(ChatTest, AGuestIsAskedToLogInAndALogInJoinsTheFirstGroup) {
    EXPECT_EQ(chat->onlineText->text(), "You should be logged in");
    LogInAndJoin();
    EXPECT_EQ(chat->selectedGroupName, "General");
    // The join may have been sent more than once; what matters is that no call names another
    // group.
    for (const std::string& join : GameCalls("Chat_JoinGroup")) EXPECT_EQ(join, R"(["Ann","General"])");
    std::vector<std::string> labels;
    for (int i = 1; i < chat->groupContent->childCount(); ++i) {
        auto* row = chat->groupContent->GetChild(i)->gameObject()->GetComponent<ChatGroupItemUI>();
        labels.push_back(row->label->text() + (row->toggle->isOn() ? "*" : ""));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"General*", "English", "Russian", "French"}));
    // The number of players online follows "Connected" once the server counts.
    ASSERT_TRUE(Until([&] { return chat->onlineText->text() == L("Online") + ": 1"; }));
    Player("Bob");
    ASSERT_TRUE(Until([&] { return chat->onlineText->text() == L("Online") + ": 2"; }));
    // Both handlers are called directly while the connection stays up, so the texts can be checked
    // at once, before a new count from the server replaces "Connected".
    chat->OnConnectionLost();
    EXPECT_EQ(chat->onlineText->text(), "Connection lost");
    chat->OnConnectedOrLoggedIn();
    EXPECT_EQ(chat->onlineText->text(), "Connected");

    // Another group, picked in the open chat: the old one is left first.
    chat->OnShowChatBtnClick();
    Step(1);
    // With child 0 skipped, child 1 is "General" and child 2 is "English".
    auto* english = chat->groupContent->GetChild(2)->gameObject()->GetComponent<ChatGroupItemUI>();
    english->toggle->SetIsOn(true);
    EXPECT_EQ(chat->selectedGroupName, "English");
    // The selection changes at once, while the calls still travel, so the server's side is waited
    // for. The leave goes out before the join and is therefore recorded by the time the join is
    // seen.
    ASSERT_TRUE(Until([&] { return GameCalls("Chat_JoinGroup").back() == R"(["Ann","English"])"; }));
    EXPECT_EQ(GameCalls("Chat_LeaveGroup"), std::vector<std::string>{R"(["Ann","General"])"});
}

TEST_F(ChatTest, AnotherPlayersMessageCarriesTheNickAndRoleOfTheServerAndShowsAsTyped) {
    LogInAndJoin();
    HubPlayer& bob = Player("Bob");
    // The role is set on the server alone. Bob's calls keep sending a role number of their own,
    // which the row must not follow.
    ASSERT_TRUE(server->game().SetRole("Bob", KorvaneServer::Multiplayer::Accounts::AccountRole::Moderator));
    bob.Result("Chat_JoinGroup", Json::array({"Bob", "General"}));
    ASSERT_TRUE(Until([&] { return Rows().empty(); }));
    // Bob's game claims to be a player; the server knows better.
    bob.Result("Chat_SendMessage", Json::array({"Bob", "<color=red>hi</color> <b>Ann</b>", 0, "General"}));
    ASSERT_TRUE(Until([&] { return Rows().size() == 1; }));
    ChatMessageItem* row = Rows()[0];
    EXPECT_EQ(row->nickText->text(), "Bob");
    EXPECT_FALSE(row->nickText->supportRichText);
    ASSERT_TRUE(row->roleText->gameObject()->activeSelf());
    EXPECT_EQ(row->roleText->text(), "Moderator");
    // 0x4 / 15 spreads one hex digit over the range 0 to 1: 4 / 15 is about 0.267, or 68 of 255.
    // Comparing as Color32 keeps float differences smaller than a byte step from failing the test.
    EXPECT_EQ(engine::Color32(row->roleText->color), engine::Color32(engine::Color(1, 0x4 / 15.0f, 0, 1)));
    EXPECT_EQ(row->messageTextPro->text(), "<color=red>hi</color> <b>Ann</b>");
    EXPECT_FALSE(row->messageTextPro->supportRichText) << "a message is never markup";
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "social", "Got message"));

    // A player's message shows the bare nick; the own one comes back from the server.
    Player("Cy").Result("Chat_JoinGroup", Json::array({"Cy", "General"}));
    server->game().SetRole("Bob", KorvaneServer::Multiplayer::Accounts::AccountRole::Player);
    // The reverse of the first message: Bob now claims 1 while the server has him as a player, and
    // the row shows no role.
    bob.Result("Chat_SendMessage", Json::array({"Bob", "again", 1, "General"}));
    ASSERT_TRUE(Until([&] { return Rows().size() == 2; }));
    EXPECT_FALSE(Rows()[1]->roleText->gameObject()->activeSelf());

    // Spaces alone are not sent, which the single recorded call below confirms. The second text
    // keeps its outer spaces all the way to the server and back, so the test for blankness must
    // not alter what is sent.
    chat->field->SetText("   ");
    chat->OnSendBtnClicked();
    chat->field->SetText("  hello Bob  ");
    chat->OnSendBtnClicked();
    EXPECT_TRUE(chat->field->text().empty());
    ASSERT_TRUE(Until([&] { return Rows().size() == 3; }));
    EXPECT_EQ(Rows()[2]->nickText->text(), "Ann");
    EXPECT_EQ(Rows()[2]->messageTextPro->text(), "  hello Bob  ");
    EXPECT_EQ(GameCalls("Chat_SendMessage"), std::vector<std::string>{R"(["Ann","  hello Bob  ",0,"General"])"});

    // Joining again shows the group's past from the server, in order.
    std::size_t joins = GameCalls("Chat_JoinGroup").size();
    chat->JoinGroup(ChatGroupData{"General"});
    ASSERT_TRUE(Until([&] { return GameCalls("Chat_JoinGroup").size() == joins + 1; }));
    // There are three rows before and after the rejoin, so waiting for that number would end at
    // once. The frames let the past messages arrive, and exactly three rows then means that they
    // replaced the old ones and were not added to them.
    Frames(200ms);
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[0]->roleText->text(), "Moderator") << "the role it was sent with";
    EXPECT_EQ(Rows()[2]->messageTextPro->text(), "  hello Bob  ");
}

TEST_F(ChatTest, MessagesWhileTheChatIsClosedRaiseTheUnreadMark) {
    LogInAndJoin();
    HubPlayer& bob = Player("Bob");
    bob.Result("Chat_JoinGroup", Json::array({"Bob", "General"}));
    // The starting point of the test: with the window open, messages count as read and no mark
    // would appear.
    ASSERT_FALSE(chat->window->activeSelf());
    auto* badge = chat->newMessagesCount.get();
    EXPECT_FALSE(badge->activeSelf());
    for (const char* text : {"one", "two"}) bob.Result("Chat_SendMessage", Json::array({"Bob", text, 0, "General"}));
    ASSERT_TRUE(Until([&] { return ChatUI::UnviewedMessagesCount == 2; }));
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_EQ(chat->newMessagesCountText->text(), "2");
    EXPECT_EQ(Rows().size(), 2u) << "the rows are there when the chat opens";

    // Opening the chat clears the count and hides the mark within the call, without waiting for
    // the server.
    chat->OnShowChatBtnClick();
    EXPECT_EQ(ChatUI::UnviewedMessagesCount, 0);
    EXPECT_FALSE(badge->activeSelf());
    bob.Result("Chat_SendMessage", Json::array({"Bob", "three", 0, "General"}));
    ASSERT_TRUE(Until([&] { return Rows().size() == 3; }));
    EXPECT_EQ(ChatUI::UnviewedMessagesCount, 0) << "read as it comes";
}

TEST_F(ChatTest, AvatarsAreAskedOnceAPlayerAndAGoneRowDoesNotHoldTheQueue) {
    LogInAndJoin();
    gameserver::maps::MapsCatalogue catalogue(server->store());
    // Any valid PNG will do, as only the presence and sharing of the texture are checked.
    engine::Texture face(8, 8);
    catalogue.SetPicture("Bob", gameserver::maps::PictureKind::Avatar, face.EncodeToPNG());
    HubPlayer& bob = Player("Bob");
    HubPlayer& cy = Player("Cy");
    bob.Result("Chat_JoinGroup", Json::array({"Bob", "General"}));
    cy.Result("Chat_JoinGroup", Json::array({"Cy", "General"}));
    // Bob writes twice and Cy once, so three rows need pictures but only two requests may go out.
    for (auto* p : {&bob, &bob, &cy}) {
        std::string nick = p == &bob ? "Bob" : "Cy";
        p->Result("Chat_SendMessage", Json::array({nick, "hi", 0, "General"}));
    }
    ASSERT_TRUE(Until([&] { return Rows().size() == 3 && GameCalls("Accounts_GetAvatar").size() == 2; }));
    // Leaves time for a third request, if there were one, and for the answers. The exact list
    // afterwards also fixes the order, first come first asked.
    Frames(200ms);
    EXPECT_EQ(GameCalls("Accounts_GetAvatar"), (std::vector<std::string>{R"(["Bob"])", R"(["Cy"])"}));
    EXPECT_NE(Rows()[0]->image->texture, nullptr);
    EXPECT_EQ(Rows()[1]->image->texture, Rows()[0]->image->texture) << "the second from the cache";
    EXPECT_EQ(Rows()[2]->image->texture, nullptr) << "Cy has no picture: the initial shows";
    // Cy's answer without a picture must also take him off the queue, or later players would wait
    // behind him.
    EXPECT_TRUE(chat->avatarLoader->ls.empty());

    // A row gone before its turn: the next one still gets its picture.
    catalogue.SetPicture("Dee", gameserver::maps::PictureKind::Avatar, face.EncodeToPNG());
    Player("Dee");
    Player("Eve");
    catalogue.SetPicture("Eve", gameserver::maps::PictureKind::Avatar, face.EncodeToPNG());
    // The image pointers are taken while all rows exist, because the row of the first one is
    // destroyed before its picture can arrive.
    engine::ui::RawImage* gone = Rows()[2]->image.get();
    engine::ui::RawImage* kept = Rows()[1]->image.get();
    // Cleared so that a texture found here later can only come from the request for Eve.
    kept->texture = nullptr;
    chat->avatarLoader->Request(gone, "Dee");
    chat->avatarLoader->Request(kept, "Eve");
    // Destroyed after both requests were made, with Dee's ahead of Eve's: the loader has to get
    // past the missing image to serve the one behind it.
    engine::Destroy(Rows()[2]->gameObject());
    ASSERT_TRUE(Until([&] { return kept->texture != nullptr; }));
    EXPECT_TRUE(chat->avatarLoader->ls.empty());
    // No request may remain marked as running, or the loader would look busy to whatever comes
    // next.
    EXPECT_EQ(chat->avatarLoader->currentRequest, nullptr);
}

TEST_F(ChatTest, AGuestHearsNothingFromTheGroupItWasIn) {
    LogInAndJoin();
    HubPlayer& bob = Player("Bob");
    bob.Result("Chat_JoinGroup", Json::array({"Bob", "General"}));
    account->LogOut();
    EXPECT_EQ(chat->onlineText->text(), "You should be logged in");
    bob.Result("Chat_SendMessage", Json::array({"Bob", "anyone?", 0, "General"}));
    // The log line shows that the message did arrive and was dropped. Checking for empty rows
    // without it could pass simply because nothing had come yet.
    ASSERT_TRUE(Until([&] {
        return log().Contains(engine::LogLevel::Info, "net", "Dropped OnSendChatMessage: nobody is logged in");
    }));
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(ChatUI::UnviewedMessagesCount, 0);

    // An empty group list selects and joins nothing.
    chat->selectedGroupName.clear();
    // The selected name is emptied by hand first, so anything found in it afterwards would come
    // from handling the empty list.
    chat->OnGetGroups({});
    EXPECT_TRUE(chat->selectedGroupName.empty());
}

}  // namespace
