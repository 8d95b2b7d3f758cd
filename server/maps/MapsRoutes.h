#pragma once
// The server's HTTP endpoints for the maps database, map archives, covers, the players' pictures
// and their uploads, the usage pings, the game version and the server message.
#include <string>
#include <string_view>

namespace gameserver {
class GameServer;
class HttpRoutes;
}  // namespace gameserver

namespace gameserver::maps {

class MapsCatalogue;

// Query values carry "&" as "%amp%" (the game's own escape) or "%26" (the standard one) inside
// their percent-encoding; after the usual decoding both become "&" again.
std::string UndoAmpEscapes(std::string_view value);

// Replaces the stubs of these paths with the real endpoints on the server's store.
void AddMapsRoutes(GameServer& server);

// The message the server sends when nothing else was set: "Kind|text".
inline constexpr const char* kWelcomeMessage =
    "Info|Welcome to the local Korvane server. The demo maps are waiting in the maps list.";

}  // namespace gameserver::maps
