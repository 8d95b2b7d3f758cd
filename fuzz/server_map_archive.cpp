// link: korvane_server
// Archives handed to the server for publishing: a clear ArchiveError, or a summary whose names
// can each name a folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/files/SafePath.h"
#include "server/maps/MapArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto summary = gameserver::maps::ReadArchive(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!platform::files::IsSafeName(summary.nick) || !platform::files::IsSafeName(summary.trackname()))
            std::abort();
        if (summary.difficulties.empty()) std::abort();
    } catch (const gameserver::maps::ArchiveError&) {}
    return 0;
}
