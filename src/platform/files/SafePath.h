#pragma once
// The one way a name from outside (a track name, a nick, an archive's fields) becomes part of a
// local path, and the one way a stored file is replaced.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::files {

// A name that may not be a path component: empty, ".", "..", or holding "/", "\", NUL or a
// control character. `what()` says which name and why.
class UnsafeNameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Empty when `name` may be used as one path component, otherwise the reason it may not.
std::string WhyUnsafeName(std::string_view name);
inline bool IsSafeName(std::string_view name) { return WhyUnsafeName(name).empty(); }

// `folder` + "/" + `name`; throws UnsafeNameError when `name` is not a safe component.
std::string JoinName(std::string_view folder, std::string_view name);

// Reads a whole file; throws std::runtime_error naming the path when it cannot.
std::string ReadFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so the old file
// stays whole until the new one is complete. Throws std::runtime_error naming the path.
void WriteFileReplacing(const std::string& path, std::string_view bytes);
void WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace platform::files
