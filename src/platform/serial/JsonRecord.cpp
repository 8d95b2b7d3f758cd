#include "platform/serial/JsonRecord.h"

namespace platform::json::detail {

std::string CamelCase(std::string_view name) {
    std::string out(name);
    if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
}

void ThrowBadEnum(std::string_view context, const Json& value) {
    std::string shown = value.is_string() ? value.get<std::string>() : Dump(value);
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    throw JsonError("'" + std::string(context) + "' has the unknown value " + shown);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace platform::json::detail
