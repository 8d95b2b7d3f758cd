// The official JavaScript hub client against our server: tests/js/hub-check.js negotiates,
// connects, calls, receives events, pings and is closed with and without an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "server/GameServer.h"
#include "server/TestMethods.h"
#include "TestSupport.h"

using namespace gameserver;
using namespace std::chrono_literals;

namespace {

struct Output {
    int exitCode = -1;
    std::string text;
};

// The command is built from our own paths and the server's loopback URL only.
Output RunCommand(const std::string& command) {
    Output out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    int status = pclose(pipe);
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

class JsClientTest : public testing_support::EngineTest {};

TEST_F(JsClientTest, TheOfficialClientAgreesThatTheServerSpeaksTheProtocol) {
    const std::string folder = std::string(KORVANE_SOURCE_DIR) + "/tests/js";
    if (std::system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed (scripts/setup)";
    if (!std::filesystem::exists(folder + "/node_modules/@microsoft/signalr"))
        GTEST_SKIP() << "the JavaScript client is not installed: run scripts/setup (npm ci in tests/js)";

    ServerOptions options;
    options.timings.keepAlive = 100ms;       // well inside the script's 1.5 s server time-out
    options.timings.clientTimeout = 1500ms;  // inside its 2.5 s of silence; its quiet client is closed
    options.controlRoutes = true;
    GameServer server(options);
    AddTestMethods(server.methods());
    server.Start();

    Output result = RunCommand("node '" + folder + "/hub-check.js' '" + server.baseUrl() + "'");
    EXPECT_EQ(result.exitCode, 0) << result.text;
    EXPECT_NE(result.text.find(" 0 failed"), std::string::npos) << result.text;
    EXPECT_EQ(result.text.find("FAIL"), std::string::npos) << result.text;
    EXPECT_TRUE(server.WaitForCall("Test_Add", 0ms));
}

}  // namespace
