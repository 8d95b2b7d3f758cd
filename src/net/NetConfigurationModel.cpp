/*
 * Builds the server type and base URL from the built-in address, the KORVANE_SERVER_URL variable
 * and an optional JSON file. A "ServerUrl" in the file wins over the variable, because the model
 * starts from its defaults and FromJson then overwrites the keys it finds. Read wraps FromJson, so
 * a bad file costs one log line and yields a fresh default model, not a half-filled one.
 */
#include "net/NetConfigurationModel.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace InGame::Multiplayer {
namespace {

constexpr const char* kBuiltInServerUrl = "https://server.korvane.game";

// Both strings must end together: "Prod" stops at i = 4 while b still has letters, so it does not
// match "Production". The casts are needed because tolower is undefined for negative char values.
bool SameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

}  // namespace

std::string NetConfigurationModel::DefaultServerUrl() {
    // A variable that is set but empty counts as unset.
    if (const char* overridden = std::getenv("KORVANE_SERVER_URL"); overridden && *overridden) return overridden;
    return kBuiltInServerUrl;
}

NetConfigurationModel NetConfigurationModel::FromJson(const platform::json::Json& json) {
    using GameNet::NetCore;
    namespace pj = platform::json;
    if (!json.is_object()) throw pj::JsonError("the network configuration is not a JSON object");
    NetConfigurationModel model;
    if (const pj::Json* type = pj::FindMember(json, "ServerType"); type && !type->is_null()) {
        if (type->is_string()) {
            std::string name = type->get<std::string>();
            if (SameIgnoringCase(name, "Production"))
                model.ServerType = NetCore::ConnectionType::Production;
            else if (SameIgnoringCase(name, "Local"))
                model.ServerType = NetCore::ConnectionType::Local;
            else if (SameIgnoringCase(name, "Development"))
                model.ServerType = NetCore::ConnectionType::Development;
            else
                throw pj::JsonError("'ServerType' has the unknown value \"" + name + "\"");
        } else {
            // The bounds 0 and 2 are the first and last ConnectionType values and must follow the
            // enum if it grows.
            pj::ReadEnum(json, "ServerType", model.ServerType, 0, 2);
        }
    }
    pj::Read(json, "ServerUrl", model.ServerUrl);
    return model;
}

NetConfigurationModel NetConfigurationModel::Read(const std::string& path) {
    std::error_code ec;
    // With an error_code a failed check returns false instead of throwing, so it counts as a
    // missing file.
    if (!std::filesystem::exists(path, ec)) return NetConfigurationModel();
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path);
        std::stringstream text;
        text << in.rdbuf();
        return FromJson(platform::json::Parse(text.str()));
    } catch (const std::exception& e) {
        engine::Log::Error("net", std::string("Error on reading netconfig\n") + e.what());
        return NetConfigurationModel();
    }
}

}  // namespace InGame::Multiplayer
