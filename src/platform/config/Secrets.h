#pragma once
// Pass phrases, passwords and salts the game needs are settings, not constants in the code: each is
// looked up by name in the environment variable KORVANE_SECRET_<NAME> and falls back to the value
// that stored files were made with, which the caller hands in.
#include <string>
#include <string_view>

namespace platform::config {

std::string Secret(std::string_view name, std::string_view builtIn);

}  // namespace platform::config
