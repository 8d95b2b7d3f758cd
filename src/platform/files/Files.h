#pragma once
// Whole-file reads and replacing writes for the stores. A replacing write goes to a temporary file
// beside the target, is flushed to disk and renamed over the target, so a crash or a full disk
// leaves either the old file or the new one, never a mix.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::files {

// A failed read or write; `what()` names the file and the system's reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole content, or nullopt when the file does not exist. Other failures throw FileError.
std::optional<std::string> ReadAll(const std::string& path);

// Replaces (or creates) the file with `content`. On failure the old file is untouched, the
// temporary file is removed and FileError is thrown.
void WriteAtomically(const std::string& path, std::string_view content);

bool Exists(const std::string& path);

}  // namespace platform::files
