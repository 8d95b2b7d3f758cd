/*
 * Checks that a name is a single path component before joining it to a folder; JoinName throws
 * with the reason that WhyUnsafeName gives.
 */
#include "platform/files/SafePath.h"

namespace platform::files {

std::string WhyUnsafeName(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name == "." || name == "..") return "'" + std::string(name) + "' names a folder, not a map";
    for (char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
        // character.
        auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') return "'" + std::string(name) + "' holds a path separator";
        if (u < 0x20 || u == 0x7F) return "the name holds a control character";
    }
    return {};
}

std::string JoinName(std::string_view folder, std::string_view name) {
    std::string why = WhyUnsafeName(name);
    if (!why.empty()) throw UnsafeNameError("refused name: " + why);
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

}  // namespace platform::files
