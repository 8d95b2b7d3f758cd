#pragma once
// Runs the game against a running local server: points the game's "/netconfig.json" at the
// server, runs the game as a child process and puts the player's own file back afterwards.
#include <optional>
#include <string>
#include <vector>

namespace gameserver {

// The text of "/netconfig.json" that points the game at `baseUrl` as a local server.
std::string NetConfigText(const std::string& baseUrl);

// Writes "/netconfig.json" in `dataFolder` through a temporary file and a rename, and returns the
// previous content (none when there was no file) so it can be put back.
std::optional<std::string> WriteNetConfig(const std::string& dataFolder, const std::string& baseUrl);
// Puts back what WriteNetConfig returned: the old text, or no file.
void RestoreNetConfig(const std::string& dataFolder, const std::optional<std::string>& previous);

// Runs `program` with `arguments` (no shell) and waits for it; returns its exit code, 128 + the
// signal when a signal ended it, or 127 when it could not start.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace gameserver
