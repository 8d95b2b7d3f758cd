// The editor's request file, from the menu's poll to the playing scene, with a real project and
// its audio in the editor's own maps folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HandoverFixture.h"
#include "engine/core/Application.h"
#include "scenes/SceneControllerUI.h"
#include "scenes/TestManager.h"

namespace {

namespace fs = std::filesystem;
using InGame::SceneManagement::SceneController;

class EditorHandoverTest : public testing_support::EngineTest {};

TEST_F(EditorHandoverTest, AnEditorTestRequestPlaysTheEditorsProject) {
    // The game's files folder beside the editor's, as on a phone.
    std::string data = dataPath() + "/Android/data/com.korvane.game/files";
    engine::Application::SetPersistentDataPath(data);
    handover_test::RegisterGameScenes();
    engine::SceneManager::LoadScene("Menu");
    Step();

    // The editor's copy of "Artist-Song": the published fixture map, moved to its maps folder.
    handover_test::PublishMap(data);
    std::string editor = dataPath() + "/Android/data/com.OSTELIN.KorvaneEditor/files/Maps/Artist-Song";
    fs::create_directories(editor);
    for (const char* ext : {".kru", ".ogg"})
        fs::copy_file(data + "/maps/Artist-Song/mapper/Artist-Song" + ext, editor + "/Artist-Song" + ext);
    fs::remove_all(data + "/maps");
    fs::create_directories(data + "/data/moderation");
    std::ofstream(data + "/data/moderation/request.json") << R"({"type":0,"trackname":"Artist-Song","difficultyId":1})";

    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int menu = engine::SceneManager::GetActiveScene().handle;
    while (engine::SceneManager::GetActiveScene().handle == menu && std::chrono::steady_clock::now() < giveUp) {
        // What the menu does every frame.
        Testing::TestManager::CheckUpdates();
        Testing::TestManager::CheckModerationUpdates();
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(engine::SceneManager::GetActiveScene().name, "Game");
    EXPECT_FALSE(fs::exists(data + "/data/moderation/request.json"));
    ASSERT_NE(LoadingData::project, nullptr);
    EXPECT_EQ(LoadingData::project->author, "Artist");
    EXPECT_EQ(LoadingData::project->name, "Song");
    ASSERT_NE(LoadingData::aclip, nullptr);
    EXPECT_EQ(LoadingData::loadparams->Map->MapperNick, "[EDITOR TEST *]");
    EXPECT_EQ(LoadingData::loadparams->difficultyInfo->id, 1);
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

}  // namespace
