// korvane-server --run-game: the game's "/netconfig.json" points at the server while the game
// runs, and the player's own file is back afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/serial/Json.h"
#include "server/GameRunner.h"
#include "TestSupport.h"

using namespace gameserver;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The built server: KORVANE_BUILD_DIR when set, else beside this test binary's folder.
std::string ServerExecutable() {
    if (const char* build = std::getenv("KORVANE_BUILD_DIR")) return std::string(build) + "/server/korvane-server";
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (self.parent_path().parent_path() / "server" / "korvane-server").string();
}

class RunGameTest : public testing_support::EngineTest {};

TEST_F(RunGameTest, NetConfigPointsAtTheServerAndThePlayersFileComesBack) {
    fs::path file = fs::path(dataPath()) / "netconfig.json";
    auto previous = WriteNetConfig(dataPath(), "http://127.0.0.1:1234");
    EXPECT_FALSE(previous.has_value());
    auto config = platform::json::Parse(ReadFile(file));
    EXPECT_EQ(config["ServerType"], 1);
    EXPECT_EQ(config["ServerUrl"], "http://127.0.0.1:1234");
    RestoreNetConfig(dataPath(), previous);
    EXPECT_FALSE(fs::exists(file));

    { std::ofstream(file) << R"({"ServerUrl":"https://mine.example"})"; }
    previous = WriteNetConfig(dataPath(), "http://127.0.0.1:1234");
    EXPECT_EQ(previous, R"({"ServerUrl":"https://mine.example"})");
    RestoreNetConfig(dataPath(), previous);
    EXPECT_EQ(ReadFile(file), R"({"ServerUrl":"https://mine.example"})");
    EXPECT_FALSE(fs::exists(fs::path(dataPath()) / "netconfig.json.tmp"));
}

TEST_F(RunGameTest, RunProgramPassesArgumentsWithoutAShellAndReturnsTheExitCode) {
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", "exit 7"}), 7);
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", "test \"$0\" = 'a b;c'", "a b;c"}), 0);
    EXPECT_EQ(RunProgram("/no/such/game", {}), 127);
}

TEST_F(RunGameTest, TheExecutableRunsTheGameAgainstItselfAndStopsWithIt) {
    std::string exe = ServerExecutable();
    if (exe.empty() || !fs::exists(exe)) GTEST_SKIP() << "korvane-server is not built";
    std::string command = "KORVANE_DATA_DIR='" + dataPath() + "' '" + exe + "' --data '" + dataPath() +
                          "/server' --run-game /bin/sh -c 'cat \"$KORVANE_DATA_DIR/netconfig.json\"; exit 3' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 3) << output;

    auto line = output.find("listening on http://127.0.0.1:");
    ASSERT_NE(line, std::string::npos) << output;
    std::string url = output.substr(line + 13, output.find('\n', line) - line - 13);
    EXPECT_NE(output.find("\"ServerUrl\": \"" + url + "\""), std::string::npos) << output;
    EXPECT_NE(output.find("\"ServerType\": 1"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(fs::path(dataPath()) / "netconfig.json"));
}

TEST_F(RunGameTest, HelpNamesEveryOption) {
    std::string exe = ServerExecutable();
    if (exe.empty() || !fs::exists(exe)) GTEST_SKIP() << "korvane-server is not built";
    FILE* pipe = popen(("'" + exe + "' --help").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    for (const char* option : {"--host", "--port", "--data", "--keep-alive", "--client-timeout", "--handshake-timeout",
                               "--set-role", "--control", "--run-game", "--help"})
        EXPECT_NE(output.find(option), std::string::npos) << option;
}

}  // namespace
