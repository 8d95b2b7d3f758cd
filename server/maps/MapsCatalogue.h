#pragma once
// The published maps as the server keeps them: archives with their catalogue rows, play and
// download statistics and update times; the players' pictures; usage counters and the server's
// texts (game version, message). Every call is one transaction on the server's store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial/Json.h"
#include "server/db/Migrations.h"
#include "server/db/Store.h"
#include "server/maps/MapArchive.h"

namespace gameserver::maps {

using platform::json::Json;

// The maps module's schema steps.
db::SchemaModule MapsSchema();

// .NET ticks of now, in UTC.
int64_t NowTicks();

enum class PictureKind { Avatar, Background };

class MapsCatalogue {
public:
    explicit MapsCatalogue(db::Store& store) : store_(store) {}

    // Adds the archive, or replaces the one of the same track and mapper (its statistics stay for
    // the difficulties that are still there). `approved` none keeps an earlier flag (false for a
    // new map). Throws ArchiveError for an archive that does not read.
    ArchiveSummary Publish(const std::string& archiveText, std::optional<bool> approved);
    int64_t MapCount();

    // Group lists as JSON arrays of the catalogue's group records.
    Json Groups(bool approvedOnly);
    // The maps of a track with their difficulties, or none when the track has no map.
    std::optional<Json> MapsOfTrack(const std::string& trackname);
    std::optional<Json> Map(const std::string& trackname, const std::string& nick);
    bool Exists(const std::string& trackname, const std::string& nick);
    // True when the map changed after `utcTicks`; false for an unknown map.
    bool HasUpdate(const std::string& trackname, const std::string& nick, int64_t utcTicks);
    // False when there is no such map, difficulty or key.
    bool CountStatistic(const std::string& trackname, const std::string& nick, int difficultyId,
                        const std::string& key);

    std::optional<std::string> Archive(const std::string& trackname, const std::string& nick);
    struct Cover {
        std::vector<uint8_t> bytes;
        std::string type;
    };
    std::optional<Cover> CoverOf(const std::string& trackname, const std::string& nick);

    std::optional<std::vector<uint8_t>> Picture(const std::string& nick, PictureKind kind);
    void SetPicture(const std::string& nick, PictureKind kind, const std::vector<uint8_t>& bytes);

    void Count(const std::string& counter);
    int64_t Counter(const std::string& counter);

    std::optional<std::string> Text(const std::string& name);
    void SetText(const std::string& name, const std::string& text);

private:
    db::Store& store_;
};

}  // namespace gameserver::maps
