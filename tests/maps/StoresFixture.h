#pragma once
// Base fixture of the store tests: a fresh data folder and fresh stores for every test.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/SSytem.h"
#include "maps/SettingsManager.h"

class StoresTest : public testing_support::EngineTest {
protected:
    // As after a restart of the game.
    static void ResetStores() {
        SSytem::ResetForTests();
        AdvancedSaveManager::ResetForTests();
        InGame::Settings::SettingsManager::ResetForTests();
    }
    std::string DataFile(const std::string& name) const { return dataPath() + name; }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteFile(const std::string& path, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // A file that exists but cannot be read, while a new file could still be renamed over it:
    // a link to itself fails every open, as a read error of the disk would.
    static void MakeUnreadable(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::create_symlink(std::filesystem::path(path).filename(), path);
    }
    static bool StillUnreadable(const std::string& path) { return std::filesystem::is_symlink(path); }
    static void MakeReadable(const std::string& path, const std::string& content) {
        std::filesystem::remove(path);
        WriteFile(path, content);
    }
};
