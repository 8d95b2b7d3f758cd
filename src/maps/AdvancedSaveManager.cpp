#include "maps/AdvancedSaveManager.h"

#include <cstdio>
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

std::string DataPath(const char* name) { return engine::Application::persistentDataPath() + name; }

Prefs ReadStored(const std::string& path) {
    std::optional<std::string> bytes = platform::files::ReadAll(path);
    if (!bytes) throw platform::files::FileError(path + " disappeared");
    auto document = platform::nrbf::Read({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
    return maps::prefs_file::FromDocument(document);
}

}  // namespace

std::string AdvancedSaveManager::FilePath() { return DataPath(kFileName); }

Prefs& AdvancedSaveManager::prefs() {
    if (!Held()) Load();
    return *Held();
}

void AdvancedSaveManager::prefs(Prefs value) { Held() = std::move(value); }

void AdvancedSaveManager::Load() {
    const std::string path = FilePath();
    if (!platform::files::Exists(path)) {
        const std::string older = DataPath(kOlderFileName);
        if (!platform::files::Exists(older)) {
            Held() = Prefs{};
            Save();
            engine::Log::Warning("prefs", "Sabed");
            return;
        }
        engine::Log::Warning("prefs", "Updating prefs file");
        if (std::rename(older.c_str(), path.c_str()) != 0)
            throw platform::files::FileError("cannot move " + older + " to " + path);
    }
    try {
        Held() = ReadStored(path);
        return;
    } catch (const std::exception& e) {
        engine::Log::Error("prefs", "The prefs file " + path + " cannot be read (" + e.what() + "); it is kept as " +
                                        kBadFileName + " and the game starts from a default record");
    }
    Held() = Prefs{};
    const std::string bad = DataPath(kBadFileName);
    if (std::rename(path.c_str(), bad.c_str()) != 0) {
        // The damaged file stays where it is: writing over it would lose it.
        engine::Log::Error("prefs", "The damaged prefs file could not be moved to " + bad + "; it is left untouched");
        return;
    }
    Save();
}

void AdvancedSaveManager::Save() {
    const Prefs& record = prefs();
    std::vector<uint8_t> bytes = platform::nrbf::Write(maps::prefs_file::ToDocument(record));
    platform::files::WriteAtomically(FilePath(), {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                     platform::files::Flush::BySystem);
}

void AdvancedSaveManager::ResetForTests() { Held().reset(); }

namespace {
const engine::StaticServices::Registration registration("prefs", engine::StaticServices::Stage::Game,
                                                        &AdvancedSaveManager::ResetForTests);
}  // namespace
