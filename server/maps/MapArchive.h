#pragma once
// What the server reads from a published map archive (".krz"): the names that make its catalogue
// row, its difficulties and its cover. The archive itself is stored and sent as it came.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver::maps {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ArchiveDifficulty {
    std::string name;
    int32_t stars = 0;
    int32_t id = -1;
};

struct ArchiveSummary {
    std::string author;  // trimmed
    std::string name;    // trimmed
    std::string nick;    // the mapper, trimmed
    std::vector<ArchiveDifficulty> difficulties;
    std::optional<std::vector<uint8_t>> cover;
    std::string coverType;  // "image/png" or "image/jpeg"

    std::string trackname() const { return author + "-" + name; }
};

// Reads an archive's text. Throws ArchiveError for text that is not a map archive, holds no
// audio, or whose names may not name a map (empty, or holding a path separator, "..", control
// characters, or a "-" in the author, which would split the track name elsewhere).
ArchiveSummary ReadArchive(std::string_view text);

}  // namespace gameserver::maps
