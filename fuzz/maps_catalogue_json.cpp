// link: korvane_maps
// max_len: 524288
// Catalogue replies and the shop database from outside: any bytes either fail with JsonError or
// give records that write and read back to the same JSON.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "maps/MapCatalogue.h"
#include "maps/ShopDatabase.h"

namespace {

template <typename T>
void RoundTrip(const platform::json::Json& json) {
    T first;
    try {
        first = platform::json::FromJson<T>(json);
    } catch (const platform::json::JsonError&) {
        return;
    }
    std::string written = platform::json::Dump(platform::json::ToJson(first));
    T again = platform::json::FromJson<T>(platform::json::Parse(written));
    if (platform::json::Dump(platform::json::ToJson(again)) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::json::Json json;
    try {
        json = platform::json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const platform::json::JsonError&) {
        return 0;
    }
    RoundTrip<std::vector<InGame::Models::MapsData>>(json);
    RoundTrip<std::vector<InGame::Models::FullMapData>>(json);
    RoundTrip<InGame::Models::OwnMapData>(json);
    RoundTrip<SODB>(json);
    return 0;
}
