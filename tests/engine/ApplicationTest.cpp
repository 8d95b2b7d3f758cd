/*
 * Checks where the application gets its data folder and how it opens links, using a fake backend
 * that returns a chosen folder and records each link. One test runs both cases in turn: first
 * without KORVANE_DATA_DIR, when the backend's folder is used, then with it, when the variable
 * wins. Application state and the environment are shared by the process, so the state is reset
 * between the cases.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Backend.h"

namespace {

// A platform of its own: where it keeps files and which links it was asked to open.
class FakePlatform : public engine::Backend {
public:
    explicit FakePlatform(std::string folder) : folder_(std::move(folder)) {}
    bool Open() override { return true; }
    bool PumpEvents() override { return true; }
    double NextFrameDelta() override { return 1.0 / 60; }
    void Draw() override {}
    void Close() override {}
    std::string PersistentDataFolder() const override { return folder_; }
    bool OpenUrl(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;

private:
    std::string folder_;
};

class ApplicationTest : public testing_support::EngineTest {};

TEST_F(ApplicationTest, DataFolderAndLinksGoThroughTheBackendUnlessTheEnvironmentNamesTheFolder) {
    testing_support::TempDir platformFolder;
    // The folder is given with a slash at its end and expected back without it.
    FakePlatform platform(platformFolder.path() + "/korvane/");
    engine::Application::ResetForTests();  // forget the test's folder: ask the platform
    engine::Application::UseBackend(&platform);
    unsetenv("KORVANE_DATA_DIR");
    EXPECT_EQ(engine::Application::persistentDataPath(), platformFolder.path() + "/korvane");

    engine::Application::OpenURL("https://example.org/a?b=1");
    EXPECT_EQ(platform.opened, std::vector<std::string>{"https://example.org/a?b=1"});
    EXPECT_EQ(engine::Application::lastOpenedURL(), "https://example.org/a?b=1");

    // The path was already asked for above, so the state is reset and the backend set again before
    // the variable is tried.
    engine::Application::ResetForTests();
    engine::Application::UseBackend(&platform);
    setenv("KORVANE_DATA_DIR", (platformFolder.path() + "/override").c_str(), 1);
    EXPECT_EQ(engine::Application::persistentDataPath(), platformFolder.path() + "/override");
    unsetenv("KORVANE_DATA_DIR");
    engine::Application::ResetForTests();
}

}  // namespace
