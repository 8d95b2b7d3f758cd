/*
 * Holds one progress record in memory, loads it on first access and writes it back whole. Load
 * takes the current file, or else renames the older one to the current name and reads that, or
 * else starts from a default record. A file that reads but does not parse is moved aside, while
 * one that cannot be read or moved sets a flag that makes Save do nothing. Changes to the record
 * stay in memory until Save is called.
 */
#include "maps/AdvancedSaveManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"
#include "platform/files/Files.h"
#include "platform/serial/NrbfReader.h"
#include "platform/serial/NrbfWriter.h"

namespace {

std::optional<Prefs>& Held() {
    static std::optional<Prefs> prefs;
    return prefs;
}

// The stored file could not be read: it stays as it is, and nothing is saved over it.
bool& Unread() {
    static bool unread = false;
    return unread;
}

std::string DataPath(const char* name) { return engine::Application::persistentDataPath() + name; }

// The first save of a fresh record may fail (a full disk); the game goes on and saves at the next change.
void SaveOrLog() {
    try {
        AdvancedSaveManager::Save();
    } catch (const platform::files::FileError& e) {
        engine::Log::Error("prefs", std::string("The prefs cannot be saved: ") + e.what());
    }
}

void KeepUnread(const std::string& why) {
    engine::Log::Error("prefs", why + "; the game goes on from a default record and saves nothing over it");
    // The record must be filled here too, since prefs() dereferences it right after Load.
    Held() = Prefs{};
    Unread() = true;
}

}  // namespace

std::string AdvancedSaveManager::FilePath() { return DataPath(kFileName); }

Prefs& AdvancedSaveManager::prefs() {
    if (!Held()) Load();
    return *Held();
}

// Replaces the record in memory; storing it takes a Save. Set before the first access, it also
// keeps the stored file from being loaded, because Held is then no longer empty.
void AdvancedSaveManager::prefs(Prefs value) { Held() = std::move(value); }

void AdvancedSaveManager::Load() {
    // Each load judges the file afresh, so a later successful Load allows saving again.
    Unread() = false;
    const std::string path = FilePath();
    std::optional<std::string> bytes;
    try {
        bytes = platform::files::ReadAll(path);
        if (!bytes) {
            const std::string older = DataPath(kOlderFileName);
            if (!platform::files::Exists(older)) {
                // Held must be filled before saving: Save asks prefs(), which would call Load
                // again while it is empty, without end.
                Held() = Prefs{};
                SaveOrLog();
                engine::Log::Warning("prefs", "Sabed");
                return;
            }
            engine::Log::Warning("prefs", "Updating prefs file");
            // The older file is renamed rather than copied, so the next start finds the current
            // name and skips this branch.
            if (std::rename(older.c_str(), path.c_str()) != 0)
                throw platform::files::FileError("cannot move " + older + " to " + path + ": " + std::strerror(errno));
            bytes = platform::files::ReadAll(path);
            if (!bytes) throw platform::files::FileError(path + " disappeared");
        }
    } catch (const platform::files::FileError& e) {
        return KeepUnread(std::string("The prefs file cannot be read (") + e.what() + ")");
    }
    try {
        auto document = platform::nrbf::Read({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
        Held() = maps::prefs_file::FromDocument(document);
        return;
    } catch (const std::exception& e) {
        // The unusable file has to leave its path before the default record is saved there. If the
        // move fails, the flag is set instead, so the player's bytes are not overwritten.
        std::string aside;
        try {
            aside = platform::files::MoveAside(path);
        } catch (const platform::files::FileError& moveError) {
            return KeepUnread("The prefs file " + path + " is not a prefs record (" + e.what() +
                              ") and cannot be moved aside (" + moveError.what() + ")");
        }
        engine::Log::Error("prefs", "The prefs file " + path + " is not a prefs record (" + e.what() +
                                        "); it is kept as " + aside + " and the game starts from a default record");
    }
    Held() = Prefs{};
    SaveOrLog();
}

void AdvancedSaveManager::Save() {
    // This comes before the flag is tested, because prefs() may run the first load and that load
    // is what sets the flag.
    const Prefs& record = prefs();
    if (Unread()) {
        engine::Log::Warning(
            "prefs", "The prefs are not saved: " + FilePath() + " could not be read at start and is kept as it is");
        return;
    }
    // The whole record is encoded before the file is touched, so an exception while encoding
    // leaves the stored file as it was.
    std::vector<uint8_t> bytes = platform::nrbf::Write(maps::prefs_file::ToDocument(record));
    platform::files::WriteAtomically(FilePath(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                     platform::files::Flush::BySystem);
}

void AdvancedSaveManager::ResetForTests() {
    Held().reset();
    Unread() = false;
}

namespace {
const engine::StaticServices::Registration registration("prefs", engine::StaticServices::Stage::Game,
                                                        &AdvancedSaveManager::ResetForTests);
}  // namespace
