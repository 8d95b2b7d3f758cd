// korvane-server --run-game: the game's "/netconfig.json" points at the server while the game
// runs, and the player's own file is back afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/serial/Json.h"
#include "server/GameRunner.h"
#include "TestSupport.h"

// Checks that a game run swaps netconfig.json for one that names the server and undoes this
// afterwards, first by direct calls and then by running the built server as a child process. The
// fixture supplies paths inside the test's data folder, starts the server with a shell script in
// place of a game, and polls its output file and its exit. StartServer has to come before
// WaitForOutput and Output, because it sets the path they read. Tests that need the built server
// skip themselves when it is not found.
extern char** environ;

using namespace gameserver;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, not as an error, so WaitForOutput can poll
// before the output exists. Binary mode keeps the bytes exact for the comparisons.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The built server: KORVANE_BUILD_DIR when set, else beside this test binary's folder.
std::string ServerExecutable() {
    if (const char* build = std::getenv("KORVANE_BUILD_DIR")) return std::string(build) + "/server/korvane-server";
    // With the error_code overload a failed lookup does not throw: the result is an empty path,
    // which the tests take as a reason to skip.
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Two steps up from the binary, then into server: /b/tests/run gives /b/server/korvane-server.
    return (self.parent_path().parent_path() / "server" / "korvane-server").string();
}

class RunGameTest : public testing_support::EngineTest {
protected:
    fs::path File() const { return fs::path(dataPath()) / "netconfig.json"; }
    fs::path Backup() const { return dataPath() + kNetConfigBackup; }
    fs::path Marker() const { return dataPath() + kNoNetConfigMarker; }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line runs. Any earlier content is replaced.
    void WritePlayers(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }

    // The server with `script` as the game, its output in a file; its process id.
    pid_t StartServer(const std::string& script) {
        std::string exe = ServerExecutable();
        output_ = dataPath() + "/server-output.txt";
        // The server keeps its database in the test's folder, never in the player's own.
        std::vector<std::string> args{
            exe, "--data", dataPath() + "/server", "--no-demo-content", "--run-game", "/bin/sh", "-c", script};
        // These pointers refer into the strings of args, so args must stay alive and unchanged
        // until the spawn. The list ends with a null pointer, as exec requires.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string dataDir = "KORVANE_DATA_DIR=" + dataPath();
        std::vector<char*> env{dataDir.data()};
        // The inherited variable is left out so that the child sees one value only, the test's
        // folder put in above. 17 is the length of the compared prefix with its equals sign.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "KORVANE_DATA_DIR=", 17) != 0) env.push_back(*e);
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Truncating drops the output of an earlier start in the same test, so a later wait does
        // not match old text.
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Has to follow the open: descriptor 2 becomes a copy of the new descriptor 1, so both
        // streams land in one file and share its write position.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Waits until the server's output holds `text`.
    bool WaitForOutput(const std::string& text) {
        // 1000 tries with 10 ms between them give up after about ten seconds. The whole file is
        // read each time, so text that arrived in pieces is still found.
        for (int i = 0; i < 1000; ++i) {
            if (ReadFile(output_).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The exit code of the server, or -1 when it did not end in time.
    static int WaitForExit(pid_t pid) {
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the server still runs. A death by signal is
            // reported the way shells do it: SIGTERM, 15, becomes 143.
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Out of time: the server is killed and then reaped, so neither a running process nor a
        // zombie outlives the wait. -1 cannot be mistaken for a real exit code.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    std::string Output() const { return ReadFile(output_); }

private:
    std::string output_;
};

TEST_F(RunGameTest, NetConfigPointsAtTheServerAndThePlayersFileComesBack) {
    WriteNetConfig(dataPath(), "http://127.0.0.1:1234");
    auto config = platform::json::Parse(ReadFile(File()));
    EXPECT_EQ(config["ServerType"], 1);
    EXPECT_EQ(config["ServerUrl"], "http://127.0.0.1:1234");
    EXPECT_TRUE(fs::exists(Marker()));  // the player had none
    // With the marker present, restoring means deleting our file, as there is no older one to
    // bring back. The result is true when something was undone; the repeated call below finds
    // nothing and returns false.
    EXPECT_TRUE(RestoreNetConfig(dataPath()));
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_FALSE(fs::exists(Marker()));
    EXPECT_FALSE(RestoreNetConfig(dataPath()));

    WritePlayers(R"({"ServerUrl":"https://mine.example"})");
    WriteNetConfig(dataPath(), "http://127.0.0.1:1234");
    // The player's file is on the disk beside ours while the game runs.
    EXPECT_EQ(ReadFile(Backup()), R"({"ServerUrl":"https://mine.example"})");
    EXPECT_NE(ReadFile(File()).find("127.0.0.1:1234"), std::string::npos);
    EXPECT_TRUE(RestoreNetConfig(dataPath()));
    EXPECT_EQ(ReadFile(File()), R"({"ServerUrl":"https://mine.example"})");
    EXPECT_FALSE(fs::exists(Backup()));
    // No temporary file may remain once writing and restoring are done.
    EXPECT_FALSE(fs::exists(fs::path(dataPath()) / "netconfig.json.tmp"));
}

TEST_F(RunGameTest, WhatARunThatDidNotEndLeftIsPutBackFirstAndNeverOverwritten) {
    WritePlayers("players");
    WriteNetConfig(dataPath(), "http://127.0.0.1:1");
    // As after a crash: a second run finds the backup and our file.
    WriteNetConfig(dataPath(), "http://127.0.0.1:2");
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "server", "earlier run that did not end"));
    // The second write must not take our own file for the player's: the backup still holds the
    // text from before the first run.
    EXPECT_EQ(ReadFile(Backup()), "players");
    EXPECT_TRUE(RestoreNetConfig(dataPath()));
    EXPECT_EQ(ReadFile(File()), "players");

    // A file the player wrote meanwhile is not ours to replace: it stays, and so does the older one.
    WriteNetConfig(dataPath(), "http://127.0.0.1:3");
    WritePlayers("edited");
    EXPECT_TRUE(RestoreNetConfig(dataPath()));
    EXPECT_EQ(ReadFile(File()), "edited");
    // The older copy is kept under a .bad name, which frees the backup's name for the next run.
    EXPECT_EQ(ReadFile(Backup().string() + ".bad"), "players");
    EXPECT_FALSE(fs::exists(Backup()));
}

TEST_F(RunGameTest, RunProgramPassesArgumentsWithoutAShellAndReturnsTheExitCode) {
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", "exit 7"}), 7);
    // After -c, sh takes the next argument as $0. The space and the semicolon arrive inside one
    // argument; a shell in between would have split them.
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", "test \"$0\" = 'a b;c'", "a b;c"}), 0);
    // A program that cannot be started gives 127, the code shells use for a command not found.
    EXPECT_EQ(RunProgram("/no/such/game", {}), 127);
}

TEST_F(RunGameTest, TheExecutableRunsTheGameAgainstItselfAndStopsWithIt) {
    std::string exe = ServerExecutable();
    if (exe.empty() || !fs::exists(exe)) GTEST_SKIP() << "korvane-server is not built";
    // The game's script stands in single quotes, so the outer shell leaves the variable alone and
    // the inner one expands it. The closing 2>&1 brings the server's error output into the same
    // pipe.
    std::string command =
        "KORVANE_DATA_DIR='" + dataPath() + "' '" + exe + "' --data '" + dataPath() +
        "/server' --no-demo-content --run-game /bin/sh -c 'cat \"$KORVANE_DATA_DIR/netconfig.json\"; exit 3' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // pclose returns a wait status, not an exit code, so it is decoded below. The 3 comes from the
    // game's script and passes through the server and the outer shell.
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

TEST_F(RunGameTest, StoppingTheServerPutsThePlayersFileBackAndStopsTheGame) {
    std::string exe = ServerExecutable();
    if (exe.empty() || !fs::exists(exe)) GTEST_SKIP() << "korvane-server is not built";
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        WritePlayers("players");
        // exec puts sleep in the shell's place, so a signal to the game's process reaches sleep
        // itself. Its 30 seconds outlast the ten of WaitForExit, so a game that is not stopped
        // fails the test.
        pid_t server = StartServer("echo game-started; exec sleep 30");
        // The signal must wait for this text, which shows that the game has started; an earlier
        // one could hit the server during its own start.
        ASSERT_TRUE(WaitForOutput("game-started")) << Output();
        EXPECT_NE(ReadFile(File()).find("127.0.0.1"), std::string::npos);
        kill(server, signal);
        EXPECT_EQ(WaitForExit(server), 128 + signal) << Output();  // the game ended by the same signal
        EXPECT_EQ(ReadFile(File()), "players");
        EXPECT_FALSE(fs::exists(Backup()));
    }
}

TEST_F(RunGameTest, AfterACrashTheNextRunPutsThePlayersFileBack) {
    std::string exe = ServerExecutable();
    if (exe.empty() || !fs::exists(exe)) GTEST_SKIP() << "korvane-server is not built";
    WritePlayers("players");
    // $$ is the shell's process id, and exec keeps it, so game.pid names the sleeping game. It is
    // written before the echo and is therefore complete once the text is seen.
    pid_t server = StartServer("echo $$ > \"$KORVANE_DATA_DIR/game.pid\"; echo game-started; exec sleep 30");
    ASSERT_TRUE(WaitForOutput("game-started")) << Output();
    // SIGKILL cannot be caught, so the server gets no chance to put the file back.
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    pid_t game = std::atoi(ReadFile(fs::path(dataPath()) / "game.pid").c_str());
    // An empty or missing file gives 0, and kill with 0 would signal the test's own process group.
    if (game > 0) kill(game, SIGKILL);         // the orphaned game of the crashed run
    EXPECT_EQ(ReadFile(Backup()), "players");  // nothing put back yet: the crash left ours

    server = StartServer("cat \"$KORVANE_DATA_DIR/netconfig.json\"; exit 0");
    EXPECT_EQ(WaitForExit(server), 0) << Output();
    EXPECT_NE(Output().find("\"ServerType\": 1"), std::string::npos) << Output();  // the game still ran against us
    EXPECT_EQ(ReadFile(File()), "players");
    EXPECT_FALSE(fs::exists(Backup()));
}

TEST_F(RunGameTest, HelpNamesEveryOption) {
    std::string exe = ServerExecutable();
    if (exe.empty() || !fs::exists(exe)) GTEST_SKIP() << "korvane-server is not built";
    // popen reads standard output only, so the help text has to go there and not to standard
    // error.
    FILE* pipe = popen(("'" + exe + "' --help").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[1024];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    for (const char* option :
         {"--host", "--port", "--data", "--keep-alive", "--client-timeout", "--handshake-timeout", "--set-role",
          "--control", "--run-game", "--publish", "--approved", "--no-demo-content", "--help"})
        EXPECT_NE(output.find(option), std::string::npos) << option;
}

}  // namespace
