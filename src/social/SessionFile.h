#pragma once
// The saved session that logs the player in again at every connection: nick and password in the
// enciphered file "/data/account/.session", and the older plain "/session.txt", which is only read
// and deleted. The hub account session and the legacy account pages both read and write it here,
// so the two agree on its text.
#include <optional>
#include <string>
#include <string_view>

namespace Multiplayer::Accounts {

struct SessionCredentials {
    std::string nick;
    std::string password;
};

namespace session {

inline constexpr const char* kFileName = "/data/account/.session";
inline constexpr const char* kLegacyFileName = "/session.txt";
inline constexpr const char* kAvatarCacheName = "/data/account/avatar.pic";
inline constexpr const char* kBackgroundCacheName = "/data/account/background.pic";

// The pass phrase of the session file's cipher: a setting (KORVANE_SECRET_SESSION_PASS_PHRASE),
// by default the value the game's session files were written with.
std::string SessionPassPhrase();

// The session text is the nick, "|" and the password. A nick holds no "|", so the text is split at
// its first one and a password may hold any. None for a text without "|".
std::string SessionText(std::string_view nick, std::string_view password);
std::optional<SessionCredentials> ParseSessionText(std::string_view text);

// The legacy file's text: the nick, ":" and the password; a third piece is dropped. None for a
// text without ":".
std::optional<SessionCredentials> ParseLegacySessionText(std::string_view text);

// Full paths under the persistent data folder.
std::string FilePath();
std::string LegacyFilePath();

enum class ReadOutcome { NoFile, Read, Undecipherable, Unreadable };
struct ReadResult {
    ReadOutcome outcome = ReadOutcome::NoFile;
    SessionCredentials credentials;  // when Read
};

// Reads and deciphers the session file. A file that does not decipher under the pass phrase, or
// whose text is not UTF-8 or holds no "|", is deleted (Undecipherable). A file the system will not
// let us read stays (Unreadable, with an error line).
ReadResult Read();

// Enciphers `text` and replaces the session file with it, atomically. An empty text is never
// written. False (with an error line that never shows the text) when it could not be written.
bool Write(std::string_view text);

// Deletes the session file and the own picture caches; missing files are no error.
void DeleteWithPictureCaches();

}  // namespace session
}  // namespace Multiplayer::Accounts
