#pragma once
// The network configuration: which kind of server and its base URL. "/netconfig.json" in the
// persistent data folder may override it; the game only reads that file.
#include <string>

#include "net/NetCore.h"
#include "platform/serial/Json.h"

namespace InGame::Multiplayer {

class NetConfigurationModel {
public:
    static constexpr const char* kFileName = "/netconfig.json";

    GameNet::NetCore::ConnectionType ServerType = GameNet::NetCore::ConnectionType::Production;
    std::string ServerUrl = DefaultServerUrl();

    // The game server's base URL when nothing overrides it: an https address without a trailing
    // slash. The environment variable KORVANE_SERVER_URL replaces it (a test bench, a private server).
    static std::string DefaultServerUrl();

    // "ServerType" (a number or the value's name) and "ServerUrl"; a key left out keeps its default.
    // Throws platform::json::JsonError for a value of the wrong kind.
    static NetConfigurationModel FromJson(const platform::json::Json& json);

    // Reads the file at `path`: a missing file gives the defaults without a word; an unreadable or
    // malformed one logs "Error on reading netconfig" with the reason and gives the defaults.
    static NetConfigurationModel Read(const std::string& path);
};

}  // namespace InGame::Multiplayer
