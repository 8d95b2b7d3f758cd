#pragma once
// Runs the game against a running local server: points the game's "/netconfig.json" at the
// server, runs the game as a child process and puts the player's own file back afterwards, also
// when the server is told to stop (SIGTERM, SIGHUP) and, after a crash, at the next run.
#include <string>
#include <vector>

namespace gameserver {

// The text of "/netconfig.json" that points the game at `baseUrl` as a local server.
std::string NetConfigText(const std::string& baseUrl);

// Beside the player's "/netconfig.json" while it is replaced: a copy of it, or, when the player
// had none, an empty marker saying so. Either lasts until the player's file is back.
inline constexpr const char* kNetConfigBackup = "/netconfig.json.run-game-backup";
inline constexpr const char* kNoNetConfigMarker = "/netconfig.json.run-game-none";

// Copies the player's "/netconfig.json" in `dataFolder` to its backup (or writes the marker),
// both on the disk, then replaces the file with one pointing at `baseUrl`. A backup left by an
// earlier run is put back first, so it is never overwritten. Throws
// platform::files::FileError.
void WriteNetConfig(const std::string& dataFolder, const std::string& baseUrl);
// Puts the player's file back from the backup (or removes ours where the player had none) and
// removes the backup; false when there was no backup. Throws platform::files::FileError.
bool RestoreNetConfig(const std::string& dataFolder);

// Runs `program` with `arguments` (no shell) and waits for it; returns its exit code, 128 + the
// signal when a signal ended it, or 127 when it could not start.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// The whole run: puts back what an earlier run left, writes the config, runs the game and puts
// the player's file back when the game ends. SIGTERM or SIGHUP puts it back at once and is passed
// on to the game, whose end is still waited for. Both signals must be blocked in every thread of
// the process (before its threads start); this waits for them. Returns as RunProgram, or 1 when
// the config cannot be written.
int RunGame(const std::string& dataFolder, const std::string& baseUrl, const std::string& program,
            const std::vector<std::string>& arguments);

}  // namespace gameserver
