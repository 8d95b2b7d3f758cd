/*
 * Turns audio files on disk into own map groups and keeps their paths in a JSON list. Paths come
 * from ListMusicFiles, which walks the folder tree, or from ReadMusicList;
 * LoadGroupsFromFilepathes makes groups from them by file name alone, and WriteMusicList stores
 * the groups' paths again. The functions share no state.
 */
#include "menu/own/OwnMusicFiles.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/files/Files.h"
#include "platform/serial/Json.h"
#include "platform/text/Trim.h"

namespace InGame::UI::Overlays {

namespace fs = std::filesystem;
using InGame::Models::OwnMapsData;

namespace {

// Goes one code point at a time: the lead byte gives the number of bytes that follow, with 9
// marking a byte that cannot lead. C3 A9 leaves 3 from the lead, then 3 * 64 + 41 = 233. Empty
// text passes.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = c < 0x80                ? 0
                            : c >= 0xC2 && c < 0xE0 ? 1
                            : c >= 0xE0 && c < 0xF0 ? 2
                            : c >= 0xF0 && c < 0xF5 ? 3
                                                    : 9;
        // A sequence cut off by the end of the text fails here, so text[i + k] below stays in
        // range.
        if (extra == 9 || i + extra >= text.size() + (extra == 0)) return false;
        std::uint32_t code = c & (0x7F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

struct Entry {
    std::string name;
    fs::path path;
    bool folder;
};

}  // namespace

bool IsMusicFile(std::string_view path) {
    auto ends = [&](std::string_view suffix) {
        return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
    };
    // A name that is only the extension (".mp3") has no extension, as a path's extension goes.
    std::size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "a.mp3" passes with five characters. The length is taken after the last slash, otherwise the
    // folder in front would let "music/.mp3" through.
    return name.size() > 4 && (ends(".mp3") || ends(".ogg"));
}

// Walks depth first with a stack instead of recursion, so a folder's own files are listed before
// those of its subfolders. The stop flag is read once per folder, and a stopped walk returns what
// it has found so far, with nothing to mark it as partial.
MusicScan ListMusicFiles(const std::string& root, const std::atomic<bool>* stop) {
    MusicScan scan;
    std::vector<fs::path> pending{fs::path(root)};
    // Stays true until the root has been read to its end, which tells a failure there from one in
    // a subfolder.
    bool atRoot = true;
    std::vector<Entry> entries;
    while (!pending.empty()) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        fs::path folder = std::move(pending.back());
        pending.pop_back();
        entries.clear();
        std::error_code ec;
        fs::directory_iterator it(folder, fs::directory_options::none, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            std::error_code typeError;
            // A link is never walked into, whatever it points at.
            bool folderEntry = !entry.is_symlink(typeError) && entry.is_directory(typeError);
            if (!folderEntry && !IsMusicFile(entry.path().native())) continue;
            // Drops a link to a folder whose name ends like a music file: is_directory follows the
            // link. A link to a music file stays in.
            if (!folderEntry && entry.is_directory(typeError)) continue;
            entries.push_back(Entry{entry.path().filename().native(), entry.path(), folderEntry});
        }
        if (ec) {
            // A music folder that is not there yet holds no music; one that is there and cannot be
            // read is an error.
            if (atRoot && ec == std::errc::no_such_file_or_directory) break;
            if (atRoot) throw MusicFilesError("the music folder " + root + " cannot be read: " + ec.message());
            // A listing that breaks off midway also ends here, and the entries read before the
            // error are dropped.
            ++scan.skippedFolders;
            continue;
        }
        atRoot = false;
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        for (const Entry& e : entries) {
            if (e.folder) continue;
            if (!IsUtf8(e.path.native())) {
                ++scan.skippedNames;
                continue;
            }
            scan.files.push_back(e.path.native());
        }
        // Folders go on the stack last first, so they are walked in name order.
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
            if (e->folder) pending.push_back(e->path);
    }
    return scan;
}

DatabaseManagement::DatabaseContainer::Groups LoadGroupsFromFilepathes(const std::vector<std::string>& paths) {
    DatabaseManagement::DatabaseContainer::Groups groups;
    groups.reserve(paths.size());
    for (const std::string& path : paths) {
        // "Artist - Song - Live.mp3" gives the pieces "Artist ", " Song " and " Live", so author
        // Artist and name Song. The pieces are views into stem, which has to outlive them.
        std::string stem = fs::path(path).stem().string();
        std::vector<std::string_view> pieces;
        std::string_view rest = stem;
        for (std::size_t dash = rest.find('-'); dash != std::string_view::npos; dash = rest.find('-')) {
            pieces.push_back(rest.substr(0, dash));
            rest.remove_prefix(dash + 1);
        }
        pieces.push_back(rest);
        auto group = std::make_shared<OwnMapsData>();
        if (pieces.size() >= 2) {
            group->Author = std::string(platform::text::TrimWhiteSpace(pieces[0]));
            group->Name = std::string(platform::text::TrimWhiteSpace(pieces[1]));
        } else {
            group->Author = "Unknown";
            group->Name = std::string(platform::text::TrimWhiteSpace(pieces[0]));
        }
        group->Filepath = path;
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<std::string> ReadMusicList(const std::string& file) {
    std::optional<std::string> text;
    try {
        text = platform::files::ReadAll(file);
    } catch (const platform::files::FileError& e) {
        throw MusicFilesError(e.what());
    }
    if (!text) throw MusicFilesError("the music list " + file + " does not exist");
    std::vector<std::string> paths;
    try {
        platform::json::Json list = platform::json::Parse(*text);
        // Thrown inside the try so that the catch below adds the file's name. One entry that is
        // not a string refuses the whole list in the same way.
        if (!list.is_array()) throw platform::json::JsonError("it holds a " + std::string(list.type_name()));
        paths.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            paths.push_back(platform::json::AsString(list[i], "entry " + std::to_string(i)));
    } catch (const platform::json::JsonError& e) {
        throw MusicFilesError("the music list " + file + " is not a list of paths: " + e.what());
    }
    return paths;
}

void WriteMusicList(const std::string& file, const DatabaseManagement::DatabaseContainer::Groups& groups) {
    // Begun as an array so that an empty library is written as [], which ReadMusicList accepts,
    // and not as null.
    platform::json::Json list = platform::json::Json::array();
    for (const auto& group : groups)
        if (const auto* own = dynamic_cast<const OwnMapsData*>(group.get())) list.push_back(own->Filepath);
    try {
        std::error_code ec;
        // With an error code passed, a failure to make the folder does not throw here; it is left
        // to the write to report.
        fs::create_directories(fs::path(file).parent_path(), ec);
        platform::files::WriteAtomically(file, platform::json::Dump(list), platform::files::Flush::BySystem);
    } catch (const platform::files::FileError& e) {
        throw MusicFilesError(e.what());
    }
}

}  // namespace InGame::UI::Overlays
