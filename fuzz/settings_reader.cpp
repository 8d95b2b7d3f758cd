// link: korvane_maps
// max_len: 524288
// Any text as "/data/settings.json": it gives a record or a JsonError, and a record it gives has
// every ranged option inside its range and every enumeration at a known value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "maps/SettingsManager.h"
#include "platform/serial/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool quiet = (engine::Log::SetSink([](engine::LogLevel, std::string_view, std::string_view) {}), true);
    (void)quiet;
    using InGame::Settings::SettingsManager;
    SettingsModel model;
    try {
        model = SettingsManager::FromJson({reinterpret_cast<const char*>(data), size});
    } catch (const platform::json::JsonError&) {
        return 0;
    }
    for (const auto& info : SettingsModel::Groups()) {
        SettingsGroupModel& group = info.Get(model);
        for (const auto& option : group.Properties()) {
            if (option.Range && option.CanWrite) SettingsManager::CorrectRanges(option, group);
            SettingValue value = option.GetValue(group);
            if (option.Type == PropertyType::Enum) {
                int32_t n = std::get<int32_t>(value);
                if (n < 0 || n >= static_cast<int32_t>(option.EnumNames.size())) std::abort();
            }
            if (option.Range) {
                float f = std::holds_alternative<float>(value) ? std::get<float>(value)
                                                               : static_cast<float>(std::get<int32_t>(value));
                if (!(f >= option.Range->MinValue && f <= option.Range->MaxValue)) std::abort();
            }
        }
    }
    SettingsManager::ToJson(model);
    return 0;
}
