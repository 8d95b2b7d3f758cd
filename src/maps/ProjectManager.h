#pragma once
// The maps folder: "/maps/" + track name + "/" + mapper nick + "/" holds the project file, the
// audio and the cover, all named after the track; downloaded archives wait in "/temp/".
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Routine.h"
#include "engine/render/Texture.h"
#include "maps/Project.h"

namespace ProjectManagement {

// Where one map lies. Built only from names that passed the checked path-join.
struct MapLocation {
    std::string trackFolder;   // .../maps/<track>
    std::string mapperFolder;  // .../maps/<track>/<nick>
    std::string basePath;      // .../maps/<track>/<nick>/<track>, without extension

    // Throws platform::files::UnsafeNameError when a name may not be a path component. Where
    // author and name are known, pass them: the track name alone is cut at its first "-" (see
    // MapNames.h), and an author that holds "-" is not found from it.
    static MapLocation Of(std::string_view trackname, std::string_view nick);
    static MapLocation Of(std::string_view author, std::string_view name, std::string_view nick);
};

// Every look-up comes in two forms: with author and name, for callers that know them (found
// wherever they were unpacked), and with the track name alone (cut at its first "-").
class ProjectManager {
public:
    static std::string MapsFolder();  // persistent data folder + "/maps"
    static std::string TempFolder();  // persistent data folder + "/temp"

    // Reads a ".kru" or ".krz" file. Throws platform::xml::XmlError for a file that is not a
    // project and std::runtime_error for one that cannot be read.
    static Project LoadProject(const std::string& path);

    // Moves a downloaded archive into the maps folder: audio, cover and a project file without
    // them, all on the disk; then deletes the archive and returns the project (without audio and
    // cover bytes).
    // A file that does not read as a project, or lacks the audio or the cover it announces, is
    // an error that leaves the maps folder and the archive as they were. Names that may not be
    // path components are refused: the archive is deleted and UnsafeNameError thrown.
    static Project UnpackKrpFile(const std::string& tempPath);

    static bool IsMapDownloaded(std::string_view author, std::string_view name, std::string_view nick);

    // Deletes the mapper folder with all it holds, then the track folder when nothing is left
    // in it. A missing folder is no error; a name that may not be a path component deletes
    // nothing.
    static void DeleteProject(std::string_view trackname, std::string_view nick);
    static void DeleteProject(std::string_view author, std::string_view name, std::string_view nick);

    // The cover file of the map (".jpg" preferred to ".png"), or "" when there is none. An empty
    // nick takes the track's first mapper folder.
    static std::string GetCoverPath(std::string_view trackname, std::string_view nick);
    static std::string GetCoverPath(std::string_view author, std::string_view name, std::string_view nick);

    // The first of `path` + each extension that exists ("." is put in front of an extension
    // without one), or "".
    static std::string GetRealPath(std::string_view pathWithoutExtension, std::span<const std::string> extensions);

    // The track's first mapper folder name in listing order (names sorted), or "".
    static std::string FirstMapperFolder(std::string_view trackname);

    // Pictures. Bytes that are not a whole PNG or JPEG picture give null and an error line,
    // never a garbage texture.
    static std::shared_ptr<engine::Texture> LoadTexture(const std::string& path);
    static std::shared_ptr<engine::Texture> LoadTexture(std::span<const uint8_t> bytes);
    // The whole texture, pivot in the centre.
    static std::shared_ptr<engine::Sprite> LoadSprite(const std::string& path);
    static std::shared_ptr<engine::Sprite> LoadSprite(std::span<const uint8_t> bytes);

    // The cover of the track's first mapper folder, or null (also when that folder has none).
    static std::shared_ptr<engine::Texture> LoadCoverOrNull(std::string_view trackname);
    static std::shared_ptr<engine::Texture> LoadCoverOrNull(std::string_view author, std::string_view name);
    // The cover of that map, or defaultTrackTexture.
    static std::shared_ptr<engine::Texture> LoadCover(std::string_view trackname, std::string_view nick);
    static std::shared_ptr<engine::Texture> LoadCover(std::string_view author, std::string_view name,
                                                      std::string_view nick);

    // Decodes the whole file now, on the calling thread. Throws engine::AudioDecodeError.
    static engine::AudioClipPtr LoadAudio(const std::string& path);
    // Decodes on a worker thread while the stepping routine waits; leaves the clip in `slot`
    // (the loaders pass the hand-over store's clip) or hands it to `onLoaded`. A file that
    // cannot be decoded ends the routine with engine::AudioDecodeError.
    static engine::Routine LoadAudioCoroutine(std::string path, engine::AudioClipPtr& slot);
    static engine::Routine LoadAudioCoroutine(std::string path, std::function<void(engine::AudioClipPtr)> onLoaded);

    // The picture for maps without a cover; the menu sets it when it is created.
    static std::shared_ptr<engine::Texture> defaultTrackTexture;
    static std::shared_ptr<engine::Sprite> defaultTrackSprite;

private:
    // By the track folder's own name.
    static std::string FirstMapperFolderOf(const std::string& track);
    static std::string CoverPathOf(const std::string& track, std::string_view nick);
    static std::shared_ptr<engine::Texture> CoverOrNullOf(const std::string& track);
    static std::shared_ptr<engine::Texture> CoverOf(const std::string& track, std::string_view nick);
};

// A copy of a clip with its own samples (the playing scene's analysis copy of the music).
engine::AudioClipPtr Clone(const engine::AudioClip& clip);

}  // namespace ProjectManagement
