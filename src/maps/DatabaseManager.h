#pragma once
// The game server's maps database over HTTP, and the scan of the maps folder into catalogue
// records. Asynchronous calls complete on the main thread; the blocking ones hold the calling
// thread for at most the HTTP layer's blocking time-out.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "maps/MapCatalogue.h"

namespace DatabaseManagement {

enum class StatisticsKeyType { Download = 0, Play = 1, Launch = 2, Like = 3, Dislike = 4 };

// The key's name in lower case, as the server reads it: "download", "play", ...
std::string LowerName(StatisticsKeyType key);

// A blocking call that got no usable answer: no reply, a failed status, an "[ERR]" reply or a
// reply that does not read.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a query value keeps its "&" before it is percent-encoded: the server's own "%amp%" or the
// standard "%26". The server undoes both after decoding.
enum class AmpRule { Amp, Percent26 };
std::string EscapeQueryValue(std::string_view value, AmpRule rule);

class DatabaseManager {
public:
    using Groups = DatabaseContainer::Groups;
    using FullMaps = std::vector<InGame::Models::FullMapData>;
    // The failure's text when the list could not be loaded; none on success. The list in the
    // container is replaced only on success.
    using ListCallback = std::function<void(const std::optional<std::string>& failure)>;
    // The own-music screen's load: fills container().OwnGroups and calls back on the main thread.
    using OwnMusicLoad = std::function<void(std::function<void()> callback)>;

    static DatabaseContainer& container();

    static void Init(OwnMusicLoad ownMusicUI);

    // Each load keeps its own callback: a second load before the first has answered never takes
    // the first one's place.
    static void LoadApproved(ListCallback callback);
    static void LoadAllGroups(ListCallback callback);
    static void LoadDownloadedGroups(const std::function<void()>& callback);
    static void LoadOwnGroups(std::function<void()> callback);

    static void GetMapsByTrackAsync(const InGame::Models::MapsData& group, std::function<void(FullMaps)> callback,
                                    std::function<void(std::string)> error);
    static FullMaps LoadMapDataFromStorage(const InGame::Models::MapsData& group);
    static FullMaps GetDownloadedMaps(const InGame::Models::MapsData& group);

    // Blocking; throw DatabaseError.
    static InGame::Models::FullMapData GetMapInfo(const std::string& trackname, const std::string& nick);
    static bool DoesMapExist(const std::string& trackname, const std::string& nick);
    static bool HasUpdateForMap(const std::string& trackname, const std::string& nick);

    // Fire and forget.
    static void SendStatistics(const std::string& trackname, const std::string& nick, int difficultyId,
                               StatisticsKeyType key);

    // The server's base URL. The maps layer cannot see the hub connection's configuration, so
    // the connection installs the source (tests set it directly).
    static std::string ServerUrl();
    static void SetServerUrlSource(std::function<std::string()> source);

    static void ResetForTests();
};

}  // namespace DatabaseManagement
