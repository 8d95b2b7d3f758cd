/*
 * Looks a named setting up in the environment at each call, with the caller's value as the
 * fallback.
 */
#include "platform/config/Secrets.h"

#include <cstdlib>

namespace platform::config {

std::string Secret(std::string_view name, std::string_view builtIn) {
    std::string variable = "KORVANE_SECRET_" + std::string(name);
    // A variable set to empty text counts as unset.
    if (const char* value = std::getenv(variable.c_str()); value && *value) return value;
    return std::string(builtIn);
}

}  // namespace platform::config
