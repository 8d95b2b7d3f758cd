// The game's lobby state against the local game server's lobbies: the game's own player over the
// game's hub connection, the other members on bare test clients.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "LobbyFixture.h"
#include "engine/core/GameObject.h"
#include "gameplay/LobbyGame.h"
#include "maps/LoadingData.h"
#include "maps/ProjectManager.h"
#include "scenes/SceneController.h"
#include "scenes/SceneControllerUI.h"

namespace {

using namespace lobby_test;
using engine::LogLevel;
using InGame::Game::LobbyGame::RunningLobbyId;
using InGame::Game::Scoring::Mods::ModEnum;

// Slots are handed out lowest first: Ann creates and gets 0, Bo joins into 1, Cy into 2. Bo's
// leave frees 1, so Di gets 1 and not 3. The game's own copy follows through events, which is why
// its state is checked only after pumping.
TEST_F(LobbyTest, CreatingMakesTheGamesPlayerHostInTheFirstSlotAndOthersJoinTheNextFreeSlots) {
    ConnectGame();
    int32_t id = CreateLobby();
    ASSERT_NE(LobbyManager::lobby, nullptr);
    ASSERT_EQ(LobbyManager::lobby->Players.size(), 1u);
    // lobbyPlayer and the entry in Players must be one object, not two equal ones, so that a
    // change made through either shows in both.
    EXPECT_EQ(LobbyManager::lobbyPlayer, LobbyManager::lobby->Players[0]) << "the very member object";
    EXPECT_EQ(LobbyManager::lobbyPlayer->Player.Nick, "Ann");
    EXPECT_EQ(LobbyManager::lobbyPlayer->SlotIndex, 0);
    EXPECT_TRUE(LobbyManager::lobbyPlayer->IsHost);
    EXPECT_EQ(RunningLobbyId(), std::optional(id)) << "the playing scene sees the lobby";

    HubPlayer& bo = Other("Bo");
    Json joined = bo.Result("JoinLobby", {id, "Bo"});
    EXPECT_EQ(MemberOf(joined, "Bo")["slotIndex"], 1);
    EXPECT_EQ(MemberOf(joined, "Bo")["isHost"], false);
    EXPECT_EQ(MemberOf(joined, "Ann")["isHost"], true);
    EXPECT_TRUE(bo.NoEvent("OnLobbyPlayerJoin")) << "the joiner is not told of its own join";
    // Bo's answer came over Bo's own connection. The game learns of the join from a separate
    // event, so its copy has to be waited for.
    ASSERT_TRUE(Pump([&] { return Holds("Bo"); }));
    EXPECT_EQ(LobbyManager::lobby->FindPlayer("Bo")->SlotIndex, 1);

    HubPlayer& cy = Other("Cy");
    EXPECT_EQ(MemberOf(cy.Result("JoinLobby", {id, "Cy"}), "Cy")["slotIndex"], 2);
    Json told = bo.EventArgument("OnLobbyPlayerJoin");
    EXPECT_EQ(told["player"]["nick"], "Cy");
    EXPECT_EQ(bo.EventArgument("OnLobbySystemMessage")["messageType"], 0);
    bo.Result("LeaveLobby", {id, "Bo"});
    HubPlayer& di = Other("Di");
    EXPECT_EQ(MemberOf(di.Result("JoinLobby", {id, "Di"}), "Di")["slotIndex"], 1) << "the lowest free slot";

    auto listed = Await(LobbyManager::GetLobbies());
    ASSERT_EQ(listed.size(), 1u);
    // GetLobbies hands back the list and also keeps it in lobbies, and both hold the same lobby.
    // The three players counted next are Ann, Cy and Di.
    EXPECT_EQ(LobbyManager::lobbies->at(0), listed[0]);
    EXPECT_EQ(listed[0]->Players.size(), 3u);
    EXPECT_EQ(listed[0]->Name, "Ann's lobby");
    ASSERT_TRUE(Pump([&] { return Holds("Di") && !Holds("Bo"); }));
}

// The host takes slot 0 and nine joins take 1 to 9, which makes ten. The eleventh join gets a null
// result, not an error, so a caller has to look at the answer to notice the refusal.
TEST_F(LobbyTest, ALobbyIsFullAtTenAndAnEleventhJoinIsRefused) {
    ConnectGame();
    int32_t id = CreateLobby();
    for (int i = 1; i < 10; ++i) {
        std::string nick = "P" + std::to_string(i);
        EXPECT_EQ(MemberOf(Other(nick).Result("JoinLobby", {id, nick}), nick)["slotIndex"], i);
    }
    EXPECT_TRUE(Other("Late").Result("JoinLobby", {id, "Late"}).is_null());
    ASSERT_TRUE(Pump([&] { return LobbyManager::lobby->Players.size() == 10; }));
    // Nothing signals that an event did not come, so the test gives a stray join 100 ms to arrive
    // before it checks that Late is absent.
    PumpFor(100ms);
    EXPECT_FALSE(Holds("Late"));
}

// Host rights follow the order of joining: Bo, Cy, then the game's player. Each leave of a host
// moves them one further, and the lobby disappears only when nobody is left to take them.
TEST_F(LobbyTest, TheHostLeavingHandsHostToTheNextMemberAndTheLastLeaveRemovesTheLobby) {
    ConnectGame();
    HubPlayer& bo = Other("Bo");
    int32_t id = bo.Result("CreateLobby", {"Bo"})["id"];
    HubPlayer& cy = Other("Cy");
    cy.Result("JoinLobby", {id, "Cy"});
    // A lobby object with nothing but its id is enough to join by. The members come from the
    // server's answer.
    auto lobbyToJoin = std::make_shared<Lobby>();
    lobbyToJoin->Id = id;
    ASSERT_TRUE(Await(LobbyManager::JoinLobby(lobbyToJoin)));
    EXPECT_EQ(LobbyManager::lobbyPlayer->SlotIndex, 2);
    EXPECT_FALSE(LobbyManager::lobbyPlayer->IsHost);

    // Bo, the host, leaves: Cy joined after Bo, so Cy is the next.
    bo.Result("LeaveLobby", {id, "Bo"});
    EXPECT_EQ(cy.EventArgument("OnLobbyPlayerLeave")["player"]["nick"], "Bo");
    EXPECT_EQ(cy.EventArgument("OnLobbyHostChange")["player"]["nick"], "Cy");
    // The leave and the change of host are two events, so the wait covers both. Stopping after the
    // first could catch the moment in which Bo is gone and Cy is not yet host.
    ASSERT_TRUE(Pump([&] { return !Holds("Bo") && LobbyManager::lobby->FindPlayer("Cy")->IsHost; }));
    EXPECT_FALSE(LobbyManager::lobbyPlayer->IsHost);

    // Cy, now host, leaves: the next after Cy is the game's player.
    cy.Result("LeaveLobby", {id, "Cy"});
    ASSERT_TRUE(Pump([&] { return LobbyManager::lobbyPlayer->IsHost; }));
    EXPECT_EQ(LobbyManager::lobby->Players.size(), 1u);

    // After the last leave the game holds no lobby and no own member, the playing scene sees no
    // lobby id, and the server has dropped its record.
    Await(LobbyManager::LeaveLobby());
    EXPECT_EQ(LobbyManager::lobby, nullptr);
    EXPECT_EQ(LobbyManager::lobbyPlayer, nullptr);
    EXPECT_EQ(RunningLobbyId(), std::nullopt);
    EXPECT_TRUE(Await(LobbyManager::GetLobbies()).empty());
    EXPECT_TRUE(ServerLobby(id).is_null());
}

// Covers a kick from both ends: first the game's player kicks as host, then it gives host away and
// is kicked itself, which must clear its lobby state just as a leave does.
TEST_F(LobbyTest, TheHostKicksAndAKickedGamePlayerIsInNoLobby) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    HubPlayer& cy = Other("Cy");
    bo.Result("JoinLobby", {id, "Bo"});
    cy.Result("JoinLobby", {id, "Cy"});
    // Without this wait the later check that Bo is gone could pass simply because Bo had not
    // arrived yet.
    ASSERT_TRUE(Pump([&] { return Holds("Bo") && Holds("Cy"); }));

    // Error returns the text of the server's refusal, so a non-empty string means the call was
    // turned down. The same reading holds for the other Error checks in these tests.
    EXPECT_NE(cy.Error("KickPlayerFromLobby", {id, "Bo"}), "") << "only the host kicks";
    LobbyManager::Kick("Bo");
    EXPECT_EQ(bo.EventArgument("OnLobbyPlayerKick")["player"]["nick"], "Bo") << "the kicked one hears it too";
    EXPECT_EQ(cy.EventArgument("OnLobbyPlayerKick")["player"]["nick"], "Bo");
    // A kick is announced with system message type 2, where a join is announced with 0 and a leave
    // with 1.
    EXPECT_EQ(cy.EventArgument("OnLobbySystemMessage")["messageType"], 2);
    ASSERT_TRUE(Pump([&] { return !Holds("Bo"); }));
    EXPECT_TRUE(MemberOf(ServerLobby(id), "Bo").is_null());

    // The host hands over and is kicked in turn.
    LobbyManager::GiveHostRights("Cy");
    EXPECT_EQ(cy.EventArgument("OnLobbyHostChange")["player"]["nick"], "Cy");
    ASSERT_TRUE(Pump([&] { return LobbyManager::lobby->FindPlayer("Cy")->IsHost; }));
    EXPECT_FALSE(LobbyManager::lobbyPlayer->IsHost);
    // This kick goes straight to the server from Cy's client, so the game can learn of it only
    // from the event it is sent.
    cy.Result("KickPlayerFromLobby", {id, "Ann"});
    ASSERT_TRUE(Pump([] { return LobbyManager::lobby == nullptr; }));
    EXPECT_EQ(LobbyManager::lobbyPlayer, nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "Kicked from lobby"));
}

// A rename or new password goes to the server, which tells every member, the sender included. A
// refused call leaves the held lobby as it was.
TEST_F(LobbyTest, RenameAndPasswordComeBackToEveryMember) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});

    Await(LobbyManager::RenameLobby("Night shift"));
    EXPECT_EQ(bo.EventArgument("OnLobbyRename"), "Night shift");
    // The finished call and the event that brings the name back are separate, so the held name is
    // waited for even after the await.
    ASSERT_TRUE(Pump([] { return LobbyManager::lobby->Name == "Night shift"; })) << "the sender hears it too";

    Await(LobbyManager::ChangePassword("hunter2"));
    EXPECT_EQ(bo.EventArgument("OnLobbyChangePassword"), "hunter2");
    ASSERT_TRUE(Pump([] { return LobbyManager::lobby->Password == "hunter2"; }));
    EXPECT_TRUE(LobbyManager::lobby->HasPassword());
    EXPECT_EQ(ServerLobby(id)["hasPassword"], true);

    EXPECT_NE(bo.Error("RenameLobby", {id, "Mine now"}), "") << "only the host renames";
    EXPECT_NE(bo.Error("ChangeLobbyPassword", {id, ""}), "");
    // A name of 200 characters is refused, and the refusal reaches the caller as an exception from
    // the awaited task. The name checked next must still be the last accepted one.
    EXPECT_THROW(Await(LobbyManager::RenameLobby(std::string(200, 'x'))), std::exception);
    EXPECT_EQ(LobbyManager::lobby->Name, "Night shift");
    // The password travels in events to the members but must not show up in any log line.
    for (const auto& line : log().lines()) EXPECT_EQ(line.text.find("hunter2"), std::string::npos) << line.text;
}

// A member's state is changed locally first and then sent on. The server accepts a change only
// from the member it concerns, only with a known state and only from someone in the lobby.
TEST_F(LobbyTest, ReadyStatesAreTheMembersOwnAndReachEveryone) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});
    ASSERT_TRUE(Pump([&] { return Holds("Bo"); }));

    LobbyManager::ChangeReadyState(ReadyState::Ready);
    EXPECT_EQ(LobbyManager::lobbyPlayer->State, ReadyState::Ready) << "at once, before the server answers";
    auto told = bo.Event("OnRemotePlayerReadyStateChange");
    ASSERT_TRUE(told);
    // States travel as numbers. Across these tests 0 is not ready, 1 is ready, 2 is downloading,
    // and 3 is what a member has once the game has started.
    EXPECT_EQ(*told, Json::array({"Ann", 1}));
    bo.Result("ChangeReadyState", {id, "Bo", 1});
    ASSERT_TRUE(Pump([&] { return LobbyManager::lobby->FindPlayer("Bo")->State == ReadyState::Ready; }));
    EXPECT_EQ(MemberOf(ServerLobby(id), "Ann")["state"], 1);

    EXPECT_NE(bo.Error("ChangeReadyState", {id, "Ann", 0}), "") << "nobody changes another's state";
    // Bo may change its own state, but 7 is no state, so this is refused for its value and not for
    // its sender.
    EXPECT_NE(bo.Error("ChangeReadyState", {id, "Bo", 7}), "");
    EXPECT_NE(Other("Cy").Error("ChangeReadyState", {id, "Cy", 1}), "") << "not a member";
    EXPECT_EQ(MemberOf(ServerLobby(id), "Bo")["state"], 1);
}

// A new map cancels every ready state, since members agreed to the earlier choice. The server
// resets its own record, and the host resets itself when its own change comes back as an event.
TEST_F(LobbyTest, AMapChangeMakesEveryMemberNotReady) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});
    bo.Result("ChangeReadyState", {id, "Bo", 1});
    LobbyManager::ChangeReadyState(ReadyState::Ready);
    // Both members must be seen as ready first. Otherwise the checks for not ready further down
    // would be met by the state everyone starts in.
    ASSERT_TRUE(Pump([&] { return Holds("Bo") && LobbyManager::lobby->FindPlayer("Bo")->State == ReadyState::Ready; }));

    LobbyManager::StartMapPicking();
    bo.EventArgument("OnHostStartChangingMap");
    ASSERT_TRUE(Pump([] { return LobbyManager::lobby->IsHostChangingMap; }));

    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Kai";
    map->Name = "Tide";
    map->MapperNick = "Mo";
    auto task = LobbyManager::ChangeMap(map, ProjectManagement::DifficultyInfo{"Hard", 7, 2});
    // The task has not been awaited and nothing has been pumped yet, so the map can only have been
    // set by the call itself. It is the caller's object, not a copy.
    EXPECT_EQ(LobbyManager::lobby->SelectedMap, map) << "held before the server answers";
    Await(task);
    auto change = bo.Event("OnLobbyMapChange");
    ASSERT_TRUE(change);
    // The event carries two arguments, the map and then the difficulty. The 7 stars are the second
    // value of the DifficultyInfo passed above.
    EXPECT_EQ((*change)[0]["author"], "Kai");
    EXPECT_EQ((*change)[1]["stars"], 7);
    Json onServer = ServerLobby(id);
    EXPECT_EQ(MemberOf(onServer, "Bo")["state"], 0);
    EXPECT_EQ(onServer["selectedMap"]["name"], "Tide");
    // Choosing the map also ends the picking that StartMapPicking announced, so no separate call
    // is needed to clear the flag.
    EXPECT_EQ(onServer["isHostChangingMap"], false);

    // The host hears the change too and goes back to not ready, which the others hear.
    ASSERT_TRUE(Pump([] { return LobbyManager::lobbyPlayer->State == ReadyState::NotReady; }));
    EXPECT_FALSE(LobbyManager::lobby->IsHostChangingMap);
    // Bo was also sent Ann's earlier change to ready under this event name, so the check looks for
    // these exact arguments and does not settle for the first event.
    EXPECT_TRUE(Heard(bo, "OnRemotePlayerReadyStateChange", Json::array({"Ann", 0})));
    // Bo sends back the very map and difficulty the server has just accepted, so only the sender
    // can be the reason for the refusal.
    EXPECT_NE(bo.Error("ChangeLobbyMap", {id, (*change)[0], (*change)[1]}), "") << "only the host";
}

// The start, progress and end of a download are reported to the other members but not echoed to
// the reporter. The start sets the state to downloading and the end sets it back to not ready, so
// a player still has to declare itself ready.
TEST_F(LobbyTest, DownloadReportsGoToTheOtherMembers) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});

    LobbyManager::PingStartDownloading();
    EXPECT_EQ(LobbyManager::lobbyPlayer->State, ReadyState::Downloading);
    EXPECT_EQ(bo.EventArgument("OnRemotePlayerStartDownloading"), "Ann");
    EXPECT_EQ(MemberOf(ServerLobby(id), "Ann")["state"], 2);
    LobbyManager::PingDownloadProgress(45);
    EXPECT_EQ(*bo.Event("OnRemotePlayerDownloadProgress"), Json::array({"Ann", 45}));
    LobbyManager::PingDownloadCompleted();
    EXPECT_EQ(LobbyManager::lobbyPlayer->State, ReadyState::NotReady);
    EXPECT_EQ(bo.EventArgument("OnRemotePlayerDownloaded"), "Ann");
    EXPECT_EQ(MemberOf(ServerLobby(id), "Ann")["state"], 0);

    bo.Result("OnLobbyStartDownloading", {id, "Bo"});
    ASSERT_TRUE(Pump([&] { return LobbyManager::lobby->FindPlayer("Bo")->State == ReadyState::Downloading; }));
    // Progress of 45 was passed on above, while 140 is out of range and is refused.
    EXPECT_NE(bo.Error("OnLobbyDownloadProgress", {id, "Bo", 140}), "");
    bo.Result("OnLobbyDownloaded", {id, "Bo"});
    ASSERT_TRUE(Pump([&] { return LobbyManager::lobby->FindPlayer("Bo")->State == ReadyState::NotReady; }));
    EXPECT_TRUE(bo.NoEvent("OnRemotePlayerStartDownloading")) << "no echo of the own report";
}

// Each call sends the flags of the whole list, and they replace the earlier ones. NoFail and Hard
// give 1 + 4 = 5, Hard alone gives 4, and an empty list gives 0. If flags were only ever added,
// the second call would still send 5.
TEST_F(LobbyTest, ModifierFlagsAreThoseOfTheChosenList) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});
    InGame::Menu::Mods::ModSO noFail, hard;
    noFail.modEnum = ModEnum::NoFail;
    hard.modEnum = ModEnum::Hard;

    LobbyManager::ChangeMods({noFail, hard});
    EXPECT_EQ(*bo.Event("OnRemotePlayerModsChange"), Json::array({"Ann", 5}));
    LobbyManager::ChangeMods({hard});
    EXPECT_EQ(*bo.Event("OnRemotePlayerModsChange"), Json::array({"Ann", 4}));
    ASSERT_EQ(LobbyManager::selectedMods.size(), 1u);
    // The member's own Mods field is waited for separately, as selectedMods can already be right
    // while that field is still to be updated.
    ASSERT_TRUE(Pump([] { return LobbyManager::lobbyPlayer->Mods == ModEnum::Hard; }));
    LobbyManager::ChangeMods({});
    EXPECT_EQ(*bo.Event("OnRemotePlayerModsChange"), Json::array({"Ann", 0}));
}

// Chat is relayed to the other members under the sender's nick, and the server compares that nick
// with the connection the message came over. Typing reports are relayed the same way, without an
// echo to the typist.
TEST_F(LobbyTest, ChatAndTypingReachTheMembersWithTheSendersOwnNick) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    HubPlayer& cy = Other("Cy");
    bo.Result("JoinLobby", {id, "Bo"});
    cy.Result("JoinLobby", {id, "Cy"});

    InGame::Multiplayer::Lobby::Chat::Models::LobbyPlayerChatMessage message;
    message.PlayerNick = "Ann";
    // The outer spaces must arrive unchanged: messages are not trimmed, although one made only of
    // spaces is refused below.
    message.Message = " hi all ";
    SA::Lobby::SendChatMessage(id, message);
    for (HubPlayer* member : {&bo, &cy}) {
        Json relayed = member->EventArgument("OnLobbyPlayerMessage");
        EXPECT_EQ(relayed["playerNick"], "Ann");
        EXPECT_EQ(relayed["message"], " hi all ");
    }
    Json forged = Json::object({{"playerNick", "Ann"}, {"message", "I quit"}});
    EXPECT_NE(bo.Error("SendLobbyPlayerMessage", {id, forged}), "") << "nobody writes as another";
    Json blank = Json::object({{"playerNick", "Bo"}, {"message", "  "}});
    EXPECT_NE(bo.Error("SendLobbyPlayerMessage", {id, blank}), "");

    SA::Lobby::StartTyping(id, "Ann");
    EXPECT_EQ(bo.EventArgument("OnLobbyPlayerStartTyping"), "Ann");
    EXPECT_EQ(cy.EventArgument("OnLobbyPlayerStartTyping"), "Ann");
    bo.Result("OnLobbyPlayerStopTyping", {id, "Bo"});
    EXPECT_EQ(cy.EventArgument("OnLobbyPlayerStopTyping"), "Bo");
    EXPECT_TRUE(bo.NoEvent("OnLobbyPlayerStopTyping")) << "the typist is not told";
}

// The lobby game with the game's player as host and two others: the start reaches everyone, the
// game's player loads the playing scene with the lobby's map, and the reports of the game reach
// the players still in it.
TEST_F(LobbyTest, TheLobbyGameStartsLoadsScoresFinishesAndEnds) {
    std::vector<std::string> heard;
    ConnectGame("Ann", [&heard] {
        auto subs = NetCore::Subs();
        subs->OnMultiplayerPlayersLoaded.Subscribe([&heard] { heard.push_back("loaded"); });
        subs->OnMultiplayerScoreUpdate.Subscribe([&heard](std::string nick, float score, int combo) {
            heard.push_back("score " + nick + " " + std::to_string(int(score)) + " x" + std::to_string(combo));
        });
        subs->OnMultiplayerPlayerFinished.Subscribe(
            [&heard](std::string nick, std::shared_ptr<KorvaneServer::Dtos::Mapping::ReplayData> replay) {
                // A missing replay is written as a dash, so it shows up as a wrong entry in the
                // list and the null pointer is never followed.
                heard.push_back("finished " + nick + " " + (replay ? replay->Nick : "-"));
            });
        subs->OnMultiplayerPlayerLeft.Subscribe([&heard](std::string nick) { heard.push_back("left " + nick); });
    });
    auto* controllerObject = engine::GameObject::Create("scene controller");
    auto* controller = controllerObject->AddComponent<InGame::SceneManagement::SceneController>();
    controller->Init(nullptr);
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    HubPlayer& cy = Other("Cy");
    bo.Result("JoinLobby", {id, "Bo"});
    cy.Result("JoinLobby", {id, "Cy"});

    EXPECT_NE(bo.Error("OnMultiplayerStartGame", {id}), "") << "only the host starts";
    // A start without a map is refused; the map is there once chosen and downloaded.
    SA::Multiplayer::StartGame(id);
    // The server must have received the start before its silence means anything. Otherwise the
    // next check could pass because the call was still on its way.
    ASSERT_TRUE(server->WaitForCall("OnMultiplayerStartGame"));
    EXPECT_TRUE(bo.NoEvent("OnMultiplayerGameStart"));
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Kai";
    map->Name = "Tide";
    map->MapperNick = "Mo";
    auto location = ProjectManagement::MapLocation::Of("Kai", "Tide", "Mo");
    std::filesystem::create_directories(location.mapperFolder);
    // The file at this place is what makes the map count as downloaded. The temporary stream
    // closes at the end of the statement, so the content is on disk before the game starts.
    std::ofstream(location.basePath + ".kru") << "<Project/>";
    // The list is filled directly and not through ChangeMods, so no mod change is sent. The load
    // parameters must take their mods from this list.
    LobbyManager::selectedMods.resize(1);
    LobbyManager::selectedMods[0].modEnum = ModEnum::NoBombs;
    Await(LobbyManager::ChangeMap(map, ProjectManagement::DifficultyInfo{"Hard", 7, 2}));
    bo.EventArgument("OnLobbyMapChange");
    SA::Multiplayer::StartGame(id);
    for (HubPlayer* member : {&bo, &cy}) {
        EXPECT_EQ(member->EventArgument("OnLobbyPlayStatusChanged"), true);
        EXPECT_TRUE(member->Event("OnMultiplayerGameStart"));
    }
    // The start reaches the host as an event like any other member, so the load parameters appear
    // only while pumping.
    ASSERT_TRUE(Pump([] { return LoadingData::loadparams != nullptr; })) << "the host starts like everyone";
    EXPECT_EQ(LoadingData::loadparams->Type, SceneloadParameters::LoadType::Author);
    EXPECT_EQ(LoadingData::loadparams->Map, LobbyManager::lobby->SelectedMap) << "the lobby's own map record";
    EXPECT_EQ(LoadingData::loadparams->Trackname(), "Kai-Tide");
    EXPECT_EQ(LoadingData::loadparams->Map->MapperNick, "Mo");
    EXPECT_EQ(LoadingData::loadparams->difficultyInfo->name, "Hard");
    ASSERT_EQ(LoadingData::loadparams->Mods.size(), 1u);
    EXPECT_EQ(LoadingData::loadparams->Mods[0].modEnum, ModEnum::NoBombs);
    EXPECT_TRUE(LobbyManager::lobby->IsPlaying);
    EXPECT_EQ(MemberOf(ServerLobby(id), "Bo")["state"], 3);
    EXPECT_NE(Other("Dee").Error("OnMultiplayerPlayerLoaded", {id, "Dee"}), "") << "not in the game";

    // Loading: asked before the last one is in the answer is false; everyone hears when all are in.
    // The game's own load is sent without waiting, so it goes last and the others wait for the news.
    bo.Result("OnMultiplayerPlayerLoaded", {id, "Bo"});
    EXPECT_EQ(bo.Result("OnMultiplayerAreAllPlayersLoaded", {id}), false);
    cy.Result("OnMultiplayerPlayerLoaded", {id, "Cy"});
    EXPECT_EQ(cy.Result("OnMultiplayerAreAllPlayersLoaded", {id}), false) << "Ann is still loading";
    // Ann is the third and last to report, which turns the answer to
    // OnMultiplayerAreAllPlayersLoaded from false to true and sends the news to all three.
    SA::Multiplayer::OnLoaded(id, "Ann");
    EXPECT_TRUE(bo.Event("OnMultiplayerPlayersLoaded"));
    EXPECT_TRUE(cy.Event("OnMultiplayerPlayersLoaded"));
    EXPECT_EQ(cy.Result("OnMultiplayerAreAllPlayersLoaded", {id}), true);
    ASSERT_TRUE(Pump([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"loaded"});

    // Scores go to the others in the game; alive changes likewise.
    bo.Result("OnMultiplayerScoreUpdate", {id, "Bo", 1250.5, 3});
    EXPECT_EQ(*cy.Event("OnMultiplayerScoreUpdate"), Json::array({"Bo", 1250.5, 3}));
    EXPECT_TRUE(bo.NoEvent("OnMultiplayerScoreUpdate"));
    // Ann's own score is not sent back to her, which is why no entry for 900 appears in heard at
    // the end.
    SA::Multiplayer::ScoreUpdate(id, "Ann", 900, 2);
    EXPECT_EQ(*bo.Event("OnMultiplayerScoreUpdate"), Json::array({"Ann", 900.0, 2}));
    cy.Result("OnMultiplayerPlayerAliveChanged", {id, "Cy", false});
    EXPECT_EQ(*bo.Event("OnMultiplayerPlayerAliveChanged"), Json::array({"Cy", false}));
    EXPECT_NE(bo.Error("OnMultiplayerScoreUpdate", {id, "Cy", 1.0, 1}), "") << "nobody scores for another";

    // Cy leaves the game; Bo and the game's player finish, and the game is over.
    cy.Result("OnMultiplayerPlayerLeft", {id, "Cy"});
    EXPECT_EQ(bo.EventArgument("OnMultiplayerPlayerLeft"), "Cy");
    // The replay names somebody else on purpose. The entry "finished Bo Bo" expected below shows
    // that the nick passed on is the sender's and not the one written in the replay.
    Json play = Json::object({{"nick", "Somebody"}, {"score", 4321.0}, {"grade", 1}});
    bo.Result("OnMultiplayerPlayerFinished", {id, "Bo", play});
    EXPECT_EQ(bo.EventArgument("OnMultiplayerPlayerFinished"), "Bo") << "the finisher's own row fills too";
    EXPECT_TRUE(cy.NoEvent("OnMultiplayerPlayerFinished")) << "Cy has left the game";
    // Leaving the game is not leaving the lobby: Cy is still listed, now as not ready. The game
    // goes on because Ann has not finished yet.
    EXPECT_EQ(MemberOf(ServerLobby(id), "Cy")["state"], 0);
    EXPECT_EQ(ServerLobby(id)["isPlaying"], true);
    KorvaneServer::Dtos::Mapping::ReplayData mine;
    mine.Score = 3000;
    // With Cy gone and Bo finished, Ann is the last one playing, so her finish ends the game. The
    // nick in her replay is not set here, yet it arrives as Ann.
    SA::Multiplayer::OnFinished(id, "Ann", mine);
    EXPECT_EQ(bo.EventArgument("OnLobbyPlayStatusChanged"), false);
    EXPECT_EQ(cy.EventArgument("OnLobbyPlayStatusChanged"), false) << "the lobby hears the game is over";
    ASSERT_TRUE(Pump([] { return !LobbyManager::lobby->IsPlaying; }));
    // Bo's score was sent as 1250.5, and the handler's conversion to int cuts it to 1250. Cy's
    // alive change is missing because no handler for it was subscribed.
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "score Bo 1250 x3", "left Cy", "finished Bo Bo",
                                               "finished Ann Ann"}));
}

// The map is chosen but no file is created for it, unlike in the test above. The game's player
// then stays in the lobby and reports that it left the game, so that the others are not kept
// waiting.
TEST_F(LobbyTest, AGameWithoutTheMapDownloadedKeepsThePlayerAndTellsTheGame) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});
    auto map = std::make_shared<InGame::Models::BasicMapData>();
    map->Author = "Kai";
    map->Name = "Gone";
    map->MapperNick = "Mo";
    Await(LobbyManager::ChangeMap(map, ProjectManagement::DifficultyInfo{"Easy", 2, 0}));
    SA::Multiplayer::StartGame(id);
    EXPECT_TRUE(bo.Event("OnMultiplayerGameStart"));
    ASSERT_TRUE(
        Pump([&] { return log().Contains(LogLevel::Warning, "lobby", "is not downloaded: the player stays"); }));
    EXPECT_EQ(bo.EventArgument("OnMultiplayerPlayerLeft"), "Ann");
    EXPECT_EQ(LoadingData::loadparams, nullptr);
    bo.Result("OnMultiplayerPlayerLoaded", {id, "Bo"});
    // Bo alone makes the game complete, since Ann's report took her out of those being waited for.
    EXPECT_EQ(bo.Result("OnMultiplayerAreAllPlayersLoaded", {id}), true) << "nobody waits for the player who stayed";
}

// The local state is cleared whatever the server answers, and the error ends up in the log instead
// of being thrown. The two sides may then differ, as the last check shows.
TEST_F(LobbyTest, ALeaveThatFailsStillLeaves) {
    ConnectGame();
    int32_t id = CreateLobby();
    // The replacement handler answers with an error and removes nobody, so the server still lists
    // the player afterwards.
    server->methods().Register("LeaveLobby",
                               [](gameserver::HubCall&) { return gameserver::HubReply::Error("the server is busy"); });
    EXPECT_NO_THROW(Await(LobbyManager::LeaveLobby()));
    EXPECT_EQ(LobbyManager::lobby, nullptr);
    EXPECT_EQ(LobbyManager::lobbyPlayer, nullptr);
    EXPECT_EQ(RunningLobbyId(), std::nullopt);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "the server is busy"));
    EXPECT_FALSE(ServerLobby(id).is_null()) << "the server kept the player, as it said";
}

// The server removes the member whose connection dropped and tells the rest, while the game
// notices the loss itself and runs the leave action it was given.
TEST_F(LobbyTest, ADroppedConnectionLeavesTheLobbyOnBothSides) {
    ConnectGame();
    HubPlayer& bo = Other("Bo");
    int32_t id = bo.Result("CreateLobby", {"Bo"})["id"];
    auto lobbyToJoin = std::make_shared<Lobby>();
    lobbyToJoin->Id = id;
    ASSERT_TRUE(Await(LobbyManager::JoinLobby(lobbyToJoin)));
    // The counter shows that one lost connection runs the leave action exactly once.
    int leaves = 0;
    LobbyManager::SetLeaveOnConnectionLoss([&leaves] {
        ++leaves;
        LobbyManager::LeaveLobby();
    });

    ASSERT_TRUE(server->Drop(gameConnection));
    EXPECT_EQ(bo.EventArgument("OnLobbyPlayerLeave")["player"]["nick"], "Ann");
    // Ann's join sent Bo a system message as well, so the check searches for the one with type 1,
    // the leave.
    EXPECT_TRUE(Heard(bo, "OnLobbySystemMessage", Json::array({{{"playerNick", "Ann"}, {"messageType", 1}}})));
    ASSERT_TRUE(Pump([] { return LobbyManager::lobby == nullptr; }));
    EXPECT_EQ(leaves, 1);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "The connection was lost while in lobby"));
    EXPECT_TRUE(MemberOf(ServerLobby(id), "Ann").is_null());
}

// This test sets no leave action of its own, so the lobby can only be cleared by what the new
// configuration brings along.
TEST_F(LobbyTest, ALostConnectionLeavesInEveryMenuVisitsConfiguration) {
    ConnectGame();
    // A later menu visit configures anew: the leave on a lost connection comes with it.
    NetCore::Configure([] { LobbyManager::Configuration(); });
    // Gives the new configuration time to take effect before a lobby is created and the connection
    // is cut.
    PumpFor(50ms);
    int32_t id = CreateLobby();
    ASSERT_TRUE(server->Drop(gameConnection));
    ASSERT_TRUE(Pump([] { return LobbyManager::lobby == nullptr; }));
    EXPECT_TRUE(ServerLobby(id).is_null()) << "the lobby went with its last member";
}

// Events that do not fit the held state must be ignored and logged. First they arrive with no
// lobby held, then with one held but naming unknown members or slots outside 0 to 9.
TEST_F(LobbyTest, HostileEventsChangeNothing) {
    ConnectGame();
    // Pushes go straight to the game's connection, past the server's own rules, so events it would
    // not send by itself can be tried. A failed assertion in here leaves only the lambda, not the
    // test.
    auto push = [&](const std::string& target, Json arguments) {
        ASSERT_TRUE(server->Push(gameConnection, target, std::move(arguments)));
    };
    // Each player built here claims to be host and ready, so if one were applied to a held member,
    // the host and state checks at the end would show it.
    auto player = [](const std::string& nick, int slot) {
        return Json::object({{"player", {{"nick", nick}}}, {"slotIndex", slot}, {"isHost", true}, {"state", 1}});
    };
    // With no lobby held.
    push("OnLobbyPlayerJoin", {player("Bo", 1)});
    push("OnLobbyRename", {"Taken"});
    push("OnLobbyPlayerKick", {player("Ann", 0)});
    push("OnRemotePlayerReadyStateChange", {"Ann", 1});
    // Events are handled in the order they were sent, so the log line for the last one shows that
    // the earlier ones have been dealt with.
    ASSERT_TRUE(
        Pump([&] { return log().Contains(LogLevel::Info, "lobby", "Ignored OnRemotePlayerReadyStateChange"); }));
    EXPECT_EQ(LobbyManager::lobby, nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "Ignored OnLobbyRename: no lobby is held"));

    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});
    ASSERT_TRUE(Pump([&] { return Holds("Bo"); }));
    auto held = LobbyManager::lobby;
    // This copies the list of members but not the members themselves, so the later comparison
    // notices any object that was added, removed or swapped.
    auto before = held->Players;
    push("OnLobbyPlayerJoin", {player("Zed", 12)});
    push("OnLobbyPlayerJoin", {player("Neg", -1)});
    push("OnRemotePlayerReadyStateChange", {"Nobody", 1});
    push("OnRemotePlayerModsChange", {"Nobody", 4});
    push("OnLobbyHostChange", {player("Nobody", 3)});
    push("OnLobbyPlayerLeave", {player("Nobody", 3)});
    // A leave that names the game's own player is ignored as well. A kick is different: it does
    // take the player out of the lobby.
    push("OnLobbyPlayerLeave", {player("Ann", 0)});
    push("OnLobbyPlayerKick", {player("Nobody", 3)});
    push("OnRemotePlayerStartDownloading", {"Nobody"});
    push("OnTest", Json::array());
    ASSERT_TRUE(server->Push(gameConnection, "OnRemotePlayerDownloaded", {"Nobody"}));
    ASSERT_TRUE(Pump([&] { return log().Contains(LogLevel::Info, "lobby", "Ignored OnRemotePlayerDownloaded"); }));
    EXPECT_EQ(LobbyManager::lobby, held);
    EXPECT_EQ(held->Players, before) << "the same member objects, no more and no fewer";
    EXPECT_TRUE(LobbyManager::lobbyPlayer->IsHost);
    EXPECT_FALSE(held->FindPlayer("Bo")->IsHost);
    EXPECT_EQ(held->FindPlayer("Bo")->State, ReadyState::NotReady);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "lobby", "slot 12, outside the ten slots"));
    EXPECT_EQ(LobbyManager::lobbyPlayer, held->FindPlayer("Ann"));
}

// A join counts only if the answer lists the own nick in one of the slots 0 to 9. Other members in
// slots outside that range are left out without spoiling the join.
TEST_F(LobbyTest, AJoinAnswerWithoutTheOwnNickIsARefusalAndStraySlotsAreLeftOut) {
    ConnectGame();
    Json answer;
    // The handler holds a reference to answer, so assigning a new value below changes what the
    // next join receives without registering again.
    server->methods().Register("JoinLobby",
                               [&answer](gameserver::HubCall&) { return gameserver::HubReply::Value(answer); });
    auto member = [](const std::string& nick, int slot) {
        return Json::object({{"player", {{"nick", nick}}}, {"slotIndex", slot}});
    };
    auto lobbyToJoin = std::make_shared<Lobby>();
    lobbyToJoin->Id = 5;

    answer = Json::object({{"id", 5}, {"name", "Elsewhere"}, {"password", "sesame"}, {"players", {member("Bo", 0)}}});
    EXPECT_FALSE(Await(LobbyManager::JoinLobby(lobbyToJoin)));
    EXPECT_EQ(LobbyManager::lobby, nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "lobby", "does not list Ann: taken as a refusal"));

    // A null answer is a refusal too and must leave no lobby behind.
    answer = Json();
    EXPECT_FALSE(Await(LobbyManager::JoinLobby(lobbyToJoin)));
    EXPECT_EQ(LobbyManager::lobby, nullptr);

    // The own nick only in a slot the page does not have is no place in the lobby either.
    answer = Json::object({{"id", 5}, {"players", {member("Bo", 0), member("Ann", 10)}}});
    EXPECT_FALSE(Await(LobbyManager::JoinLobby(lobbyToJoin)));

    // Slot 9 is the last valid one, so Ann is accepted where slot 10 was not. Zed in slot 12 is
    // dropped, which leaves Bo and Ann as the two members.
    answer = Json::object({{"id", 5}, {"players", {member("Bo", 0), member("Zed", 12), member("Ann", 9)}}});
    EXPECT_TRUE(Await(LobbyManager::JoinLobby(lobbyToJoin)));
    ASSERT_NE(LobbyManager::lobby, nullptr);
    EXPECT_EQ(LobbyManager::lobby->Players.size(), 2u);
    EXPECT_FALSE(Holds("Zed"));
    EXPECT_EQ(LobbyManager::lobbyPlayer->SlotIndex, 9);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "lobby", "lists Zed in slot 12"));
    for (const auto& line : log().lines()) EXPECT_EQ(line.text.find("sesame"), std::string::npos) << line.text;
}

// RefreshLobby updates the held objects in place and does not replace them, so pointers to the
// lobby and its members taken before the game stay valid and show the new state.
TEST_F(LobbyTest, BackFromTheGameTheFreshCopyMergesIntoTheHeldLobby) {
    ConnectGame();
    int32_t id = CreateLobby();
    HubPlayer& bo = Other("Bo");
    bo.Result("JoinLobby", {id, "Bo"});
    ASSERT_TRUE(Pump([&] { return Holds("Bo"); }));
    auto held = LobbyManager::lobby;
    auto own = LobbyManager::lobbyPlayer;
    auto boHeld = held->FindPlayer("Bo");

    // What the game's player missed in the playing scene, where nothing of the lobby listens.
    NetCore::Configure({});
    PumpFor(50ms);
    bo.Result("ChangeReadyState", {id, "Bo", 1});
    HubPlayer& cy = Other("Cy");
    cy.Result("JoinLobby", {id, "Cy"});
    PumpFor(100ms);
    // Confirms that the events really were missed. Otherwise the refresh would have nothing to
    // repair and the checks below would prove little.
    EXPECT_FALSE(Holds("Cy"));

    Await(LobbyManager::RefreshLobby());
    EXPECT_EQ(LobbyManager::lobby, held);
    EXPECT_EQ(LobbyManager::lobbyPlayer, own);
    EXPECT_EQ(held->FindPlayer("Bo"), boHeld);
    EXPECT_EQ(boHeld->State, ReadyState::Ready);
    EXPECT_TRUE(Holds("Cy"));

    // Dropped meanwhile (a lost connection in the playing scene): the player is in no lobby.
    server->methods().Register("GetLobby", [](gameserver::HubCall&) { return gameserver::HubReply::Value(Json()); });
    // The server now answers null, so the refresh clears the held lobby instead of keeping the old
    // one.
    Await(LobbyManager::RefreshLobby());
    EXPECT_EQ(LobbyManager::lobby, nullptr);
}

// An operation may be started on any thread, but its changes to the lobby state are carried out
// while the main thread pumps, so code on the main thread can read that state without a lock.
TEST_F(LobbyTest, OperationsStartedOnAWorkerWriteTheStateOnTheMainThread) {
    ConnectGame();
    engine::Task<bool> created;
    std::thread worker([&created] { created = LobbyManager::CreateAndJoinLobby(); });
    // The worker writes created, so it is joined before the main thread reads it. The operation
    // itself is completed by the pumping that follows.
    worker.join();
    // The main thread reads the state while the operation runs; only it writes it.
    bool seen = false;
    ASSERT_TRUE(Pump([&] {
        // The value is overwritten on each pass, so in the end it tells whether the lobby was in
        // place in the same pass that found the task done.
        seen = LobbyManager::lobby != nullptr;
        return created.isDone();
    }));
    EXPECT_TRUE(created.result());
    EXPECT_TRUE(seen);
    // The worker has ended by the next line, yet the state is unchanged because the change still
    // waits for the main thread. Called on the main thread, ChangeReadyState takes effect at once.
    std::thread([] { LobbyManager::ChangeReadyState(ReadyState::Ready); }).join();
    EXPECT_EQ(LobbyManager::lobbyPlayer->State, ReadyState::NotReady) << "not from the worker";
    ASSERT_TRUE(Pump([] { return LobbyManager::lobbyPlayer->State == ReadyState::Ready; }));
}

}  // namespace
