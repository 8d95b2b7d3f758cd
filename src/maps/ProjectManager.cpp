/*
 * Turns track and mapper names into paths below the maps folder, and loads, unpacks, finds and
 * deletes maps there. The calls that take a track, or an author and name, first reduce them to the
 * local track name and then share one path builder, so a map is found under the name it was
 * unpacked with. Nothing is cached: a look-up asks the disk again. Look-ups check names before
 * they build a path and answer false or an empty text for a refused one, while MapLocation::Of and
 * unpacking throw.
 */
#include "maps/ProjectManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "maps/MapNames.h"
#include "platform/files/FileBuffer.h"
#include "platform/files/Files.h"
#include "platform/files/SafePath.h"
#include "platform/serial/Xml.h"

namespace ProjectManagement {

namespace fs = std::filesystem;
using platform::files::JoinName;

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// A view, not a copy: the bytes must outlive the result.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Absent or unreadable both count as absent, as for a file that is not there.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

namespace {

// `track` is the track folder's own name.
MapLocation LocationAt(const std::string& track, std::string_view nick) {
    MapLocation location;
    location.trackFolder = JoinName(ProjectManager::MapsFolder(), track);
    location.mapperFolder = JoinName(location.trackFolder, LocalNick(nick));
    // Track "A-B" with local nick "bob" gives maps/A-B/bob/A-B, to which callers add ".kru",
    // ".mp3" or ".jpg".
    location.basePath = JoinName(location.mapperFolder, track);
    return location;
}

void DeleteAt(const std::string& track, std::string_view nick) {
    MapLocation location;
    // Building the location is also the name check: a refused name throws before anything is
    // removed.
    try {
        location = LocationAt(track, nick);
    } catch (const platform::files::UnsafeNameError& e) {
        engine::Log::Warning("maps", std::string("Nothing deleted: ") + e.what());
        return;
    }
    fs::remove_all(location.mapperFolder);
    // Other mappers' folders for the same track keep the track folder alive. The folder test comes
    // first because is_empty throws on a missing path.
    if (IsFolder(location.trackFolder) && fs::is_empty(location.trackFolder)) fs::remove(location.trackFolder);
}

}  // namespace

MapLocation MapLocation::Of(std::string_view trackname, std::string_view nick) {
    return LocationAt(LocalTrackName(trackname), nick);
}

MapLocation MapLocation::Of(std::string_view author, std::string_view name, std::string_view nick) {
    return LocationAt(LocalTrackName(author, name), nick);
}

std::string ProjectManager::MapsFolder() { return engine::Application::persistentDataPath() + "/maps"; }
std::string ProjectManager::TempFolder() { return engine::Application::persistentDataPath() + "/temp"; }

Project ProjectManager::LoadProject(const std::string& path) {
    // The buffer must live through the parse, which is given its memory directly.
    platform::files::FileBuffer file(path);
    return platform::xml::ReadDocument<Project>({file.data(), file.size()});
}

Project ProjectManager::UnpackKrpFile(const std::string& tempPath) {
    Project project = LoadProject(tempPath);

    MapLocation location;
    try {
        location =
            MapLocation::Of(project.author.value_or(""), project.name.value_or(""), project.creatorNick.value_or(""));
    } catch (const platform::files::UnsafeNameError& e) {
        // Such an archive can never be unpacked; keeping it would only fail again.
        std::error_code ec;
        // The error code form keeps a failed removal from replacing the exception thrown below.
        fs::remove(tempPath, ec);
        throw platform::files::UnsafeNameError("the map archive '" + tempPath + "' was deleted: " + e.what());
    }
    // Both content checks stand before the first folder is made, so a refused archive leaves no
    // trace in the maps folder.
    if (!project.audioFile) throw platform::xml::XmlError("the map archive '" + tempPath + "' holds no audio");
    if (project.hasImage && !project.image)
        throw platform::xml::XmlError("the map archive '" + tempPath + "' announces a cover but holds none");

    // The folders that hold a folder made here must keep its name on the disk too.
    std::vector<std::string> folders{location.mapperFolder};
    // Walks up to the nearest folder that exists: with only maps/ present, the list becomes the
    // mapper folder, the track folder and maps/. It has to run before create_directories, after
    // which nothing would count as new.
    for (fs::path made = location.mapperFolder; !IsFolder(made.string()) && made.has_parent_path();
         made = made.parent_path())
        folders.push_back(made.parent_path().string());
    fs::create_directories(location.mapperFolder);
    // The archive is the only other copy of the map: everything unpacked, and the folders that
    // name it, is on the disk before the archive goes. The project file, which marks the map as
    // downloaded, comes last.
    using platform::files::Flush;
    platform::files::WriteAtomically(location.basePath + std::string(Project::ToString(project.audioExtension)),
                                     AsText(*project.audioFile), Flush::ToDisk);
    // Dropped once written, so the project file below is serialized without the audio bytes.
    project.audioFile.reset();
    if (project.hasImage) {
        platform::files::WriteAtomically(location.basePath + std::string(Project::ToString(project.imageExtension)),
                                         AsText(*project.image), Flush::ToDisk);
        project.image.reset();
    }
    platform::files::WriteAtomically(location.basePath + ".kru", WriteProjectXml(project), Flush::ToDisk);
    for (const std::string& folder : folders) platform::files::SyncFolder(folder);

    // Reached only when the writes and syncs above have returned; an exception earlier leaves the
    // archive for another try.
    fs::remove(tempPath);
    return project;
}

bool ProjectManager::IsMapDownloaded(std::string_view author, std::string_view name, std::string_view nick) {
    // MapLocation::Of would throw on a refused name; a query answers false instead.
    if (!platform::files::IsSafeName(LocalNick(nick)) || !platform::files::IsSafeName(LocalTrackName(author, name)))
        return false;
    return IsFile(MapLocation::Of(author, name, nick).basePath + ".kru");
}

void ProjectManager::DeleteProject(std::string_view trackname, std::string_view nick) {
    DeleteAt(LocalTrackName(trackname), nick);
}

void ProjectManager::DeleteProject(std::string_view author, std::string_view name, std::string_view nick) {
    DeleteAt(LocalTrackName(author, name), nick);
}

std::string ProjectManager::FirstMapperFolder(std::string_view trackname) {
    return FirstMapperFolderOf(LocalTrackName(trackname));
}

std::string ProjectManager::FirstMapperFolderOf(const std::string& track) {
    if (!platform::files::IsSafeName(track)) return "";
    std::string trackFolder = JoinName(MapsFolder(), track);
    std::vector<std::string> names;
    std::error_code ec;
    // A missing track folder sets ec and the loop body never runs, which gives the empty text.
    // Directory order is unspecified, hence the smallest name is picked below.
    for (fs::directory_iterator it(trackFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
    }
    if (names.empty()) return "";
    return *std::min_element(names.begin(), names.end());
}

std::string ProjectManager::GetCoverPath(std::string_view trackname, std::string_view nick) {
    return CoverPathOf(LocalTrackName(trackname), nick);
}

std::string ProjectManager::GetCoverPath(std::string_view author, std::string_view name, std::string_view nick) {
    return CoverPathOf(LocalTrackName(author, name), nick);
}

std::string ProjectManager::CoverPathOf(const std::string& track, std::string_view nick) {
    std::string mapper = nick.empty() ? FirstMapperFolderOf(track) : std::string(nick);
    // Checked before LocationAt, which throws on a refused name, so that a cover look-up ends in
    // an empty text.
    if (!platform::files::IsSafeName(track) || !platform::files::IsSafeName(LocalNick(mapper))) return "";
    MapLocation location = LocationAt(track, mapper);
    if (!IsFolder(location.trackFolder)) return "";
    for (const char* extension : {".jpg", ".png"}) {
        std::string path = location.basePath + extension;
        if (IsFile(path)) return path;
    }
    return "";
}

std::string ProjectManager::GetRealPath(std::string_view pathWithoutExtension,
                                        std::span<const std::string> extensions) {
    // The order of the extensions is the order of preference; "jpg" and ".jpg" both turn "song"
    // into "song.jpg".
    for (const std::string& extension : extensions) {
        std::string path(pathWithoutExtension);
        if (extension.find('.') == std::string::npos) path += '.';
        path += extension;
        // Exists, unlike IsFile in the cover look-up, also accepts a folder.
        if (Exists(path)) return path;
    }
    return "";
}

}  // namespace ProjectManagement
