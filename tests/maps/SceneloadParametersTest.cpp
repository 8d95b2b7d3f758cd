/*
 * Checks the factory methods that build a SceneloadParameters for each way of starting a scene:
 * published map, practice, tutorial, own music, menu, moderation and editor test. Each preset
 * fixes the load type and fills the fields that this kind of start needs, and the tests also check
 * that some of the others stay empty. Presets made from a map share the caller's record through a
 * shared pointer, whereas the moderation and editor presets build a record from the track name in
 * a TestRequest. The last test reads such a request from JSON.
 */
#include <memory>
#include <string>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "maps/LoadingData.h"
#include "maps/SceneloadParameters.h"
#include "maps/ShopDatabase.h"

namespace {

using InGame::Models::BasicMapData;
using InGame::Models::FullMapData;
using InGame::Models::GroupType;
using InGame::Models::OwnMapData;
using LoadType = SceneloadParameters::LoadType;
using ProjectManagement::DifficultyInfo;

class SceneloadParametersTest : public testing_support::EngineTest {};

// Stars and id differ, so a preset that swaps the two fields would fail the comparison.
DifficultyInfo Hard() {
    DifficultyInfo d;
    d.name = "Hard";
    d.stars = 7;
    d.id = 3;
    return d;
}

std::vector<InGame::Menu::Mods::ModSO> TwoMods() {
    std::vector<InGame::Menu::Mods::ModSO> mods(2);
    mods[0].name = "NoFail";
    mods[1].name = "DoubleTime";
    return mods;
}

TEST_F(SceneloadParametersTest, APublishedMapKeepsItsRecordAndGivesTheSamePresetTwice) {
    auto map = std::make_shared<FullMapData>();
    map->Author = "Artist";
    map->Name = "Song";
    map->MapperNick = "mapper";
    map->IsApproved = true;
    // Deliberately not the group that matches the Author load type, so a preset that overwrote the
    // map's own type would be noticed.
    map->MapType = GroupType::Tutorial;

    // The record is shared, so a change made by the first call would show in the second round or
    // in the checks after the loop.
    for (int round = 0; round < 2; ++round) {
        SceneloadParameters p = SceneloadParameters::AuthorMusicPreset(map, Hard(), TwoMods());
        EXPECT_EQ(p.Type, LoadType::Author);
        // Compares pointers: the preset must hold this very record and not an equal copy.
        EXPECT_EQ(p.Map, map);  // the screen's own record, unchanged
        EXPECT_EQ(p.Map->MapType, GroupType::Tutorial);
        ASSERT_TRUE(p.difficultyInfo);
        EXPECT_EQ(*p.difficultyInfo, Hard());
        ASSERT_EQ(p.Mods.size(), 2u);
        EXPECT_EQ(p.Mods[1].name, "DoubleTime");
        EXPECT_FALSE(p.IsPracticeMode);
        EXPECT_EQ(p.Trackname(), "Artist-Song");
    }
    EXPECT_EQ(map->Trackname(), "Artist-Song");
    EXPECT_EQ(map->MapperNick, "mapper");
}

TEST_F(SceneloadParametersTest, PracticeTutorialOwnMusicAndMenuPresets) {
    auto map = std::make_shared<BasicMapData>();
    map->Author = "Korvane";
    map->Name = "Tutorial";

    // The overload with three numbers is the one that turns practice mode on. They are start time,
    // music speed and cube speed, in that order, and differ so that a swap shows.
    SceneloadParameters practice = SceneloadParameters::AuthorMusicPreset(map, Hard(), 42.5f, 0.75f, 1.25f, {});
    EXPECT_EQ(practice.Type, LoadType::Author);
    EXPECT_TRUE(practice.IsPracticeMode);
    EXPECT_FLOAT_EQ(practice.StartTime, 42.5f);
    EXPECT_FLOAT_EQ(practice.MusicSpeed, 0.75f);
    EXPECT_FLOAT_EQ(practice.CubesSpeed, 1.25f);
    EXPECT_TRUE(practice.Mods.empty());

    SceneloadParameters tutorial = SceneloadParameters::TutorialPreset(map, Hard());
    EXPECT_EQ(tutorial.Type, LoadType::Tutorial);
    EXPECT_EQ(tutorial.Map, map);
    EXPECT_TRUE(tutorial.Mods.empty());
    EXPECT_FALSE(tutorial.AudioFilePath);

    auto own = std::make_shared<OwnMapData>();
    own->Author = "Band";
    own->Name = "Demo";
    own->Filepath = "/music/Band-Demo.mp3";
    SceneloadParameters ownMusic = SceneloadParameters::OwnMusicPreset(own, TwoMods());
    EXPECT_EQ(ownMusic.Type, LoadType::AudioFile);
    EXPECT_EQ(ownMusic.Map, own);
    EXPECT_EQ(ownMusic.Map->MapType, GroupType::Own);
    EXPECT_EQ(ownMusic.AudioFilePath, "/music/Band-Demo.mp3");
    ASSERT_TRUE(ownMusic.difficultyInfo);
    // No difficulty is passed for own music, so the preset makes one up: "Standard" with 4 stars
    // and the id -1.
    EXPECT_EQ(ownMusic.difficultyInfo->name, "Standard");
    EXPECT_EQ(ownMusic.difficultyInfo->stars, 4);
    EXPECT_EQ(ownMusic.difficultyInfo->id, -1);
    EXPECT_EQ(ownMusic.Mods.size(), 2u);

    SceneloadParameters menu = SceneloadParameters::GoToMenuPreset();
    EXPECT_EQ(menu.Type, LoadType::Menu);
    // The menu preset still carries a map, so code that reads Map needs no null check for it.
    // Author and name are empty, which leaves just the dash in the track name.
    ASSERT_NE(menu.Map, nullptr);
    EXPECT_EQ(menu.Map->Trackname(), "-");
    EXPECT_EQ(menu.Map->MapType, GroupType::Author);
    EXPECT_TRUE(menu.Mods.empty());
    EXPECT_FALSE(menu.difficultyInfo);
}

TEST_F(SceneloadParametersTest, ModerationAndEditorTestCutTheTrackNameAtItsFirstDash) {
    struct Case {
        std::string trackname;
        std::string author;
        std::string name;
    };
    // The cut removes the dash and nothing else, so spaces around it stay in both parts. Without a
    // dash the whole text is the author and the name becomes "Unknown".
    const Case cases[] = {
        {"Artist-Song", "Artist", "Song"},
        {"A-B-C", "A", "B-C"},  // the rest stays the name, so the files are found by the whole name
        {" Spaced - Out ", " Spaced ", " Out "},
        {"Solo", "Solo", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackname);
        Testing::TestRequest request(Testing::TestType::ModerationMap, c.trackname, 0);
        SceneloadParameters moderation = SceneloadParameters::ModerationPreset(request, Hard());
        EXPECT_EQ(moderation.Type, LoadType::Moderation);
        // The moderation folder is the same for each map and doesn't depend on the track name.
        EXPECT_EQ(moderation.ProjectFolderPath, engine::Application::persistentDataPath() + "/data/moderation/map");
        EXPECT_EQ(moderation.Map->Author, c.author);
        EXPECT_EQ(moderation.Map->Name, c.name);
        EXPECT_EQ(moderation.Map->MapperNick, "[MODERATION *]");
        EXPECT_EQ(moderation.difficultyInfo, Hard());
        // "Solo" would be put together again as "Solo-Unknown", so the way back to the original
        // text holds just for names with a dash.
        if (c.name != "Unknown") {
            EXPECT_EQ(moderation.Trackname(), c.trackname);
        }

        Testing::TestRequest editor(Testing::TestType::OwnMap, c.trackname, 5);
        // The request names the map file and the preset keeps its folder:
        // ".../Maps/A-B-C/A-B-C.kru" gives ".../Maps/A-B-C".
        editor.filepath = "/editor/files/Maps/" + c.trackname + "/" + c.trackname + ".kru";
        SceneloadParameters test = SceneloadParameters::EditorTestPreset(editor);
        EXPECT_EQ(test.Type, LoadType::ProjectFolder);  // not EditorTest
        EXPECT_EQ(test.ProjectFolderPath, "/editor/files/Maps/" + c.trackname);
        EXPECT_EQ(test.Map->Author, c.author);
        EXPECT_EQ(test.Map->Name, c.name);
        EXPECT_EQ(test.Map->MapperNick, "[EDITOR TEST *]");
        ASSERT_TRUE(test.difficultyInfo);
        // The request carries an id and no other difficulty data, so stars and name keep their
        // empty values.
        EXPECT_EQ(test.difficultyInfo->id, 5);
        EXPECT_EQ(test.difficultyInfo->stars, 0);
        EXPECT_EQ(test.difficultyInfo->name, "");
    }
}

TEST_F(SceneloadParametersTest, ARequestReadsFromTheEditorsJson) {
    // Field names match in any case, as "TRACKNAME" shows, and the type may be given by name or,
    // as below, by number.
    auto request = platform::json::FromJson<Testing::TestRequest>(
        platform::json::Parse(R"({"Type":"ModerationMap","TRACKNAME":"Artist-Song","filepath":"x","DifficultyId":4})"));
    EXPECT_EQ(request.type, Testing::TestType::ModerationMap);
    EXPECT_EQ(request.trackname, "Artist-Song");
    EXPECT_EQ(request.difficultyId, 4);
    // Absent fields are accepted: this request has neither a file path nor a difficulty.
    auto numbered =
        platform::json::FromJson<Testing::TestRequest>(platform::json::Parse(R"({"type":0,"trackname":"a-b"})"));
    EXPECT_EQ(numbered.type, Testing::TestType::OwnMap);
}

}  // namespace
