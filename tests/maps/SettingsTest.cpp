/*
 * Exercises the settings record that SettingsManager loads from data/settings.json, keeps in
 * memory and hands out by reference. A test usually stores a JSON text, resets the stores and lets
 * the next Settings() call load it. Changes made through the reference stay in memory until Save()
 * writes them. The tests cover the written format, limits and wrong values, the order in which a
 * preset and single options apply, and files that are damaged or can't be read. The last test
 * covers the queries that settings screens use to build their controls.
 */
#include <gtest/gtest.h>

#include "StoresFixture.h"
#include "platform/files/Files.h"

using InGame::Settings::SettingsManager;

namespace {

class SettingsTest : public StoresTest {
protected:
    // The base set-up must run first, because the folder is created below its data path. Some
    // tests save without ever calling WriteFile, which would have created the folder.
    void SetUp() override {
        StoresTest::SetUp();
        std::filesystem::create_directories(dataPath() + "/data");
    }
    std::string FilePath() const { return DataFile("/data/settings.json"); }
    // The reset makes the next Settings() call read this text. Without it, a record that is
    // already loaded would go on answering.
    void Store(const std::string& text) {
        WriteFile(FilePath(), text);
        ResetStores();
    }
};

// The exact text of a saved default record: fixed order, enums as numbers, whole floats with ".0"
// and no line break at the end. MusicFolder is absent because it is written when it holds a text.
const char* kDefaultFile = R"({
  "Graphics": {
    "Presets": 2,
    "GlowQuality": 0,
    "IsGlowEnabled": true,
    "GlowPower": 1,
    "TracknameTextPosition": 0,
    "IsBlurEnabled": false
  },
  "Sound": {
    "MenuMusicEnabled": true,
    "MenuMusicVolume": 30,
    "SliceEffectEnabled": true,
    "SliceEffectVolume": 70
  },
  "Gameplay": {
    "FingerPauseEnabled": true,
    "ShowGrade": true,
    "FOV": 60,
    "CameraAngle": 0,
    "CameraHeight": 2.0,
    "CameraOffset": 0.0,
    "SecondCubeHeight": 4.6,
    "RoadsDistance": 2.5,
    "TextMeshOverlay": false,
    "HideMissedText": false,
    "CubesSuncOffset": 2.5,
    "MusicOffset": 0.0,
    "HideSabers": false
  },
  "Menu": {
    "TwoColumnList": true
  },
  "Dev": {
    "ConsoleEnabled": false,
    "ShowFpsEnabled": false
  }
})";

TEST_F(SettingsTest, NoFileGivesDefaultsAndWritesNothingUntilAChange) {
    SettingsModel& s = SettingsManager::Settings();
    EXPECT_EQ(s.Graphics.Presets(), Preset::High);
    EXPECT_EQ(s.Graphics.GlowPower, GlowPower::Middle);
    EXPECT_EQ(s.Gameplay.SecondCubeHeight, 4.6f);
    // Loading alone creates no file, unlike the SSytem store, which writes its defaults at first
    // start.
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
    SettingsManager::Save();
    EXPECT_EQ(ReadFile(FilePath()), kDefaultFile);
}

TEST_F(SettingsTest, SavedRecordReadsBackWhole) {
    SettingsModel& s = SettingsManager::Settings();
    // The setter also applies the preset to other graphics options, which is why IsBlurEnabled
    // reads true after the reload though nothing here sets it.
    s.Graphics.Presets(Preset::Ultra);
    s.Sound.MenuMusicVolume = 99;
    s.Gameplay.CameraOffset = -3.3f;
    s.Gameplay.HideSabers = true;
    s.Dev.ShowFpsEnabled = true;
    s.Menu.MusicFolder = "/home/player/Музыка";  // a text, beside the numbers and switches
    SettingsManager::Save();
    std::string saved = ReadFile(FilePath());
    ResetStores();
    SettingsModel& back = SettingsManager::Settings();
    EXPECT_EQ(back.Graphics.Presets(), Preset::Ultra);
    EXPECT_TRUE(back.Graphics.IsBlurEnabled);
    EXPECT_EQ(back.Sound.MenuMusicVolume, 99);
    EXPECT_EQ(back.Gameplay.CameraOffset, -3.3f);
    EXPECT_TRUE(back.Gameplay.HideSabers);
    EXPECT_TRUE(back.Dev.ShowFpsEnabled);
    EXPECT_EQ(back.Menu.MusicFolder, "/home/player/Музыка");
    EXPECT_EQ(back.Menu.ScanRoot(), "/home/player/Музыка");
    EXPECT_NE(saved.find("\"CameraOffset\": -3.3,"), std::string::npos);
    EXPECT_NE(saved.find("\"MusicFolder\": \"/home/player/Музыка\""), std::string::npos);
    // Loading and writing again must give the same bytes, so no option is lost or rounded on the
    // way.
    EXPECT_EQ(SettingsManager::ToJson(back), saved);
}

TEST_F(SettingsTest, RangesAreClampedAfterLoad) {
    // "gameplay" and "fov" are in lower case on purpose: names match in any case. Out of range
    // values move to the nearest limit, so 150 becomes 100, 10 becomes 45 and 9.5 becomes 4.
    Store(R"({"Sound": {"MenuMusicVolume": 150}, "gameplay": {"fov": 10, "CameraHeight": 9.5, "MusicOffset": -0.5}})");
    SettingsModel& s = SettingsManager::Settings();
    EXPECT_EQ(s.Sound.MenuMusicVolume, 100);
    // An option that the file leaves out keeps its default, also when its group is present.
    EXPECT_EQ(s.Sound.SliceEffectVolume, 70);
    EXPECT_EQ(s.Gameplay.FOV, 45);
    EXPECT_EQ(s.Gameplay.CameraHeight, 4.0f);
    EXPECT_EQ(s.Gameplay.MusicOffset, -0.5f);
    EXPECT_TRUE(s.Menu.TwoColumnList);
    EXPECT_TRUE(log().Contains("Clamp 150 with min 0 and max 100 = 100"));
    EXPECT_TRUE(log().Contains("Clamp 9.5 with min -2 and max 4 = 4"));
}

TEST_F(SettingsTest, PresetAppliesInFileOrder) {
    struct Case {
        const char* file;
        GlowQuality quality;
        GlowPower power;
        bool blur;
    };
    // In the fourth case preset 0 first sets Disabled, Low and no blur. Then the options 1, 0 and
    // true replace them with Low, High and blur. Applying the preset last would undo the player's
    // own choices.
    const Case cases[] = {
        {R"({"Graphics": {"Presets": 0}})", GlowQuality::Disabled, GlowPower::Low, false},
        {R"({"Graphics": {"Presets": 1}})", GlowQuality::Low, GlowPower::Middle, false},
        {R"({"Graphics": {"Presets": 3}})", GlowQuality::High, GlowPower::High, true},
        // The file's own graphics options come after the preset and win over it.
        {R"({"Graphics": {"Presets": 0, "GlowQuality": 1, "GlowPower": 0, "IsBlurEnabled": true}})", GlowQuality::Low,
         GlowPower::High, true},
        // A preset equal to the default one changes nothing.
        {R"({"Graphics": {"Presets": 2}})", GlowQuality::High, GlowPower::Middle, false},
    };
    for (const auto& c : cases) {
        Store(c.file);
        const auto& g = SettingsManager::Settings().Graphics;
        EXPECT_EQ(g.GlowQuality, c.quality) << c.file;
        EXPECT_EQ(g.GlowPower, c.power) << c.file;
        EXPECT_EQ(g.IsBlurEnabled, c.blur) << c.file;
    }
    auto& g = SettingsManager::Settings().Graphics;
    g.GlowPower = GlowPower::Low;
    // The preset is High already, so setting it again returns without touching the single options,
    // and GlowPower stays Low.
    g.Presets(Preset::High);
    EXPECT_EQ(g.GlowPower, GlowPower::Low);
}

TEST_F(SettingsTest, UnreadableFileGivesDefaultsAndStaysUntilTheFirstChange) {
    // The last is nested 200000 levels deep, which no reader of the value may follow.
    std::string nested =
        R"({"Sound": {"MenuMusicVolume": )" + std::string(200'000, '[') + std::string(200'000, ']') + "}}";
    for (const std::string& content :
         std::vector<std::string>{"", "null", "{\"Graphics\": ", "[1, 2]", "\"text\"", nested}) {
        // Cut to 40 characters, because the nested text has more than 400000 and would flood the
        // output of a failure.
        SCOPED_TRACE(content.substr(0, 40));
        Store(content);
        log().Clear();
        EXPECT_EQ(SettingsManager::Settings().Sound.MenuMusicVolume, 30);
        // Each of these texts gives exactly one error and a record made wholly of defaults, with
        // no exception to the caller.
        EXPECT_EQ(log().Count(engine::LogLevel::Error), 1u);
        EXPECT_EQ(SettingsManager::Settings().Gameplay.FOV, 60);
        EXPECT_EQ(ReadFile(FilePath()), content);
    }
    // The loop ends with the nested text on disk, so that is the damaged file which this first
    // save must set aside.
    SettingsManager::Settings().Gameplay.FOV = 70;
    SettingsManager::Save();
    // The damaged file is not lost with the first change: it is kept beside.
    EXPECT_TRUE(ReadFile(FilePath() + ".bad") == nested);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "settings", "settings.json.bad"));
    ResetStores();
    EXPECT_EQ(SettingsManager::Settings().Gameplay.FOV, 70);
    SettingsManager::Save();
    EXPECT_FALSE(std::filesystem::exists(FilePath() + ".2.bad"));  // a good file is not moved

    // The name ending in ".bad" is taken by now, so the second damaged file gets ".2.bad" and the
    // earlier copy stays as it was.
    Store("[]");
    SettingsManager::Settings().Gameplay.FOV = 80;
    SettingsManager::Save();
    EXPECT_TRUE(ReadFile(FilePath() + ".bad") == nested);
    EXPECT_EQ(ReadFile(FilePath() + ".2.bad"), "[]");
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsNeverWrittenOverAndGetsTheChangesOnceItReads) {
    MakeUnreadable(FilePath());
    EXPECT_EQ(SettingsManager::Settings().Gameplay.FOV, 60);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "settings", "nothing is written over the file"));
    SettingsManager::Settings().Gameplay.FOV = 70;
    // Save() does not throw here: it logs a warning and leaves the path alone, since writing
    // defaults over an unread file would lose the player's options.
    EXPECT_NO_THROW(SettingsManager::Save());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "settings", "kept in memory only"));
    EXPECT_TRUE(StillUnreadable(FilePath()));
    EXPECT_EQ(SettingsManager::Settings().Gameplay.FOV, 70);

    // Readable again: its own options stay, with the ones changed meanwhile on top.
    MakeReadable(FilePath(), R"({"Sound": {"MenuMusicVolume": 10}, "Gameplay": {"FOV": 50, "CameraAngle": 5}})");
    SettingsManager::Settings().Gameplay.ShowGrade = false;
    SettingsManager::Save();
    ResetStores();
    const SettingsModel& s = SettingsManager::Settings();
    EXPECT_EQ(s.Sound.MenuMusicVolume, 10);
    EXPECT_EQ(s.Gameplay.CameraAngle, 5);
    EXPECT_EQ(s.Gameplay.FOV, 70);
    EXPECT_FALSE(s.Gameplay.ShowGrade);
}

TEST_F(SettingsTest, BadOptionValuesKeepOrTakeTheirDefaults) {
    // Each value is judged alone, so a bad one doesn't spoil its neighbours. 40.0 counts as the
    // whole number 40, but 3.5 and 1e20 don't fit an integer, 0 is no switch and "High" is no enum
    // number. A group that isn't an object keeps its defaults, and an unknown group is skipped.
    Store(R"({"Graphics": {"Presets": 9, "GlowQuality": -1, "TracknameTextPosition": 2, "GlowPower": "High"},
              "Sound": {"MenuMusicEnabled": 0, "MenuMusicVolume": 40.0, "SliceEffectVolume": null},
              "Gameplay": {"FOV": 1e20, "CameraAngle": 3.5}, "Menu": 5, "Unknown": {"x": 1}})");
    const SettingsModel& s = SettingsManager::Settings();
    EXPECT_EQ(s.Graphics.Presets(), Preset::High);
    EXPECT_EQ(s.Graphics.GlowQuality, GlowQuality::High);
    EXPECT_EQ(s.Graphics.TracknameTextPosition, TracknameTextPosition::BottomReverse);
    EXPECT_EQ(s.Graphics.GlowPower, GlowPower::Middle);
    EXPECT_TRUE(s.Sound.MenuMusicEnabled);
    EXPECT_EQ(s.Sound.MenuMusicVolume, 40);
    EXPECT_EQ(s.Sound.SliceEffectVolume, 70);
    EXPECT_EQ(s.Gameplay.FOV, 60);
    EXPECT_EQ(s.Gameplay.CameraAngle, 0);
    EXPECT_TRUE(s.Menu.TwoColumnList);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Graphics.Presets has the unknown value 9"));
}

TEST_F(SettingsTest, ResetDeletesTheFile) {
    SettingsManager::Settings().Sound.MenuMusicVolume = 5;
    SettingsManager::Save();
    // Besides deleting the file this puts the record in memory back to its defaults, as the next
    // read shows.
    SettingsManager::Reset();
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
    EXPECT_EQ(SettingsManager::Settings().Sound.MenuMusicVolume, 30);
    SettingsModel replaced;
    replaced.Menu.TwoColumnList = false;
    // Replacing the whole record saves it as well: no Save() follows, yet the value survives the
    // reset.
    SettingsManager::Settings(replaced);
    ResetStores();
    EXPECT_FALSE(SettingsManager::Settings().Menu.TwoColumnList);
}

TEST_F(SettingsTest, ScreenQueries) {
    SettingsModel& s = SettingsManager::Settings();
    const auto& graphics = s.Graphics.Properties();
    const auto& sound = s.Sound.Properties();
    const PropertyInfo& glowPower = *s.Graphics.Find("GlowPower");
    // The property list is passed along because the answer may depend on another option, which is
    // looked up in that list. GlowPower depends on GlowQuality and is off while that is Disabled.
    EXPECT_TRUE(SettingsManager::IsPropertyEnabled(glowPower, graphics, s.Graphics));
    s.Graphics.GlowQuality = GlowQuality::Disabled;
    EXPECT_FALSE(SettingsManager::IsPropertyEnabled(glowPower, graphics, s.Graphics));
    const PropertyInfo& volume = *s.Sound.Find("MenuMusicVolume");
    s.Sound.MenuMusicEnabled = false;
    EXPECT_FALSE(SettingsManager::IsPropertyEnabled(volume, sound, s.Sound));
    // The switch itself depends on no other option, so it stays usable while it is off. Otherwise
    // nobody could turn it on again.
    EXPECT_TRUE(SettingsManager::IsPropertyEnabled(*s.Sound.Find("MenuMusicEnabled"), sound, s.Sound));
    // MenuMusicVolume depends on MenuMusicEnabled, which the graphics list doesn't have. The
    // answer is then false with an error in the log.
    EXPECT_FALSE(SettingsManager::IsPropertyEnabled(volume, graphics, s.Sound));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "BasedProp is null: c (6)=> c.Name == MenuMusicEnabled"));

    s.Graphics.TracknameTextPosition = TracknameTextPosition::BottomReverse;
    const PropertyInfo& position = *s.Graphics.Find("TracknameTextPosition");
    auto type = SettingsManager::GetItemType(position.Type);
    ASSERT_EQ(type, SettingsUIItemType::Dropdown);
    auto item = SettingsManager::GetSpecificModelForType(position, s.Graphics, type);
    // The model comes back as a base pointer, and the cast gives null if the wrong kind was made.
    // Ownership stays with item, which must outlive dropdown.
    auto* dropdown = dynamic_cast<SettingsDropdownValue*>(item.get());
    ASSERT_TRUE(dropdown);
    EXPECT_EQ(dropdown->values, (std::vector<std::string>{"Top", "Bottom", "BottomReverse"}));
    // The index is the position in the list of names above, and BottomReverse is the third.
    EXPECT_EQ(dropdown->currentValueIndex, 2);

    auto slider = SettingsManager::GetSpecificModelForType(*s.Gameplay.Find("SecondCubeHeight"), s.Gameplay,
                                                           SettingsUIItemType::Slider);
    auto* values = dynamic_cast<SettingsSliderValue*>(slider.get());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->minValue, 3.3f);
    EXPECT_EQ(values->maxValue, 5.8f);
    EXPECT_EQ(values->currentValue, 4.6f);
    EXPECT_EQ(SettingsManager::GetItemType(PropertyType::Bool), SettingsUIItemType::Toggle);
    EXPECT_EQ(SettingsManager::GetItemType(PropertyType::Float), SettingsUIItemType::Slider);
    EXPECT_EQ(SettingsManager::GetItemType(PropertyType::Group), SettingsUIItemType::Group);

    auto media = SettingsManager::GetMediaOrNull(*s.Gameplay.Find("TextMeshOverlay"));
    ASSERT_TRUE(media);
    EXPECT_EQ(*media, (std::vector<std::string>{"OverlayOn", "OverlayOff"}));
    EXPECT_FALSE(SettingsManager::GetMediaOrNull(*s.Gameplay.Find("FOV")));
    // A property may carry no Option, so test for it before reading a description through it, as
    // the next line does for one that has it.
    EXPECT_FALSE(s.Graphics.Find("IsGlowEnabled")->Option);
    EXPECT_EQ(s.Gameplay.Find("FingerPauseEnabled")->Option->Description, "Finger pause description");
    // Groups keep the order of the saved file, which makes Dev the fifth.
    EXPECT_EQ(SettingsModel::Groups()[4].Option.DisplayName, "Dev Tools");
}

}  // namespace
