/*
 * Fills LoadingData for the next scene by a route that depends on the load type. PickProjectLoader
 * chooses the loader, whose coroutine publishes a project first and then awaits the audio, so a
 * project can already be there when the audio fails. The map loader alone adds a cover, the
 * audio-file loader makes up its project instead of reading one, and the editor-test and
 * moderation loaders share one folder routine.
 */
#include "scenes/ProjectLoaders.h"

#include <filesystem>
#include <stdexcept>

#include "engine/core/Log.h"
#include "maps/LoadingData.h"
#include "maps/ProjectManager.h"
#include "platform/files/SafePath.h"

namespace InGame::SceneManagement {

using LoadType = SceneloadParameters::LoadType;
using ProjectManagement::ProjectManager;

namespace {

// The error says which file, whatever the reader found wrong with it.
std::shared_ptr<Project> ReadProject(const std::string& path) {
    try {
        return std::make_shared<Project>(ProjectManager::LoadProject(path));
    } catch (const std::exception& e) {
        throw std::runtime_error("the project '" + path + "' cannot be read: " + e.what());
    }
}

// A project and its audio from one folder, both named after the track.
engine::Routine LoadFromFolder(const SceneloadParameters& parameters) {
    if (!parameters.ProjectFolderPath) throw std::runtime_error("the hand-over record names no project folder");
    const std::string& folder = *parameters.ProjectFolderPath;
    const std::string trackname = parameters.Trackname();
    auto project = ReadProject(platform::files::JoinName(folder, trackname + ".kru"));
    LoadingData::project = project;
    // For a track T the project is T.kru, and the audio is T plus the extension the project names,
    // so the project has to be read first.
    std::string audio =
        platform::files::JoinName(folder, trackname + std::string(Project::ToString(project->audioExtension)));
    // A plain return, not a coroutine: all of the above runs during the call, and the caller
    // awaits the audio routine it gets back.
    return ProjectManager::LoadAudioCoroutine(std::move(audio), LoadingData::aclip);
}

}  // namespace

// Waits for one end of frame, which makes it a coroutine that can be awaited like the other
// loaders; LoadingData is not touched.
engine::Routine ProjectLoaderMenu::LoadProject(SceneloadParameters) { co_await engine::WaitForEndOfFrame{}; }

// The record is taken by value, so it lives in the coroutine's own frame across each suspension.
engine::Routine ProjectLoaderMap::LoadProject(SceneloadParameters parameters) {
    const auto& map = *parameters.Map;
    auto location = ProjectManagement::MapLocation::Of(map.Author, map.Name, map.MapperNick);
    auto project = ReadProject(location.basePath + ".kru");
    LoadingData::project = project;
    co_await ProjectManager::LoadAudioCoroutine(
        location.basePath + std::string(Project::ToString(project->audioExtension)), LoadingData::aclip);
    // A map without an image leaves the cover as it was, which is empty after the reset in
    // SceneController::IELoadScene.
    if (project->hasImage) {
        // A cover that cannot be read only costs the picture (logged); the map still plays.
        LoadingData::cover =
            ProjectManager::LoadSprite(location.basePath + std::string(Project::ToString(project->imageExtension)));
    }
}

engine::Routine ProjectLoaderAudioFile::LoadProject(SceneloadParameters parameters) {
    if (!parameters.AudioFilePath) throw std::runtime_error("the hand-over record names no audio file");
    InGame::Models::BasicMapData names;
    // The stem drops the folder and the last extension, so "/music/Some song.mp3" hands "Some
    // song" to CutIntoMap.
    CutIntoMap(std::filesystem::path(*parameters.AudioFilePath).stem().string(), names);
    auto project = std::make_shared<Project>();
    project->author = names.Author;
    project->name = names.Name;
    project->creatorNick = "[LOCAL STORAGE]";
    LoadingData::project = project;
    co_await ProjectManager::LoadAudioCoroutine(*parameters.AudioFilePath, LoadingData::aclip);
}

engine::Routine ProjectLoaderEditorTest::LoadProject(SceneloadParameters parameters) {
    co_await LoadFromFolder(parameters);
}

engine::Routine ProjectLoaderModeration::LoadProject(SceneloadParameters parameters) {
    co_await LoadFromFolder(parameters);
}

std::unique_ptr<IProjectLoader> PickProjectLoader(LoadType type) {
    // There is no default label, so a compiler that checks enum switches can point out a load type
    // added later and not handled here.
    switch (type) {
        case LoadType::Author:
        case LoadType::Tutorial:
            return std::make_unique<ProjectLoaderMap>();
        case LoadType::AudioFile:
            return std::make_unique<ProjectLoaderAudioFile>();
        case LoadType::ProjectFolder:
        case LoadType::EditorTest:
            return std::make_unique<ProjectLoaderEditorTest>();
        case LoadType::Moderation:
            return std::make_unique<ProjectLoaderModeration>();
        case LoadType::Menu:
            break;
    }
    return std::make_unique<ProjectLoaderMenu>();
}

}  // namespace InGame::SceneManagement
