#pragma once
// Whole-file reads and replacing writes for the stores. A replacing write goes to a temporary file
// beside the target and is renamed over it, so a crash or a full disk leaves either the old file
// or the new one, never a mix.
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

enum class Flush {
    ToDisk,  // the new content is on the disk before it replaces the old
    // Left to the system's own flush: a crash of the game still leaves the old file or the new one
    // (the rename is atomic, and ext4 writes a file renamed over another first). For big files that
    // can be fetched again, and for the stores that save on the main thread, where a flush costs
    // from half a millisecond to several on a busy disk.
    BySystem,
};

// Replaces (or creates) the file with `content`. On failure the old file is untouched, the
// temporary file is removed and FileError is thrown.
void WriteAtomically(const std::string& path, std::string_view content, Flush flush = Flush::ToDisk);

bool Exists(const std::string& path);

// Moves a damaged file out of the way to `path` + ".bad", or the first of `path` + ".2.bad",
// ".3.bad", ... that does not exist yet: an earlier damaged file is never overwritten. Returns
// the new name; throws FileError when the file cannot be moved.
std::string MoveAside(const std::string& path);

// Puts the folder's entries (files created, renamed or removed in it) on the disk.
void SyncFolder(const std::string& path);

}  // namespace platform::files
