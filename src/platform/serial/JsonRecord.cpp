/*
 * Holds the untemplated helpers of the record templates: member naming for the hub and the errors
 * for bad values.
 */
#include "platform/serial/JsonRecord.h"

#include "platform/text/AsciiCase.h"

namespace platform::json::detail {

std::string CamelCase(std::string_view name) {
    std::string out(name);
    // Only the first letter changes: "RP" becomes "rP", hence HubName.
    if (!out.empty()) out[0] = text::ToLowerAscii(out[0]);
    return out;
}

void ThrowBadEnum(std::string_view context, const Json& value) {
    std::string shown = value.is_string() ? value.get<std::string>() : Dump(value);
    // Keeps a long value from flooding the message.
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    throw JsonError("'" + std::string(context) + "' has the unknown value " + shown);
}

void ThrowNullItem(std::string_view context) { throw JsonError("'" + std::string(context) + "' holds a null item"); }

}  // namespace platform::json::detail
