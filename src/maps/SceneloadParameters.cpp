/*
 * Builds the records that a scene change carries. Each preset starts from a default record, sets
 * the load type and fills in what that type needs, so fields it does not mention keep the defaults
 * of the header. Presets that are given a map share the caller's record, while the two made from a
 * test request build a new one and take its author and name from a track name through CutIntoMap.
 */
#include "maps/SceneloadParameters.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "maps/MapNames.h"

using InGame::Models::BasicMapData;
using ProjectManagement::DifficultyInfo;
using LoadType = SceneloadParameters::LoadType;

void CutIntoMap(std::string_view trackname, BasicMapData& map) {
    if (auto cut = ProjectManagement::CutTrackname(trackname)) {
        map.Author = std::move(cut->author);
        map.Name = std::move(cut->name);
    } else {
        // "Solo" gives the author "Solo" and the name "Unknown", so the record's track name then
        // reads "Solo-Unknown".
        map.Author = std::string(trackname);
        map.Name = "Unknown";
    }
}

SceneloadParameters SceneloadParameters::AuthorMusicPreset(MapPtr map, DifficultyInfo difficulty, ModList mods) {
    SceneloadParameters p;
    p.Type = LoadType::Author;
    p.Map = std::move(map);
    p.difficultyInfo = std::move(difficulty);
    p.Mods = std::move(mods);
    return p;
}

SceneloadParameters SceneloadParameters::AuthorMusicPreset(MapPtr map, DifficultyInfo difficulty, float startTime,
                                                           float musicSpeed, float cubesSpeed, ModList mods) {
    SceneloadParameters p = AuthorMusicPreset(std::move(map), std::move(difficulty), std::move(mods));
    // No other preset sets this flag; they leave the speeds at 0, so the speeds mean something
    // only while it is true.
    p.IsPracticeMode = true;
    p.StartTime = startTime;
    p.MusicSpeed = musicSpeed;
    p.CubesSpeed = cubesSpeed;
    return p;
}

SceneloadParameters SceneloadParameters::TutorialPreset(MapPtr map, DifficultyInfo difficulty) {
    SceneloadParameters p;
    p.Type = LoadType::Tutorial;
    p.Map = std::move(map);
    p.difficultyInfo = std::move(difficulty);
    return p;
}

SceneloadParameters SceneloadParameters::OwnMusicPreset(std::shared_ptr<InGame::Models::OwnMapData> map, ModList mods) {
    SceneloadParameters p;
    p.Type = LoadType::AudioFile;
    // The path has to be copied before the next line moves the map away, and the map must not be
    // null.
    p.AudioFilePath = map->Filepath;
    p.Map = std::move(map);
    p.Mods = std::move(mods);
    DifficultyInfo standard;
    standard.name = "Standard";
    standard.stars = 4;
    standard.id = -1;
    p.difficultyInfo = standard;
    return p;
}

SceneloadParameters SceneloadParameters::ModerationPreset(const Testing::TestRequest& request,
                                                          DifficultyInfo difficulty) {
    SceneloadParameters p;
    p.Type = LoadType::Moderation;
    p.ProjectFolderPath = engine::Application::persistentDataPath() + "/data/moderation/map";
    p.difficultyInfo = std::move(difficulty);
    auto map = std::make_shared<BasicMapData>();
    CutIntoMap(request.trackname, *map);
    map->MapperNick = "[MODERATION *]";
    p.Map = std::move(map);
    return p;
}

SceneloadParameters SceneloadParameters::EditorTestPreset(const Testing::TestRequest& request) {
    // The editor test deliberately uses ProjectFolder; EditorTest stays reserved.
    SceneloadParameters p;
    p.Type = LoadType::ProjectFolder;
    // "/maps/Artist-Song.bin" gives the project folder "/maps" and, through the stem, the author
    // "Artist" and the name "Song".
    std::filesystem::path project(request.filepath);
    p.ProjectFolderPath = project.parent_path().string();
    auto map = std::make_shared<BasicMapData>();
    CutIntoMap(project.stem().string(), *map);
    map->MapperNick = "[EDITOR TEST *]";
    p.Map = std::move(map);
    DifficultyInfo difficulty;
    // Only the id comes from the request; the other difficulty fields keep their defaults.
    difficulty.id = request.difficultyId;
    p.difficultyInfo = difficulty;
    return p;
}

SceneloadParameters SceneloadParameters::GoToMenuPreset() {
    SceneloadParameters p;
    p.Type = LoadType::Menu;
    return p;
}
