#pragma once
// The menu's pieces against the local game server: maps published to it, frames that run while
// its answers come in, and the map list pages built as the menu builds them.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "MapArchives.h"
#include "ServedTest.h"
#include "engine/core/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "maps/ProjectManager.h"
#include "net/NetConfigurationModel.h"
#include "net/NetCore.h"
#include "menu/lists/ListScreen.h"
#include "menu/lists/PageController.h"
#include "menu/lists/SearchUI.h"
#include "menu/lists/TrackListUI.h"
#include "platform/files/Files.h"

namespace menu_test {

class MenuServedTest : public testing_support::ServedTest {
protected:
    void SetUp() override {
        ServedTest::SetUp();
        engine::Application::SetScreenSize(1280, 720);
        InGame::Multiplayer::NetConfigurationModel config;
        config.ServerType = GameNet::NetCore::ConnectionType::Local;
        config.ServerUrl = server->baseUrl();
        GameNet::NetCore::SetConfig(config);
    }

    // Frames (each also drains the dispatcher) until `done` holds or the time is up.
    bool FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void FramesFor(std::chrono::milliseconds time) {
        FramesUntil([] { return false; }, time);
    }

    // "Author<i>-Track<i>" by "mapper<i>", approved when asked.
    void Publish(int count, bool approved = false, int from = 0) {
        for (int i = from; i < from + count; ++i)
            catalogue->Publish(testing_support::MakeArchive("Author" + std::to_string(i), "Track" + std::to_string(i),
                                                            "mapper" + std::to_string(i)),
                               approved);
    }

    // A map on the phone, unpacked from its archive.
    void Download(const std::string& author, const std::string& name, const std::string& nick) {
        std::string temp = ProjectManagement::ProjectManager::TempFolder();
        std::filesystem::create_directories(temp);
        std::string path = temp + "/" + author + "-" + name + ".krz";
        platform::files::WriteAtomically(path, testing_support::MakeArchive(author, name, nick));
        ProjectManagement::ProjectManager::UnpackKrpFile(path);
    }

    // The list pages on a canvas, with the list components on a controller object.
    TrackListUI* BuildLists() {
        engine::ui::Canvas* canvas = engine::ui::controls::ScreenCanvas("Menu canvas");
        controller = engine::GameObject::Create("MenuController");
        list = controller->AddComponent<TrackListUI>();
        pages = menu::BuildListPages(canvas->transform(), controller);
        pager = controller->GetComponent<PageController>();
        search = controller->GetComponent<Searching::SearchUI>();
        pages.authorPage->SetActive(true);
        Step();
        return list;
    }

    // Starts a refresh and runs frames until its routine has drawn the list.
    bool Drawn(const std::function<void()>& refresh) {
        int before = list->drawnLoads;
        refresh();
        return FramesUntil([&] { return list->drawnLoads > before; });
    }

    engine::GameObject* controller = nullptr;
    TrackListUI* list = nullptr;
    PageController* pager = nullptr;
    Searching::SearchUI* search = nullptr;
    menu::ListPages pages;
};

}  // namespace menu_test

#include <fstream>

#include "engine/core/SceneManager.h"
#include "menu/MenuScene.h"
#include "platform/http/Http.h"

namespace menu_test {

// The real menu scene, its connection pointed at the local game server.
class MenuSceneTest : public MenuServedTest {
protected:
    void StaticServicesOff() override {
        GameNet::NetCore::ResetForTests();
        platform::http::ResetForTests();
    }
    void WriteNetconfig(const std::string& url) {
        std::ofstream(dataPath() + "/netconfig.json") << "{\"ServerType\": 1, \"ServerUrl\": \"" << url << "\"}";
    }
    // The folders of a player who has played before.
    void MakeFolders() {
        for (const char* f : {"/maps", "/data", "/data/account"}) std::filesystem::create_directories(dataPath() + f);
    }
    menu::MenuRefs OpenMenu() {
        WriteNetconfig(server->baseUrl());
        BuildScene(menu::kMenuSceneName, menu::BuildMenuScene);
        return menu::Current();
    }
};

}  // namespace menu_test
