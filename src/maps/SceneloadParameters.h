#pragma once
// The hand-over record every scene change through the scene controller carries: which kind of map
// is played (or that the menu is wanted), the map's identity, difficulty, modifiers, where its
// files lie and the practice settings. Records are made only by the presets below.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "maps/MapCatalogue.h"
#include "maps/ShopDatabase.h"
#include "maps/TestRequest.h"

class SceneloadParameters {
public:
    enum class LoadType {
        Menu = 0,
        Author = 1,
        AudioFile = 2,
        ProjectFolder = 3,
        Moderation = 4,
        EditorTest = 5,
        Tutorial = 6
    };

    LoadType Type = LoadType::Menu;
    std::vector<InGame::Menu::Mods::ModSO> Mods;
    // Shared with the screen that chose the map; no preset changes it. An own audio file's
    // record is an OwnMapData.
    std::shared_ptr<InGame::Models::BasicMapData> Map = std::make_shared<InGame::Models::BasicMapData>();
    std::optional<ProjectManagement::DifficultyInfo> difficultyInfo;
    std::optional<std::string> AudioFilePath;
    std::optional<std::string> ProjectFolderPath;
    bool IsPracticeMode = false;
    float StartTime = 0;   // seconds into the music
    float MusicSpeed = 0;  // 1 = normal
    float CubesSpeed = 0;

    std::string Trackname() const { return Map->Author + "-" + Map->Name; }

    using MapPtr = std::shared_ptr<InGame::Models::BasicMapData>;
    using ModList = std::vector<InGame::Menu::Mods::ModSO>;

    static SceneloadParameters AuthorMusicPreset(MapPtr map, ProjectManagement::DifficultyInfo difficulty,
                                                 ModList mods);
    static SceneloadParameters AuthorMusicPreset(MapPtr map, ProjectManagement::DifficultyInfo difficulty,
                                                 float startTime, float musicSpeed, float cubesSpeed, ModList mods);
    static SceneloadParameters TutorialPreset(MapPtr map, ProjectManagement::DifficultyInfo difficulty);
    static SceneloadParameters OwnMusicPreset(std::shared_ptr<InGame::Models::OwnMapData> map, ModList mods);
    static SceneloadParameters ModerationPreset(const Testing::TestRequest& request,
                                                ProjectManagement::DifficultyInfo difficulty);
    static SceneloadParameters EditorTestPreset(const Testing::TestRequest& request);
    static SceneloadParameters GoToMenuPreset();
};

// "Author-Name" cut into a map record's author and name at the first "-", so that the record's
// track name gives the text back; a text without "-" is all author, with the name "Unknown".
void CutIntoMap(std::string_view trackname, InGame::Models::BasicMapData& map);
