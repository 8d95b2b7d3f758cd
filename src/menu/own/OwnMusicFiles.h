#pragma once
// The files behind the own music library: the walk that finds the audio files under a folder, the
// own groups made from their paths, and the list file "/data/musicfiles.json" that keeps the paths
// between runs (a JSON array of full paths, without indentation).
#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "maps/MapCatalogue.h"

namespace InGame::UI::Overlays {

// The scan root cannot be read, or the list file cannot be read or written; `what()` says which
// file and why.
class MusicFilesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MusicScan {
    std::vector<std::string> files;  // full paths, each folder's entries in name order
    int skippedFolders = 0;          // folders below the root that could not be read
    int skippedNames = 0;            // files whose path is not UTF-8 (no list or text could hold them)
};

// Extension exactly ".mp3" or ".ogg", with case (".MP3" is not taken).
bool IsMusicFile(std::string_view path);

// Every music file under `root`, in all subfolders. Folders below the root that cannot be read are
// skipped and counted; links to folders are not followed, so a loop of links ends. A root that
// does not exist holds nothing; throws MusicFilesError when the root is there but cannot be read.
// `stop`, when set, ends the walk early.
MusicScan ListMusicFiles(const std::string& root, const std::atomic<bool>* stop = nullptr);

// One own group per path, in order: the file name without its extension cut at every "-"; with two
// or more pieces the first (trimmed) is the author and the second (trimmed) the name, further
// pieces are dropped; a name without "-" is by "Unknown".
DatabaseManagement::DatabaseContainer::Groups LoadGroupsFromFilepathes(const std::vector<std::string>& paths);

// The list file's paths. Throws MusicFilesError when it cannot be read or is not an array of
// strings.
std::vector<std::string> ReadMusicList(const std::string& file);
// Writes the groups' paths in order, replacing the file whole. Throws MusicFilesError.
void WriteMusicList(const std::string& file, const DatabaseManagement::DatabaseContainer::Groups& groups);

}  // namespace InGame::UI::Overlays
