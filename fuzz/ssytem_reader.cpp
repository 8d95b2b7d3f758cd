// link: korvane_maps
// Any text as "/ssave.txt": loading and every typed getter either give a value or raise the
// store's parse error for floats and colours; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "maps/SSytem.h"

namespace {

// The data folder of this run, removed when the fuzzer ends.
struct Folder {
    std::string path;
    Folder() {
        path = std::filesystem::temp_directory_path() / ("korvane-fuzz-ssytem-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        engine::Application::SetPersistentDataPath(path);
        engine::Log::SetSink([](engine::LogLevel, std::string_view, std::string_view) {});
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::string& FolderPath() {
    static const Folder folder;
    return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(FolderPath() + "/ssave.txt", std::ios::binary | std::ios::trunc) << text;
    SSytem::ResetForTests();
    for (const auto& [key, value] : SSytem::Entries()) {
        SSytem::GetInt(key);
        SSytem::GetBool(key);
        SSytem::GetDictionaryInt(key);
        try {
            SSytem::GetFloat(key);
        } catch (const SSytem::ParseError&) {}
        try {
            SSytem::GetColor(key);
        } catch (const SSytem::ParseError&) {}
    }
    return 0;
}
