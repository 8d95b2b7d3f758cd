#pragma once
// Runs the .NET side of the stores checks (tests/fixtures/stores/StoresCheck.cs) under Mono. The
// program is compiled once into the build folder as Assembly-CSharp.exe, so that its record classes
// carry the library name of the game's stored files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace mono_check {

struct Result {
    int status = -1;
    std::string out;
};

// Runs a program with its arguments as they are (no shell) and collects its standard output.
inline Result Run(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    Result result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    if (rc != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool OnPath(const char* tool) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        if (access((path.substr(start, end - start) + "/" + tool).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The compiled program, or nullopt when Mono is not installed (scripts/setup installs it).
inline std::optional<std::string> Program() {
    if (!OnPath("mcs") || !OnPath("mono")) return std::nullopt;
    namespace fs = std::filesystem;
    const char* build = std::getenv("KORVANE_BUILD_DIR");
    fs::path dir = fs::path(build && *build ? build : fs::temp_directory_path().string()) / "stores-mono";
    fs::path exe = dir / "Assembly-CSharp.exe";
    fs::path source = testing_support::FixturePath("stores/StoresCheck.cs");
    std::error_code ec;
    if (fs::exists(exe) && fs::last_write_time(exe, ec) >= fs::last_write_time(source, ec)) return exe.string();
    fs::create_directories(dir, ec);
    // Parallel test processes may compile at the same time: each into its own file, then renamed.
    fs::path temp = dir / ("build-" + std::to_string(getpid()));
    fs::create_directories(temp, ec);
    Result built = Run({"mcs", "-nologo", "-out:" + (temp / "Assembly-CSharp.exe").string(), source.string()});
    if (built.status != 0) {
        ADD_FAILURE() << "mcs failed: " << built.out;
        return std::nullopt;
    }
    fs::rename(temp / "Assembly-CSharp.exe", exe, ec);
    fs::remove_all(temp, ec);
    return exe.string();
}

// Runs the program with a command; fails the test when it does not succeed.
inline std::string Call(const std::vector<std::string>& command) {
    auto exe = Program();
    std::vector<std::string> args{"mono", *exe};
    args.insert(args.end(), command.begin(), command.end());
    Result result = Run(args);
    EXPECT_EQ(result.status, 0) << "mono " << command.front() << " failed: " << result.out;
    return result.out;
}

}  // namespace mono_check

#define SKIP_WITHOUT_MONO() \
    if (!mono_check::Program()) GTEST_SKIP() << "Mono (mcs, mono) is not installed; scripts/setup installs it"
