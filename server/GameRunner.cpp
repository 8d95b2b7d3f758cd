/*
 * Swaps the game's network config for the length of one child process and then puts the earlier
 * state back. The progress of a swap is kept on disk, as a backup or a marker beside the config,
 * so a later run can finish what an interrupted one left. That record must be on disk before the
 * config is replaced, and may go only after the restore is on disk. RunGame joins the steps: write
 * the config, start the child, wait for its end or a stop signal, restore.
 */
#include "server/GameRunner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "platform/files/Files.h"
#include "platform/serial/Json.h"

// POSIX leaves this declaration to the program; it hands the server's own environment to the
// child.
extern char** environ;

namespace gameserver {
namespace {

constexpr int kLocalServerType = 1;  // NetCore.ConnectionType Local

std::string NetConfigPath(const std::string& dataFolder) { return dataFolder + "/netconfig.json"; }

// A file that is already gone counts as removed, so a restore that was cut short can run again.
// Other failures throw.
void Remove(const std::string& path) {
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        throw platform::files::FileError("cannot remove " + path + ": " + std::strerror(errno));
}

// The game with the usual signal handling, whatever the server blocks or ignores; -1 when it
// cannot start.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
    // posix_spawn wants mutable char pointers, so the strings are copied. All are in place before
    // any pointer is taken, because a growing vector would move them.
    std::vector<std::string> owned;
    owned.push_back(program);
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals are inherited by a new program. The empty mask undoes RunGame's
    // blocking, and the default set undoes its ignored SIGINT, so Ctrl-C and SIGTERM can still end
    // the game.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not used.
    if (rc != 0) {
        engine::Log::Error("server", "Cannot start " + program + ": " + std::strerror(rc));
        return -1;
    }
    return pid;
}

// Follows the shell convention: a child ended by SIGTERM, signal 15, gives 143.
int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// Logs a failure instead of throwing, so RunGame can still wait for its child. False also covers
// the case where there was nothing to put back.
bool PutBack(const std::string& dataFolder) {
    try {
        return RestoreNetConfig(dataFolder);
    } catch (const std::exception& e) {
        engine::Log::Error("server", "Cannot put back " + NetConfigPath(dataFolder) + ": " + e.what() +
                                         "; the player's file stays in " + dataFolder + kNetConfigBackup);
        return false;
    }
}

// A file this runner wrote: exactly the text it writes for the URL the file names.
bool WrittenByUs(const std::optional<std::string>& text) {
    // With no config there is nothing of the player's to protect, so the restore may go ahead.
    if (!text) return true;
    try {
        platform::json::Json config = platform::json::Parse(*text);
        // Rebuilds the text from the file's own URL and compares it byte for byte, so one extra
        // key or space makes it the player's.
        return config.is_object() && config.contains("ServerUrl") && config["ServerUrl"].is_string() &&
               *text == NetConfigText(config["ServerUrl"].get<std::string>());
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// WrittenByUs depends on this exact layout: after a change here, a config left by an earlier run
// would be taken for the player's.
std::string NetConfigText(const std::string& baseUrl) {
    platform::json::Json config = platform::json::Json::object();
    config["ServerType"] = kLocalServerType;
    config["ServerUrl"] = baseUrl;
    return config.dump(2) + "\n";
}

void WriteNetConfig(const std::string& dataFolder, const std::string& baseUrl) {
    using platform::files::Flush;
    if (RestoreNetConfig(dataFolder))
        engine::Log::Warning("server", "The player's " + NetConfigPath(dataFolder) +
                                           " left by an earlier run that did not end is put back");
    const std::string path = NetConfigPath(dataFolder);
    std::optional<std::string> previous = platform::files::ReadAll(path);
    if (previous) {
        platform::files::WriteAtomically(dataFolder + kNetConfigBackup, *previous, Flush::ToDisk);
    } else {
        platform::files::WriteAtomically(dataFolder + kNoNetConfigMarker, "", Flush::ToDisk);
    }
    // Makes the new backup or marker entry durable first; otherwise a crash could leave our config
    // with no record of what it replaced.
    platform::files::SyncFolder(dataFolder);
    platform::files::WriteAtomically(path, NetConfigText(baseUrl), Flush::ToDisk);
}

bool RestoreNetConfig(const std::string& dataFolder) {
    using platform::files::Flush;
    const std::string path = NetConfigPath(dataFolder);
    const std::string backup = dataFolder + kNetConfigBackup;
    const std::string marker = dataFolder + kNoNetConfigMarker;
    if (!platform::files::Exists(backup) && !platform::files::Exists(marker)) return false;
    if (!WrittenByUs(platform::files::ReadAll(path))) {
        // The player wrote the file since: it stays, and so does the older copy.
        std::string kept = platform::files::Exists(backup) ? platform::files::MoveAside(backup) : "";
        // With the backup moved aside and the marker gone, the next run does not take this swap as
        // unfinished.
        Remove(marker);
        engine::Log::Warning("server",
                             path + " was changed while the game ran against the local server; it is kept" +
                                 (kept.empty() ? std::string() : ", and the one before it is kept as " + kept));
        return true;
    }
    // The backup wins if a marker exists too. It is removed only after the restored file is
    // synced, so a crash in between still leaves the player's text on disk.
    if (std::optional<std::string> previous = platform::files::ReadAll(backup)) {
        platform::files::WriteAtomically(path, *previous, Flush::ToDisk);
        platform::files::SyncFolder(dataFolder);
        Remove(backup);
        Remove(marker);
    } else if (platform::files::Exists(marker)) {
        // The marker goes last: after a crash here the next restore finds no config, accepts that
        // and just clears the marker.
        Remove(path);
        platform::files::SyncFolder(dataFolder);
        Remove(marker);
    } else {
        return false;
    }
    platform::files::SyncFolder(dataFolder);
    return true;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    pid_t pid = StartProgram(program, arguments);
    if (pid < 0) return 127;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    return ExitCode(status);
}

int RunGame(const std::string& dataFolder, const std::string& baseUrl, const std::string& program,
            const std::vector<std::string>& arguments) {
    try {
        WriteNetConfig(dataFolder, baseUrl);
    } catch (const std::exception& e) {
        engine::Log::Error("server", "Cannot write " + NetConfigPath(dataFolder) + ": " + e.what());
        // The failure may have come after the backup was made, so the swap is undone here too.
        PutBack(dataFolder);
        return 1;
    }
    // Ctrl-C reaches the game too; the server waits for the game to end and then tidies up.
    std::signal(SIGINT, SIG_IGN);
    // Blocked signals stay pending until sigtimedwait takes them, so one that arrives between two
    // waits is not lost. This is done before the child starts, so that an early SIGCHLD is kept as
    // well.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigaddset(&stops, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    pid_t pid = StartProgram(program, arguments);
    int code = 127;
    bool putBack = false;
    if (pid >= 0) {
        for (;;) {
            int status = 0;
            // WNOHANG keeps this from blocking, so the loop can watch for stop signals as well as
            // the child's end.
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                code = ExitCode(status);
                break;
            }
            if (done < 0 && errno != EINTR) break;
            // SIGCHLD ends the wait early; the timeout covers one taken by another thread.
            timespec tick{0, 50'000'000};
            // Waits at most 50 ms; on a timeout or SIGCHLD the loop simply checks the child again.
            int signal = sigtimedwait(&stops, nullptr, &tick);
            if (signal == SIGTERM || signal == SIGHUP) {
                // The restore is tried only on the first stop signal, while later ones are just
                // passed on to the game.
                if (!putBack) {
                    PutBack(dataFolder);
                    putBack = true;
                }
                ::kill(pid, signal);
            }
        }
    }
    if (!putBack) PutBack(dataFolder);
    return code;
}

}  // namespace gameserver
