#pragma once
// The fixture map "Artist-Song" by "mapper" (the fixture project with nine seconds of clicks; ten
// beats on Hard) unpacked into the maps folder, the menu as far as these tests need it (its scene
// controller with the loading screen), and the road from choosing the map to the running scene.
#include <chrono>
#include <filesystem>
#include <thread>

#include "PlaySceneFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneManager.h"
#include "maps/ProjectManager.h"
#include "platform/files/Files.h"
#include "platform/serial/Xml.h"
#include "scenes/LoadingScreen.h"

namespace play_test {

// The archive as the server publishes it: the project with its audio and a small orange cover.
inline std::string FixtureArchiveText() {
    using ProjectManagement::ProjectManager;
    Project archive = ProjectManager::LoadProject(testing_support::FixturePath("maps/dotnet/full.kru"));
    archive.audioExtension = Project::AudioExtension::Ogg;
    std::string audio = platform::files::ReadAll(testing_support::FixturePath("gameplay/clicks9.ogg")).value();
    archive.audioFile = std::vector<uint8_t>(audio.begin(), audio.end());
    engine::Texture cover(8, 8);
    cover.SetPixels(std::vector<engine::Color32>(64, engine::Color32(255, 140, 0, 255)));
    archive.hasImage = true;
    archive.imageExtension = Project::ImageExtension::Png;
    archive.image = cover.EncodeToPNG();
    return platform::xml::WriteDocument(archive);
}

inline void BuildMenuStandIn(const engine::Scene&) {
    engine::GameObject* o = engine::GameObject::Create("MenuController");
    auto* music = o->AddComponent<engine::AudioSource>();
    auto* controller = o->AddComponent<InGame::SceneManagement::SceneController>();
    controller->Init(InGame::SceneManagement::AddLoadingScreen(o, music));
}

class FixtureMapTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        std::filesystem::create_directories(dataPath() + "/temp");
        std::string temp = dataPath() + "/temp/Artist-Song.krz";
        platform::files::WriteAtomically(temp, FixtureArchiveText());
        ProjectManagement::ProjectManager::UnpackKrpFile(temp);
        engine::SceneManager::RegisterScene(gameplay::kGameSceneName, gameplay::BuildGameScene);
        BuildScene("Menu", BuildMenuStandIn);
    }

    static std::shared_ptr<InGame::Models::BasicMapData> Map(bool approved = false) {
        auto map = std::make_shared<InGame::Models::BasicMapData>();
        map->Author = "Artist";
        map->Name = "Song";
        map->MapperNick = "mapper";
        map->IsApproved = approved;
        return map;
    }
    static ProjectManagement::DifficultyInfo Hard() {
        ProjectManagement::DifficultyInfo d;
        d.name = "Hard";
        d.id = 1;
        d.stars = 7;
        return d;
    }

    // Chooses the map as the map page does (or the practice window) and waits until the playing
    // scene runs.
    void Start(std::vector<ModEnum> flags = {}, std::shared_ptr<InGame::Models::BasicMapData> map = Map(),
               bool practice = false) {
        std::vector<InGame::Menu::Mods::ModSO> mods;
        for (ModEnum f : flags) mods.push_back(Mod(f));
        auto* controller = InGame::SceneManagement::SceneController::instance.get();
        ASSERT_NE(controller, nullptr);
        controller->LoadScene(practice ? SceneloadParameters::AuthorMusicPreset(map, Hard(), 0, 1, 1, {})
                                       : SceneloadParameters::AuthorMusicPreset(map, Hard(), mods));
        WaitForGame();
    }
    // The loaders decode the music on worker threads, so the frames wait for them in real time.
    template <class Done>
    void StepUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        auto giveUp = std::chrono::steady_clock::now() + limit;
        for (int frame = 0; !done() && std::chrono::steady_clock::now() < giveUp; ++frame) {
            Step();
            if (frame > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void WaitForGame() {
        StepUntil([this] { return gm() && gm()->ready() && gm()->IsGameStartingMap; });
        ASSERT_TRUE(gm() && gm()->ready()) << "the playing scene did not start";
    }
    InGame::Game::HP::HPManager* hp() const { return gm()->hpManager.get(); }
};

}  // namespace play_test
