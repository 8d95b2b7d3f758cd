/*
 * Keeps the player's nick and password in an enciphered file between runs. Saving enciphers a text
 * that the caller has joined with SessionText and replaces the file; reading goes the other way
 * and ends in one of four outcomes, so callers need not catch file or cipher errors. Both
 * directions ask for the pass phrase anew, so a phrase changed in between makes the old file
 * undecipherable, and Read then deletes it.
 */
#include "social/SessionFile.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "maps/StringCipher.h"
#include "platform/config/Secrets.h"
#include "platform/files/Files.h"
#include "platform/text/Utf8.h"

namespace Multiplayer::Accounts::session {

namespace fs = std::filesystem;

namespace {

// The names begin with "/", so they are appended to the folder as they stand.
std::string DataPath(const char* name) { return engine::Application::persistentDataPath() + name; }

void Remove(const std::string& path) {
    std::error_code ec;
    // With an error code, remove reports a missing file as false and not as an error, so nothing
    // is logged for it.
    fs::remove(path, ec);
    if (ec) engine::Log::Error("social", "Could not delete " + path + ": " + ec.message());
}

}  // namespace

std::string SessionPassPhrase() { return platform::config::Secret("SESSION_PASS_PHRASE", "Sun on mars."); }

std::string SessionText(std::string_view nick, std::string_view password) {
    std::string text(nick);
    text += '|';
    text += password;
    return text;
}

std::optional<SessionCredentials> ParseSessionText(std::string_view text) {
    // Splits at the first bar: "ann|a|b" gives the nick "ann" and the password "a|b".
    std::size_t bar = text.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    return SessionCredentials{std::string(text.substr(0, bar)), std::string(text.substr(bar + 1))};
}

std::optional<SessionCredentials> ParseLegacySessionText(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    // "ann:pw:x" gives "ann" and "pw"; without a second colon, find returns npos and substr takes
    // all of the rest.
    return SessionCredentials{std::string(text.substr(0, colon)), std::string(rest.substr(0, rest.find(':')))};
}

std::string FilePath() { return DataPath(kFileName); }
std::string LegacyFilePath() { return DataPath(kLegacyFileName); }

ReadResult Read() {
    ReadResult result;
    std::optional<std::string> cipherText;
    try {
        cipherText = platform::files::ReadAll(FilePath());
    } catch (const platform::files::FileError& e) {
        engine::Log::Error("social", std::string("The saved session could not be read: ") + e.what());
        result.outcome = ReadOutcome::Unreadable;
        return result;
    }
    // The outcome is still NoFile here, its default.
    if (!cipherText) return result;
    std::optional<SessionCredentials> credentials;
    try {
        std::string text = StringCipher::Decrypt(*cipherText, SessionPassPhrase());
        // A wrong phrase may yield garbage instead of throwing, so text that is not UTF-8 leaves
        // the credentials empty and ends like a failed decipher.
        if (platform::text::IsValidUtf8(text)) credentials = ParseSessionText(text);
    } catch (const std::exception&) {
        // Another pass phrase or a damaged file: the same for the player.
    }
    if (!credentials) {
        engine::Log::Info("social", "The saved session could not be deciphered and was deleted");
        Remove(FilePath());
        result.outcome = ReadOutcome::Undecipherable;
        return result;
    }
    result.outcome = ReadOutcome::Read;
    result.credentials = std::move(*credentials);
    return result;
}

bool Write(std::string_view text) {
    if (text.empty()) return false;
    try {
        std::string cipherText = StringCipher::Encrypt(text, SessionPassPhrase());
        // The folder may not exist at the first save; an existing one is no error.
        fs::create_directories(fs::path(FilePath()).parent_path());
        platform::files::WriteAtomically(FilePath(), cipherText);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error("social", std::string("The session could not be saved: ") + e.what());
        return false;
    }
}

void DeleteWithPictureCaches() {
    // A file that cannot be deleted is logged and the loop goes on to the next.
    for (const char* name : {kFileName, kAvatarCacheName, kBackgroundCacheName}) Remove(DataPath(name));
}

}  // namespace Multiplayer::Accounts::session
