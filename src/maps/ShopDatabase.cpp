/*
 * Reads the shop catalogue from its JSON asset and shares one copy across the process. Instance
 * runs Load on AssetPath, and Load hands the text to Parse, which fills the records. Colours
 * inside them pass through the adapter defined here.
 */
#include "maps/ShopDatabase.h"

#include <mutex>

#include "engine/core/Application.h"
#include "platform/files/Files.h"

using platform::json::Json;
using platform::json::JsonError;

Json platform::json::JsonAdapter<engine::Color>::Write(const engine::Color& c) {
    Json out = Json::object();
    out["r"] = c.r;
    out["g"] = c.g;
    out["b"] = c.b;
    out["a"] = c.a;
    return out;
}

void platform::json::JsonAdapter<engine::Color>::Read(const Json& value, std::string_view context, engine::Color& out) {
    if (!value.is_object()) throw JsonError("'" + std::string(context) + "' should be a colour object");
    engine::Color c(0, 0, 0, 1);
    platform::json::Read(value, "r", c.r);
    platform::json::Read(value, "g", c.g);
    platform::json::Read(value, "b", c.b);
    platform::json::Read(value, "a", c.a);
    // Assigned last, so a field that throws leaves the caller's colour untouched.
    out = c;
}

std::string SODB::AssetPath() { return engine::Application::assetsPath() + "/shop/SODB.json"; }

SODB SODB::Parse(std::string_view json) { return platform::json::FromJson<SODB>(platform::json::Parse(json), "SODB"); }

SODB SODB::Load(const std::string& path) {
    auto text = platform::files::ReadAll(path);
    if (!text) throw std::runtime_error("the shop database '" + path + "' is missing");
    return Parse(*text);
}

const SODB& SODB::Instance() {
    // Read-only for the whole process, so one load serves every scene.
    static std::once_flag once;
    static SODB database;
    // If Load throws, the flag stays unset and the next call tries again; threads arriving during
    // a load wait for it.
    std::call_once(once, [] { database = Load(AssetPath()); });
    return database;
}
