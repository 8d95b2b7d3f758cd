#include "server/GameRunner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "platform/serial/Json.h"

extern char** environ;

namespace gameserver {
namespace fs = std::filesystem;

namespace {

constexpr int kLocalServerType = 1;  // NetCore.ConnectionType Local

void ReplaceFile(const fs::path& path, const std::string& text) {
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, path);
}

}  // namespace

std::string NetConfigText(const std::string& baseUrl) {
    platform::json::Json config = platform::json::Json::object();
    config["ServerType"] = kLocalServerType;
    config["ServerUrl"] = baseUrl;
    return config.dump(2) + "\n";
}

std::optional<std::string> WriteNetConfig(const std::string& dataFolder, const std::string& baseUrl) {
    fs::path path = fs::path(dataFolder) / "netconfig.json";
    std::optional<std::string> previous;
    if (fs::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        previous = text.str();
    }
    fs::create_directories(dataFolder);
    ReplaceFile(path, NetConfigText(baseUrl));
    return previous;
}

void RestoreNetConfig(const std::string& dataFolder, const std::optional<std::string>& previous) {
    fs::path path = fs::path(dataFolder) / "netconfig.json";
    std::error_code ignored;
    if (previous)
        ReplaceFile(path, *previous);
    else
        fs::remove(path, ignored);
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> owned;
    owned.push_back(program);
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The game gets the usual signal handling whatever the server blocks or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        engine::Log::Error("server", "Cannot start " + program + ": " + std::strerror(rc));
        return 127;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

}  // namespace gameserver
