#pragma once
// The one way a name from outside (a track name, a nick, an archive's fields) becomes part of a
// local path.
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

}  // namespace platform::files
