// Friends and notifications between the game's player and a second player on the local server:
// search, invitations both ways, accept and reject, removal, the bell and its list.
#include <gtest/gtest.h>

#include "SocialFixture.h"

using namespace social_test;
using GameNet::Payload;
using Multiplayer::Notification::NotificationUIItem;
using Notifications::NotificationInfo;
using Notifications::NotificationType;

namespace {

// A null component counts as not shown, so a missing button fails an EXPECT_TRUE instead of
// crashing. The answer is that of the object the component sits on.
bool Shown(const engine::Component* c) { return c && c->gameObject()->activeSelf(); }

// Follows a friendship from both ends: Ann's windows and account record in the game, and what the
// server tells the other player. Local changes are checked at once, while those that pass through
// the server are waited for.
class FriendsTest : public SocialTest {
protected:
    std::vector<FriendItemUI*> Rows() {
        std::vector<FriendItemUI*> rows;
        // Child 0 is not a friend's row, so the rows start at 1.
        for (int i = 1; i < friends->content->childCount(); ++i)
            rows.push_back(friends->content->GetChild(i)->gameObject()->GetComponent<FriendItemUI>());
        return rows;
    }
    // Looks through the present rows at each call and gives nullptr if the nick is absent. Asking
    // again after a click avoids holding a pointer to a row that a refresh has replaced.
    FriendItemUI* Row(const std::string& nick) {
        for (auto* r : Rows())
            if (r->data.Nick == nick) return r;
        return nullptr;
    }
    // Lets the given player ask for the list, which comes back as an event and not as the result
    // of the call. An empty list is a valid answer and gives an empty vector.
    std::vector<std::string> ServerFriendsOf(HubPlayer& player, const std::string& nick) {
        player.Result("Friends_GetFriends", Json::array({nick}));
        std::vector<std::string> out;
        for (const auto& a : player.EventArgument("Friends_OnGetFriends")) out.push_back(a["nick"]);
        return out;
    }
};

TEST_F(FriendsTest, ASearchFindsPlayersAndTheOwnRowHasNoButtons) {
    Player("Bob");
    Player("Bobby");
    LogIn("Ann");
    friends->OnPeopleBtnClick();
    ASSERT_TRUE(Until([&] { return friends->noFriends->activeSelf(); }));
    EXPECT_FALSE(friends->noMatches->activeSelf());

    friends->OnSearchBtnClick();
    EXPECT_EQ(friends->label->text(), L("Search"));
    EXPECT_TRUE(friends->searchField->gameObject()->activeSelf());
    friends->searchField->SetText("bob");
    friends->OnSearchTypeEnd();
    // Both nicks contain "bob" once case is ignored, so the search matches parts of a nick and not
    // only whole ones.
    ASSERT_TRUE(Until([&] { return Rows().size() == 2; }));
    FriendItemUI* bob = Row("Bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(Shown(bob->addBtn.get()) && Shown(bob->writeBtn.get()));
    EXPECT_FALSE(Shown(bob->removeBtn.get()));
    EXPECT_EQ(bob->activeText->text(), L("Online"));

    friends->searchField->SetText("ann");
    friends->OnSearchTypeEnd();
    // Waits for the nick as well as the number, so that a row left from the previous search cannot
    // end the wait.
    ASSERT_TRUE(Until([&] { return Rows().size() == 1 && Rows()[0]->data.Nick == "Ann"; }));
    FriendItemUI* own = Rows()[0];
    // The player can neither befriend, remove nor write to themselves, so the own row has to hide
    // all three buttons.
    EXPECT_FALSE(Shown(own->addBtn.get()) || Shown(own->removeBtn.get()) || Shown(own->writeBtn.get()));

    friends->searchField->SetText("nobody like this");
    friends->OnSearchTypeEnd();
    ASSERT_TRUE(Until([&] { return friends->noMatches->activeSelf(); }));
    EXPECT_FALSE(friends->noFriends->activeSelf()) << "an empty search is no empty friend list";
    EXPECT_TRUE(Rows().empty());

    friends->OnSearchBtnClick();  // back to the friend list
    EXPECT_EQ(friends->label->text(), L("Friends"));
    EXPECT_FALSE(friends->searchField->gameObject()->activeSelf());
}

TEST_F(FriendsTest, AnInvitationBecomesANotificationAndAnAcceptedOneMakesFriends) {
    HubPlayer& bob = Player("Bob");
    LogIn("Ann");
    EXPECT_FALSE(bell->countGo->activeSelf());
    EXPECT_EQ(bell->iconImage->color, bell->defaultIconColor);

    // Ann invites Bob from a search row: the row turns to remove at once.
    friends->OnPeopleBtnClick();
    friends->OnSearchBtnClick();
    friends->Search("Bob");
    ASSERT_TRUE(Until([&] { return Row("Bob") != nullptr; }));
    Row("Bob")->addBtn->onClick.Invoke();  // as the player taps it
    // Not waited for: the button changes with the tap, before the server's answer.
    EXPECT_TRUE(Shown(Row("Bob")->removeBtn.get()));
    Json invite = bob.EventArgument("Notification_OnSend");
    EXPECT_EQ(invite["type"], 0);
    EXPECT_EQ(invite["requesterNick"], "Ann");

    // Bob accepts: Ann's bell hears of it.
    bob.Result("Friends_AcceptInvite", Json::array({"Bob", invite["id"]}));
    ASSERT_TRUE(Until([&] { return Payload::Account->Notifications.size() == 1; }));
    EXPECT_EQ(Payload::Account->Notifications[0].Type, NotificationType::FriendInviteAccept);
    EXPECT_TRUE(bell->countGo->activeSelf());
    EXPECT_EQ(bell->countText->text(), "1");
    EXPECT_EQ(bell->iconImage->color, bell->activeIconColor);
    NotificationUIItem* popup = bell->item.get();
    EXPECT_EQ(popup->headerText->text(), L("FriendInviteAccept"));
    EXPECT_TRUE(Shown(popup->okBtn.get()));
    EXPECT_FALSE(Shown(popup->addBtn.get()) || Shown(popup->declineBtn.get()) || Shown(popup->laterBtn.get()));
    // Confirming removes the notification from the account record, and the bell follows within the
    // same call.
    popup->okBtn->onClick.Invoke();
    EXPECT_TRUE(Payload::Account->Notifications.empty());
    EXPECT_FALSE(bell->countGo->activeSelf());

    // The friend list comes from the server.
    friends->OnPeopleBtnClick();
    // Bob's row from the search may still be on display, so the row alone would not show that the
    // list has arrived. The account's own friend list must hold him too.
    ASSERT_TRUE(Until([&] { return Row("Bob") && Payload::Account->Friends.size() == 1; }));
    EXPECT_TRUE(Shown(Row("Bob")->removeBtn.get()));

    // The record and the row change at once, and the row stays with its add button, so the player
    // can invite Bob again.
    Row("Bob")->removeBtn->onClick.Invoke();
    EXPECT_TRUE(Payload::Account->Friends.empty());
    EXPECT_TRUE(Shown(Row("Bob")->addBtn.get()));
    // The removal may still be on its way, so each round of the wait asks the server afresh.
    ASSERT_TRUE(Until([&] { return ServerFriendsOf(bob, "Bob").empty(); }, 3s));
}

TEST_F(FriendsTest, AnInvitationToThePlayerIsAnsweredFromThePopupOrTheList) {
    HubPlayer& bob = Player("Bob");
    HubPlayer& cy = Player("Cy");
    LogIn("Ann");
    // The invited player's nick comes first and the inviter's second: here Bob invites Ann.
    bob.Result("Friends_InviteFriend", Json::array({"Ann", "Bob"}));
    ASSERT_TRUE(Until([&] { return Payload::Account->Notifications.size() == 1; }));
    NotificationUIItem* popup = bell->item.get();
    EXPECT_EQ(popup->headerText->text(), L("FriendInvite"));
    EXPECT_EQ(popup->bodyText->text(), L("FriendInviteBody", {"Bob"}));
    EXPECT_TRUE(Shown(popup->addBtn.get()) && Shown(popup->declineBtn.get()) && Shown(popup->laterBtn.get()));
    EXPECT_FALSE(Shown(popup->okBtn.get()));
    // Putting it off answers nothing, so the invitation must still be there for the list opened
    // below.
    popup->laterBtn->onClick.Invoke();
    EXPECT_EQ(Payload::Account->Notifications.size(), 1u) << "later keeps it pending";

    cy.Result("Friends_InviteFriend", Json::array({"Ann", "Cy"}));
    ASSERT_TRUE(Until([&] { return Payload::Account->Notifications.size() == 2; }));
    EXPECT_EQ(bell->countText->text(), "2");

    // In the list the same invitation has no later button.
    bell->OnShowAllBtnClick();
    // Two invitations and child 0 make three children; Bob's, which came first, is child 1.
    ASSERT_EQ(bell->content->childCount(), 3);
    auto* first = bell->content->GetChild(1)->gameObject()->GetComponent<NotificationUIItem>();
    EXPECT_EQ(first->notification.RequesterNick, "Bob");
    EXPECT_FALSE(Shown(first->laterBtn.get()));
    first->addBtn->onClick.Invoke();
    // A frame passes before the children are counted: what remains is child 0 and Cy's row.
    Step(1);
    EXPECT_EQ(bell->content->childCount(), 2) << "its row goes";
    EXPECT_EQ(bob.EventArgument("Notification_OnSend")["type"], 1);

    // With Bob's row gone, Cy's has moved up to child 1, so it has to be fetched anew.
    auto* second = bell->content->GetChild(1)->gameObject()->GetComponent<NotificationUIItem>();
    second->declineBtn->onClick.Invoke();
    Json rejected = cy.EventArgument("Notification_OnSend");
    EXPECT_EQ(rejected["type"], 2);
    EXPECT_EQ(rejected["requesterNick"], "Ann");
    EXPECT_TRUE(bell->noNotificationsText->activeSelf());
    EXPECT_FALSE(bell->countGo->activeSelf());
    // The server's lists confirm the outcome: the accepted invitation made a friendship, the
    // rejected one left none.
    EXPECT_EQ(ServerFriendsOf(bob, "Bob"), std::vector<std::string>{"Ann"});
    EXPECT_TRUE(ServerFriendsOf(cy, "Cy").empty());
}

TEST_F(FriendsTest, EachTypeShowsItsOwnTextsAndAnswers) {
    LogIn("Ann");
    struct Case {
        NotificationType type;
        const char* header;
        const char* body;
        bool add, decline, later, ok;
    };
    // Only an invitation needs a decision, so it alone has the three answer buttons; the other
    // types offer just the confirmation. The last case has fixed texts in place of translation
    // keys.
    const Case cases[] = {
        {NotificationType::FriendInvite, "FriendInvite", "FriendInviteBody", true, true, true, false},
        {NotificationType::FriendInviteAccept, "FriendInviteAccept", "FriendInviteAcceptBody", false, false, false,
         true},
        {NotificationType::FriendInviteReject, "FriendInviteReject", "FriendInviteRejectBody", false, false, false,
         true},
        {NotificationType::MapModeration, "Карта рассмотрена", "[ No body ]", false, false, false, true},
    };
    NotificationUIItem* item = bell->item.get();
    // The texts with their nick, as a table of the game would give them.
    item->Local = [](std::string_view key) { return std::string(key) + "({0})"; };
    // One item is refreshed for each case in turn, so a refresh must also hide what the previous
    // type showed. The add button of the first case, for instance, has to be gone in the second.
    for (const Case& c : cases) {
        NotificationInfo info;
        info.Type = c.type;
        info.RequesterNick = "<b>Bob</b>";
        item->Refresh(info, false);
        bool formatted = c.type != NotificationType::MapModeration;
        EXPECT_EQ(item->headerText->text(), formatted ? std::string(c.header) + "({0})" : c.header);
        EXPECT_EQ(item->bodyText->text(), formatted ? std::string(c.body) + "(<b>Bob</b>)" : c.body);
        EXPECT_FALSE(item->bodyText->supportRichText) << "a nick is shown as typed";
        EXPECT_EQ(Shown(item->addBtn.get()), c.add);
        EXPECT_EQ(Shown(item->declineBtn.get()), c.decline);
        EXPECT_EQ(Shown(item->laterBtn.get()), c.later);
        EXPECT_EQ(Shown(item->okBtn.get()), c.ok);
    }
}

TEST_F(FriendsTest, TheNotificationsOfTheLogInRecordLightTheBell) {
    HubPlayer& bob = Player("Bob");
    Player("Ann");  // signed up and logged in elsewhere first
    // Sent before the game logs in, so the invitation has to come with the account record and not
    // as a live notification.
    bob.Result("Friends_InviteFriend", Json::array({"Ann", "Bob"}));
    account->LogIn("Ann", "secret");
    ASSERT_TRUE(Until([] { return Payload::Account != nullptr; }));
    // No further wait is needed: by the time the account is set, the bell has already counted its
    // notifications.
    EXPECT_TRUE(bell->countGo->activeSelf());
    EXPECT_EQ(bell->countText->text(), "1");
    // Log-out leaves no count behind.
    account->LogOut();
    EXPECT_FALSE(bell->countGo->activeSelf());
    EXPECT_EQ(bell->iconImage->color, bell->defaultIconColor);
}

}  // namespace
