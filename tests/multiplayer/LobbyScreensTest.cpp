// The lobby screens as a player sees them: the game's own player on the rooms page and in the
// lobby page and its chat, built headless against the local game server, and other players on
// bare connections of their own.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ThemedControls.h"
#include "multiplayer/ChatText.h"
#include "multiplayer/LobbyScreens.h"
#include "net/records/AccountRecords.h"

namespace {

using namespace lobby_test;
using namespace InGame::Multiplayer::Lobby::UI;
using engine::Localization;
using InGame::Multiplayer::Lobby::Chat::LobbyChatMessagePresenter;
using InGame::Multiplayer::Lobby::Chat::LobbyChatUIManager;

// Gives the text the game shows for a key, so the expectations hold in whatever language is
// loaded. Arguments are passed on only when there are some.
std::string L(std::string_view key, const std::vector<std::string>& args = {}) {
    return args.empty() ? Localization::Get(key) : Localization::Get(key, args);
}

// Builds the whole set of lobby screens and drives it through the public handlers the buttons
// would call. The game's side is read from the widgets, the server's side from what bare test
// clients hear.
class LobbyScreensTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
        engine::ui::Canvas* canvas = engine::ui::controls::ScreenCanvas("Canvas");
        // Each of the three screens gets a parent of its own that fills the canvas, so hiding one
        // page leaves the others alone.
        auto page = [&](const char* name) {
            engine::GameObject* o = engine::ui::CreateUiObject(name, canvas->transform());
            engine::ui::RectOf(o)->StretchToParent();
            return o->transform();
        };
        screens = BuildLobbyScreens(page("Rooms"), page("Lobby"), page("Overlay"));
        ui = screens.controller;
        Step(1);
        // Waits for the hub connection by its log line, so the test bodies start connected. Being
        // connected does not log anyone in: that is left to LogIn.
        ASSERT_TRUE(Frames([this] { return log().Contains("[ Connected ]"); }));
    }

    // Frames, with real time for the server, until `done` holds.
    bool Frames(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        // A frame is stepped before the first check, so a change that needs one update is seen in
        // the first round. The short sleep gives the server's threads time to answer. Running out
        // of time returns false and leaves it to the caller to fail.
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Step(1);
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    void FramesFor(std::chrono::milliseconds time) {
        // The condition does not come true, so the full time passes. Used to show that something
        // does not happen, or does not happen a second time.
        Frames([] { return false; }, time);
    }

    void LogIn(const std::string& nick = "Ann") {
        // The account must exist before the game can log in to it, so a short-lived client of its
        // own signs it up first.
        HubPlayer(server->port()).SignUp(nick, "secret");
        // Subscribed before the log-in is sent, so the answer cannot be missed. A failed answer
        // leaves the account null, and the wait below then runs out.
        NetCore::Subs()->Accounts_OnLogIn.Subscribe([](std::shared_ptr<OperationMessage> op) {
            if (op && op->Type == OperationMessage::OperationType::Success) Payload::Account = op->Account;
        });
        SA::Account::LogIn(nick, "secret");
        ASSERT_TRUE(Frames([] { return Payload::Account != nullptr; }));
    }

    std::vector<LobbyPresenter*> Rows() const {
        std::vector<LobbyPresenter*> rows;
        // Children without a LobbyPresenter are skipped, so other things under the same parent do
        // not count as rows.
        for (int i = 0; i < ui->lobbyStackParent->childCount(); ++i)
            if (auto* row = ui->lobbyStackParent->GetChild(i)->gameObject()->GetComponent<LobbyPresenter>())
                rows.push_back(row);
        return rows;
    }
    // Finds a row by the name it shows and gives null when there is none, so the tests check the
    // result before they read from it.
    LobbyPresenter* Row(const std::string& name) const {
        for (LobbyPresenter* row : Rows())
            if (row->nameText->text() == name) return row;
        return nullptr;
    }
    bool Listed(std::size_t count) {
        // The count alone could already be right from the rows of an earlier refresh. The button
        // can be pressed again once a refresh is over, so both together mean that the list is up
        // to date.
        return Frames([&] { return Rows().size() == count && ui->refreshLobbiesBtn->interactable(); });
    }
    // Asks for activity in the hierarchy, so something switched on inside a hidden page does not
    // count as shown. A null reference counts as hidden.
    bool Shown(const engine::Ref<engine::GameObject>& o) const { return o && o->activeInHierarchy(); }

    // Reads `player`'s relayed chat messages until one with `text` comes.
    static bool HeardMessage(HubPlayer& player, const std::string& text) {
        // Messages read on the way are used up, so a test must ask for texts in the order in which
        // they were sent.
        while (auto event = player.Event("OnLobbyPlayerMessage"))
            if ((*event)[0]["message"] == text) return true;
        return false;
    }

    // Collects the chat's bubbles from top to bottom. Notes such as a join count too, which is why
    // a chat without any message can already hold one bubble.
    std::vector<LobbyChatMessagePresenter*> Bubbles() const {
        std::vector<LobbyChatMessagePresenter*> bubbles;
        auto* content = screens.chat->chatContent.get();
        for (int i = 0; i < content->childCount(); ++i)
            if (auto* b = content->GetChild(i)->gameObject()->GetComponent<LobbyChatMessagePresenter>())
                bubbles.push_back(b);
        return bubbles;
    }

    LobbyScreens screens;
    LobbyUIManager* ui = nullptr;
};

TEST_F(LobbyScreensTest, TheRoomsPageListsTheServersLobbiesForAPlayerOnly) {
    HubPlayer& bo = Other("Bo");
    // The server answers with the new lobby, and its id is what later calls refer to. The name is
    // made from the host's nick, which is how the rows are found below.
    int32_t bos = bo.Result("CreateLobby", {"Bo"})["id"];
    Other("Cy").Result("JoinLobby", {bos, "Cy"});
    Json map = Json::object({{"author", "Kai"}, {"name", "Tide"}, {"mapperNick", "Mo"}});
    bo.Result("ChangeLobbyMap", {bos, map, Json::object({{"name", "Hard"}, {"stars", 7}})});
    HubPlayer& di = Other("Di");
    int32_t dis = di.Result("CreateLobby", {"Di"})["id"];
    // Di's lobby combines the two special cases of a row: a lock, and a host who is choosing a
    // map.
    di.Result("ChangeLobbyPassword", {dis, "Tide7"});
    di.Result("HostStartChangingMap", {dis});

    // A guest is told to log in, and asks the server nothing.
    ui->RefreshLobbiesList();
    // The wait gives an unwanted answer time to arrive, so the empty list below means that nothing
    // was asked.
    FramesFor(100ms);
    EXPECT_EQ(ui->refreshLabel->text(), L("NotLoggedIn"));
    EXPECT_FALSE(ui->createLobbyBtn->interactable());
    EXPECT_FALSE(ui->refreshLobbiesBtn->interactable());
    EXPECT_TRUE(Rows().empty());

    LogIn();
    ui->RefreshLobbiesList();
    // A second refresh while the first is under way still lists each lobby once.
    ui->RefreshLobbiesList();
    ASSERT_TRUE(Listed(2));
    // The second refresh may answer later than the first. These extra frames let it come in before
    // the rows are counted again.
    FramesFor(100ms);
    ASSERT_EQ(Rows().size(), 2u);
    EXPECT_FALSE(Shown(ui->refreshLabel->gameObject()));

    LobbyPresenter* open = Row("Bo's lobby");
    ASSERT_TRUE(open);
    // Members present and places in the lobby: Bo and Cy make 2 of 10.
    EXPECT_EQ(open->playersCountText->text(), "2/10");
    EXPECT_FALSE(Shown(open->lockerImage));
    EXPECT_EQ(open->mapNameText->text(), "Tide");
    EXPECT_EQ(open->mapAuthorText->text(), "Kai");
    EXPECT_EQ(open->playersAvatarsContainer->childCount(), 1 + 2) << "the template and one avatar a member";
    LobbyPresenter* locked = Row("Di's lobby");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->playersCountText->text(), "1/10");
    EXPECT_TRUE(Shown(locked->lockerImage));
    // While the host is choosing, this label takes the place of the map's name.
    EXPECT_EQ(locked->mapNameText->text(), L("HostChangingMap"));
    EXPECT_NE(locked->lobby->Password, "Tide7") << "the list does not carry the password";

    // Everyone leaves: the list says there is nothing.
    bo.Result("LeaveLobby", {bos, "Bo"});
    // Clients are kept in the order in which Other made them: Bo is 0, Cy 1 and Di 2. A lobby
    // whose last member leaves disappears from the list.
    others[1]->Result("LeaveLobby", {bos, "Cy"});
    di.Result("LeaveLobby", {dis, "Di"});
    ui->RefreshLobbiesList();
    ASSERT_TRUE(Listed(0));
    EXPECT_TRUE(Shown(ui->refreshLabel->gameObject()));
    EXPECT_EQ(ui->refreshLabel->text(), L("NoLobbies"));
}

TEST_F(LobbyScreensTest, ALockedLobbyIsJoinedThroughThePromptWithItsExactPassword) {
    LogIn();
    HubPlayer& di = Other("Di");
    int32_t id = di.Result("CreateLobby", {"Di"})["id"];
    di.Result("ChangeLobbyPassword", {id, "Tide7"});
    HubPlayer& eve = Other("Eve");
    int32_t spaces = eve.Result("CreateLobby", {"Eve"})["id"];
    // A password of spaces is set like any other, but it does not count as a lock.
    eve.Result("ChangeLobbyPassword", {spaces, "   "});
    ui->RefreshLobbiesList();
    ASSERT_TRUE(Listed(2));
    LobbyPasswordUIManager* prompt = screens.passwordPrompt;

    // Only spaces: no lock, no prompt.
    EXPECT_FALSE(Shown(Row("Eve's lobby")->lockerImage));
    Row("Eve's lobby")->OnJoinButtonClick();
    // Joining needs an answer from the server, so the lobby is awaited before the page is looked
    // at.
    ASSERT_TRUE(Frames([] { return LobbyManager::lobby != nullptr; }));
    EXPECT_FALSE(Shown(prompt->locker));
    EXPECT_TRUE(Shown(ui->lobbyPage));
    ui->LeaveLobby();
    ASSERT_TRUE(Frames([] { return LobbyManager::lobby == nullptr; }));
    ASSERT_TRUE(Listed(2));

    ASSERT_TRUE(Row("Di's lobby"));
    Row("Di's lobby")->OnJoinButtonClick();
    ASSERT_TRUE(Shown(prompt->locker));
    // Three near misses: another case, the beginning of the password, and the password with a
    // space behind it. They fail if the comparison ignores case, stops early or trims.
    for (const char* wrong : {"tide7", "Tide", "Tide7 "}) {
        SCOPED_TRACE(wrong);
        prompt->passwordField->SetText(wrong);
        prompt->OnJoinBtnClick();
        ASSERT_TRUE(Frames([&] { return Shown(prompt->wrongPasswordText->gameObject()); }));
        EXPECT_EQ(prompt->wrongPasswordText->text(), L("Lobby.WrongPassword"));
        EXPECT_TRUE(Shown(prompt->locker));
        EXPECT_EQ(LobbyManager::lobby, nullptr);
        // Typing on takes the message away.
        prompt->passwordField->SetText(std::string(wrong) + "x");
        EXPECT_FALSE(Shown(prompt->wrongPasswordText->gameObject()));
    }
    // None of the three wrong tries may have reached the members as a join.
    EXPECT_TRUE(di.NoEvent("OnLobbyPlayerJoin", 100ms));

    prompt->passwordField->SetText("Tide7");
    prompt->OnJoinBtnClick();
    ASSERT_TRUE(Frames([] { return LobbyManager::lobby != nullptr; }));
    EXPECT_FALSE(Shown(prompt->locker));
    // The field is emptied after a join, so the password is not still there when the prompt opens
    // next.
    EXPECT_TRUE(prompt->passwordField->text().empty());
    EXPECT_TRUE(Shown(ui->lobbyPage));
    EXPECT_FALSE(Shown(ui->roomsPage));
    EXPECT_EQ(di.EventArgument("OnLobbyPlayerJoin")["player"]["nick"], "Ann");
    EXPECT_TRUE(Shown(ui->lockImage));
    EXPECT_FALSE(log().Contains("Tide7")) << "the password is never logged";
}

TEST_F(LobbyScreensTest, TheHostsPageFollowsTheMembersReadinessMapAndKick) {
    LogIn();
    ui->CreateLobby();
    ASSERT_TRUE(Frames([this] { return LobbyManager::lobby && Shown(ui->lobbyPage); }));
    int32_t id = LobbyManager::lobby->Id;
    EXPECT_TRUE(Shown(ui->hostNameContainer));
    EXPECT_FALSE(Shown(ui->nonHostNameContainer));
    EXPECT_EQ(ui->nameInputField->text(), "Ann's lobby");
    ASSERT_EQ(ui->slots.size(), 10u);
    EXPECT_EQ(ui->slots[0]->nickText->text(), "Ann");
    // The start button depends on the host's own readiness first; the map and the other members
    // decide what it says and whether it can be pressed.
    EXPECT_FALSE(Shown(ui->startBtn->gameObject())) << "the host is not ready";

    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});
    // Members take slots in the order in which they join: the host is in slot 0, Bo in slot 1.
    ASSERT_TRUE(Frames([this] { return ui->slots[1]->player != nullptr; }));
    EXPECT_EQ(ui->slots[1]->nickText->text(), "Bo");
    EXPECT_TRUE(Shown(ui->slots[1]->textsParent));
    EXPECT_FALSE(Shown(ui->slots[2]->textsParent));

    // Ready without a map: the start button says why it cannot start.
    ui->OnReadyButtonClick();
    ASSERT_TRUE(Frames([this] { return Shown(ui->startBtn->gameObject()); }));
    EXPECT_TRUE(Shown(ui->notReadyBtn));
    EXPECT_FALSE(Shown(ui->readyBtn));
    EXPECT_EQ(ui->startBtn->subText->text(), L("NoMapSetYet"));
    // The button is shown and yet disabled, so the host can read the reason.
    EXPECT_FALSE(ui->startBtn->btn->interactable());
    EXPECT_EQ(bo.EventArgument("OnRemotePlayerReadyStateChange"), "Ann");

    // A map makes everyone not ready; ready again, Bo is the one not ready.
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Kai";
    map->Name = "Tide";
    map->MapperNick = "Mo";
    ProjectManagement::DifficultyInfo hard;
    hard.name = "Hard";
    hard.stars = 7;
    LobbyManager::ChangeMap(map, hard);
    // The new map's reset has to arrive before the host gets ready again, or it could undo the
    // second click.
    ASSERT_TRUE(Frames([this] { return !Shown(ui->startBtn->gameObject()); }));
    ui->OnReadyButtonClick();
    ASSERT_TRUE(Frames([this] { return Shown(ui->startBtn->gameObject()); }));
    EXPECT_EQ(ui->startBtn->mainText->text(), L("ForceStart"));
    // Bo is the single member not ready. That changes the label to a forced start but does not
    // disable the button.
    EXPECT_EQ(ui->startBtn->subText->text(), L("NotReadyPlayers", {"1"}));
    EXPECT_TRUE(ui->startBtn->btn->interactable());
    // The last argument is the state as a number; 1 is ready.
    bo.Result("ChangeReadyState", {id, "Bo", 1});
    ASSERT_TRUE(Frames([this] { return ui->startBtn->subText->text() == L("AllPlayersReady"); }));
    EXPECT_EQ(ui->startBtn->mainText->text(), L("Start"));
    EXPECT_EQ(ui->slots[1]->readyIndicatorImage->color, ui->slots[1]->readyColor);

    // Bo downloads: only Bo's slot shows it.
    bo.Result("OnLobbyStartDownloading", {id, "Bo"});
    // The percent goes from Bo to the server and back to the game, where 40 becomes the text 40%
    // on his slot.
    bo.Result("OnLobbyDownloadProgress", {id, "Bo", 40});
    ASSERT_TRUE(Frames([this] { return ui->slots[1]->progressText->text() == "40%"; }));
    EXPECT_TRUE(Shown(ui->slots[1]->progressBar->gameObject()));
    EXPECT_EQ(ui->slots[1]->readyIndicatorImage->color, ui->slots[1]->downloadingColor);

    // The host's panel for Bo: host rights and kick; for the own slot neither.
    ui->slots[0]->OnMoreButtonClick();
    LobbyActionsLocker* panel = screens.actions;
    EXPECT_TRUE(Shown(panel->locker));
    EXPECT_FALSE(Shown(panel->kickBtn));
    EXPECT_FALSE(Shown(panel->friendInviteBtn));
    ui->slots[1]->OnMoreButtonClick();
    EXPECT_TRUE(Shown(panel->kickBtn));
    EXPECT_TRUE(Shown(panel->hostRightsBtn));
    EXPECT_TRUE(Shown(panel->friendInviteBtn));
    // A fast server may have answered already: the press comes before the account here.
    panel->account = nullptr;
    panel->Kick();
    EXPECT_TRUE(Shown(panel->locker)) << "nothing happens before Bo's account has come";
    EXPECT_TRUE(bo.NoEvent("OnLobbyPlayerKick", 100ms));
    // Opening the panel again asks for the account once more, because the line above threw the
    // first answer away.
    ui->slots[1]->OnMoreButtonClick();
    ASSERT_TRUE(Frames([&] { return panel->account != nullptr; }));
    EXPECT_EQ(panel->rankText->text().substr(0, 1), "#");
    panel->Kick();
    EXPECT_FALSE(Shown(panel->locker));
    EXPECT_EQ(bo.EventArgument("OnLobbyPlayerKick")["player"]["nick"], "Bo");
    // The slot is cleared when the server's event comes in, not at the press, so it is awaited.
    ASSERT_TRUE(Frames([this] { return ui->slots[1]->player == nullptr; }));
    EXPECT_FALSE(Shown(ui->slots[1]->textsParent));
    // The label follows the change of members: without Bo the ready host is everyone.
    EXPECT_EQ(ui->startBtn->subText->text(), L("AllPlayersReady"));

    // The name goes to the server once the host is done with the field.
    HubPlayer& cy = Other("Cy");
    // Bo is out by now, so another member is needed to hear what the lobby is told next.
    cy.Result("JoinLobby", {id, "Cy"});
    ui->nameInputField->SetText("Tide night");
    // Setting the text alone sends nothing. This handler stands for the end of editing, and its
    // call sends the new name.
    ui->OnRenameLobbyInputFieldChange();
    EXPECT_EQ(cy.EventArgument("OnLobbyRename"), "Tide night");
    ASSERT_TRUE(Frames([] { return LobbyManager::lobby->Name == "Tide night"; }));
    EXPECT_EQ(ui->lobbyNameText->text(), "Tide night");

    // The host leaves: back on the rooms page, and Cy is the host.
    ui->LeaveLobby();
    // The rooms page is back at once, without waiting for the server; the lobby itself is let go
    // of a little later, hence the wait below.
    EXPECT_TRUE(Shown(ui->roomsPage));
    EXPECT_EQ(cy.EventArgument("OnLobbyHostChange")["player"]["nick"], "Cy");
    ASSERT_TRUE(Frames([] { return LobbyManager::lobby == nullptr; }));
}

TEST_F(LobbyScreensTest, AMemberSeesTheHostsPageFromTheOtherSide) {
    LogIn();
    HubPlayer& bo = Other("Bo");
    int32_t id = bo.Result("CreateLobby", {"Bo"})["id"];
    ui->RefreshLobbiesList();
    ASSERT_TRUE(Listed(1));
    Rows()[0]->OnJoinButtonClick();
    // The game's player joined second and so sits in slot 1. Waiting for the slot as well makes
    // sure that the page has been filled.
    ASSERT_TRUE(Frames([this] { return LobbyManager::lobby && ui->slots[1]->player; }));
    EXPECT_FALSE(Shown(ui->hostNameContainer));
    EXPECT_TRUE(Shown(ui->nonHostNameContainer));
    EXPECT_EQ(ui->lobbyNameText->text(), "Bo's lobby");

    bo.Result("ChangeLobbyPassword", {id, "k"});
    ASSERT_TRUE(Frames([this] { return Shown(ui->lockImage); }));
    bo.Result("RenameLobby", {id, "<color=red>Bo</color>"});
    ASSERT_TRUE(Frames([this] { return ui->lobbyNameText->text() == "<color=red>Bo</color>"; }));
    // With rich text on, the tags would colour the name and vanish from view instead of being
    // read.
    EXPECT_FALSE(ui->lobbyNameText->supportRichText) << "a name is shown as typed";

    // The member's panel for the host: no host rights, no kick.
    ui->slots[0]->OnMoreButtonClick();
    EXPECT_FALSE(Shown(screens.actions->kickBtn));
    EXPECT_FALSE(Shown(screens.actions->hostRightsBtn));
    screens.actions->Close();

    // Host rights come to the game's player: the fields show.
    bo.Result("ChangeLobbyHost", {id, "Ann"});
    ASSERT_TRUE(Frames([this] { return Shown(ui->hostNameContainer); }));
    EXPECT_FALSE(Shown(ui->nonHostNameContainer));

    // Bo gets the host back and kicks the game's player: back on the rooms page.
    SA::Lobby::ChangeHost(id, "Bo");
    ASSERT_TRUE(Frames([this] { return Shown(ui->nonHostNameContainer); }));
    bo.Result("KickPlayerFromLobby", {id, "Ann"});
    ASSERT_TRUE(Frames([this] { return LobbyManager::lobby == nullptr && Shown(ui->roomsPage); }));
}

TEST_F(LobbyScreensTest, TheChatShowsTextAsTypedMergesASendersLinesAndSaysWhoTypes) {
    LogIn();
    ui->CreateLobby();
    ASSERT_TRUE(Frames([] { return LobbyManager::lobby != nullptr; }));
    int32_t id = LobbyManager::lobby->Id;
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});
    LobbyChatUIManager* chat = screens.chat;
    ASSERT_TRUE(Frames([this] { return Bubbles().size() == 1; })) << "Bo's join";

    // Sends a message as Bo in the form the server relays: an object with the sender's nick and
    // the text.
    auto say = [&](const std::string& text) {
        bo.Result("SendLobbyPlayerMessage", {id, Json::object({{"playerNick", "Bo"}, {"message", text}})});
    };
    bo.Result("OnLobbyPlayerStartTyping", {id, "Bo"});
    ASSERT_TRUE(Frames([&] { return Shown(chat->typingBar); }));
    EXPECT_EQ(chat->typingText->text(), L("TypingOne", {"Bo"}));
    // One message with everything the decoration has to handle: tags that must not work, the
    // player's nick in another case, and a link that is too long to show.
    say("<b>gg</b> ANN, see https://korvane.app/maps/tide-night-remix-extended-version-2?x=1");
    say("second line");
    // Two bubbles for three things: Bo's join and one bubble for both of his messages, the second
    // joined on as a new line.
    ASSERT_TRUE(Frames([this] {
        return Bubbles().size() == 2 && Bubbles()[1]->messageText->text().find("second") != std::string::npos;
    }));
    EXPECT_FALSE(Shown(chat->typingBar)) << "a message ends the sender's typing";

    LobbyChatMessagePresenter* bubble = Bubbles()[1];
    EXPECT_EQ(bubble->nickText->text(), "Bo");
    // The text without its working tags is what the player sees. A typed tag is broken by an
    // invisible character after the opening bracket, which is why the search below leaves that
    // bracket out.
    std::string shown = engine::ui::StripRichText(bubble->messageText->text());
    // The tags Bo typed are shown, the nick as the lobby spells it, the link cut short.
    EXPECT_NE(shown.find("b>gg"), std::string::npos) << shown;
    EXPECT_EQ(engine::ui::ParseRichText(bubble->messageText->text())[0].bold, false);
    EXPECT_NE(shown.find("Ann, see"), std::string::npos) << shown;
    const std::string link = "https://korvane.app/maps/tide-night-remix-extended-version-2?x=1";
    // The link has 64 characters. The first 30, three dots and the last 10 remain, 43 in all.
    EXPECT_NE(shown.find(link.substr(0, 30) + "..." + link.substr(link.size() - 10)), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nsecond line"), std::string::npos);
    EXPECT_TRUE(bubble->hasMention);
    EXPECT_EQ(bubble->backgroundImage->color, bubble->pingedColor);
    ASSERT_EQ(bubble->links->links.size(), 1u);
    // Only the display is cut: pressing the link has to open the full address.
    EXPECT_EQ(bubble->links->links[0].address, link);

    // A leave between two of Bo's messages parts them.
    Other("Cy").Result("JoinLobby", {id, "Cy"});
    say("third");
    // Bo's join, his merged lines, Cy's join and the new message make four. The note in between is
    // what stops the third message from joining the second bubble.
    ASSERT_TRUE(Frames([this] { return Bubbles().size() == 4; }));
    EXPECT_FALSE(Bubbles()[3]->hasMention);

    // The own message goes out as typed; one of only spaces does not.
    chat->inputField->SetText("   ");
    // A message of white space is refused and stays in the field, so the player loses nothing.
    chat->OnSendButtonClick();
    EXPECT_EQ(chat->inputField->text(), "   ");
    // Text in the field is enough for the typing mark, even if it is just spaces that could not be
    // sent.
    EXPECT_EQ(bo.EventArgument("OnLobbyPlayerStartTyping"), "Ann");
    chat->inputField->SetText(" on my way ");
    chat->OnSendButtonClick();
    EXPECT_TRUE(chat->inputField->text().empty());
    // The spaces at both ends arrive as well: the check for an empty message does not trim what is
    // sent.
    EXPECT_TRUE(HeardMessage(bo, " on my way "));
    EXPECT_EQ(bo.EventArgument("OnLobbyPlayerStopTyping"), "Ann") << "the emptied field ends the mark";
    ASSERT_TRUE(Frames([this] { return Bubbles().size() == 5; }));
    EXPECT_EQ(Bubbles()[4]->nickText->text(), "Ann");
}

TEST(ChatTextTest, LinksAreCutToFortyThreeCharactersAndOpenOnlyAsWebAddresses) {
    using namespace InGame::Multiplayer::Lobby::Chat;
    // The part before the filling has 20 characters, so 23 more reach the limit exactly.
    const std::string exact = "https://korvane.app/" + std::string(23, 'a');  // 43
    const std::string longer = exact + "b";
    ASSERT_EQ(exact.size(), 43u);
    EXPECT_EQ(ShortLink(exact), exact);
    // At 44 characters the cut sets in. The tail starts at 34 to keep the last 10, and the result
    // is again 30 + 3 + 10 = 43 long.
    EXPECT_EQ(ShortLink(longer), longer.substr(0, 30) + "..." + longer.substr(34));
    EXPECT_EQ(ShortLink(longer).size(), 43u);

    // An address without a scheme gets https in front, a web scheme is accepted in any case and
    // left as typed, and another scheme gives no address, so there is nothing to open.
    EXPECT_EQ(OpenableAddress("www.korvane.app"), "https://www.korvane.app");
    EXPECT_EQ(OpenableAddress("HTTP://korvane.app"), "HTTP://korvane.app");
    EXPECT_EQ(OpenableAddress("javascript:alert(1)"), std::nullopt);

    struct Case {
        std::string text, nick;
        bool contains;
    };
    // Ignoring case has to work beyond the Latin alphabet, so Cyrillic and Scandinavian letters
    // are among the cases. An empty nick counts as not contained, or every message would mention a
    // player without one.
    for (const Case& c : std::vector<Case>{{"hi ANN", "Ann", true},
                                           {"привет АННА", "Анна", true},
                                           {"Ærø", "ærø", true},
                                           {"Annabel", "Bo", false},
                                           {"anything", "", false}})
        EXPECT_EQ(ContainsIgnoringCase(c.text, c.nick), c.contains) << c.text << " / " << c.nick;

    // A nick inside a link leaves the link whole; a nick with a tag in it is shown as typed.
    DecoratedText d = Decorate("www.bo.example/x and <i>Bo</i>", {"Bo", "<i>Bo"}, "Ann");
    // The nick Bo also matches the letters in the address. Decorating it there would break the
    // link, so links take precedence over nicks.
    ASSERT_EQ(d.links.size(), 1u);
    EXPECT_EQ(d.links[0].address, "www.bo.example/x");
    EXPECT_EQ(d.links[0].first, 0);
    // The three bytes are U+2060, a word joiner: it has no width, so the tag looks as typed but is
    // no longer read as one.
    EXPECT_NE(engine::ui::StripRichText(d.rich).find("<\xE2\x81\xA0i>"), std::string::npos) << d.rich;
    for (const auto& span : engine::ui::ParseRichText(d.rich)) EXPECT_FALSE(span.italic) << span.text;
}

}  // namespace
