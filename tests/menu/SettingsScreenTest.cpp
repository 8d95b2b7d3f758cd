// The settings screen generated from the settings record: its panels and rows, each option's
// widget with its range, saving every change to "/data/settings.json", the refresh after switches
// and lists, the watchers, reset, hints, and its layout in both orientations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UiDriver.h"
#include "engine/core/Application.h"
#include "engine/core/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ThemedControls.h"
#include "maps/SettingsManager.h"
#include "menu/settings/SettingsScreen.h"
#include "platform/serial/Json.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using namespace engine::ui;
using InGame::Game::Menu::SettingsScreen;
using InGame::Settings::SettingsManager;
using InGame::Settings::SettingsUIGroup;
using InGame::Settings::SettingsUIItem;
using platform::json::Json;

// Build has to run before Row, Panel or the navigation are used, since they read the screen it
// stores. A test that needs stored values writes the file before calling it.
class SettingsScreenTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Saving does not succeed without this folder, as the test of a failing save shows by
        // removing it.
        fs::create_directories(dataPath() + "/data");
        // Titles and captions are compared as English text, so the language is fixed before the
        // page looks its names up.
        Localization::SetLanguage("English");
    }

    SettingsScreen& Build() {
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        Canvas* canvas = controls::ScreenCanvas("Menu canvas");
        screen = InGame::Game::Menu::BuildSettingsScreen(canvas->transform());
        // Two frames let the layout settle before positions are read or tapped.
        Step(2);
        return screen;
    }
    // Finds a row by the option's key in the file, not by its displayed name. An unknown key
    // records a failure and gives null. Do not keep the pointer across a reset, which builds new
    // rows; look the row up again.
    SettingsUIItem* Row(const std::string& option) {
        for (const auto& row : screen.ui->Items)
            if (row && row->model && row->model->NameInFile == option) return row.get();
        ADD_FAILURE() << "no row " << option;
        return nullptr;
    }
    // Takes the group's key in the file, which can differ from its title: "Dev" is shown as
    // "Developer".
    SettingsUIGroup* Panel(const std::string& group) {
        for (SettingsUIGroup* panel : screen.ui->Groups())
            if (panel->model->NameInFile == group) return panel;
        ADD_FAILURE() << "no panel " << group;
        return nullptr;
    }
    std::string FilePath() const { return dataPath() + "/data/settings.json"; }
    // Reads the file again on each call, so the result shows what was saved by that moment. A
    // missing file would hand the parser an empty text, so tests that depend on a first save check
    // that the file exists.
    Json File() const {
        std::ifstream in(FilePath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return platform::json::Parse(s.str());
    }
    // The temporary stream closes at the end of the statement, so the text is on disk when the
    // next one runs.
    void WriteFile(const std::string& text) const { std::ofstream(FilePath(), std::ios::binary) << text; }
    // Scrolls the page until the row sits in the middle of the view.
    void BringIntoView(Component* row) {
        ScrollRect* scroll = screen.navigation->scroll.get();
        // The shift is in screen pixels while the content moves in its own units, hence the
        // division by the scale below. A row 100 pixels under the middle at scale 0.5 needs the
        // content moved up by 200 units.
        float shift = ScreenRect(scroll->viewport.get()).center().y - ScreenRect(row).center().y;
        RectTransform* content = scroll->content.get();
        content->SetAnchoredPosition({0, content->anchoredPosition().y + shift / RectOf(content)->lossyScale().y});
        // One frame lets the scroll view take the new position before the row is tapped.
        Step();
    }
    // The tap goes to a place on the screen rather than to the widget, so the widget has to be in
    // view first.
    void Tap(Component* c) { driver.TapAt(testing_support::UiDriver::CentreOf(c->gameObject())); }
    // The rectangle on the screen.
    static Rect ScreenRect(Component* c) {
        // Changes still waiting for layout are applied first; otherwise the corners could be those
        // of an earlier state. Corner 0 is the bottom left and corner 2 the top right, with y
        // growing upwards.
        UiSystem::UpdateLayout();
        Vector3 corners[4];
        RectOf(c)->GetWorldCorners(corners);
        return Rect::MinMaxRect(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
    }

    // Filled by Build, and its parts follow a rebuild of the rows because lookups go through
    // screen.ui each time.
    SettingsScreen screen;
    // The driver advances frames through the fixture, so a tap or a drag runs the same frame loop
    // as Step.
    testing_support::UiDriver driver{[this](int frames) { Step(frames); }};
};

TEST_F(SettingsScreenTest, OnePanelPerGroupAndOneRowPerNamedOptionInOrder) {
    // The name is the key used in the file and the title is the translated text, and both are
    // checked because they differ for the last group.
    struct Group {
        const char* name;
        const char* title;
        std::vector<std::string> rows;
    };
    const Group groups[] = {
        {"Graphics", "Graphics", {"Presets", "GlowQuality", "GlowPower", "TracknameTextPosition", "IsBlurEnabled"}},
        {"Sound", "Sound", {"MenuMusicEnabled", "MenuMusicVolume", "SliceEffectEnabled", "SliceEffectVolume"}},
        {"Gameplay",
         "Gameplay",
         {"FingerPauseEnabled", "ShowGrade", "FOV", "CameraAngle", "CameraHeight", "CameraOffset", "SecondCubeHeight",
          "RoadsDistance", "TextMeshOverlay", "HideMissedText", "CubesSuncOffset", "MusicOffset", "HideSabers"}},
        {"Menu", "Menu", {"TwoColumnList"}},
        {"Dev", "Developer", {"ConsoleEnabled", "ShowFpsEnabled"}},
    };
    Build();
    std::vector<SettingsUIGroup*> panels = screen.ui->Groups();
    // Fatal, because the loop below indexes five panels.
    ASSERT_EQ(panels.size(), 5u);
    std::size_t rows = 0;
    for (std::size_t g = 0; g < 5; ++g) {
        SCOPED_TRACE(groups[g].name);
        EXPECT_EQ(panels[g]->model->NameInFile, groups[g].name);
        EXPECT_EQ(panels[g]->nameText->text(), groups[g].title);
        std::vector<std::string> names;
        // The rows are read from the panel's children rather than from Items, so the order
        // compared is the order on the page.
        for (Transform* child : panels[g]->content->children())
            names.push_back(child->gameObject()->GetComponent<SettingsUIItem>()->model->NameInFile);
        EXPECT_EQ(names, groups[g].rows);
        rows += names.size();
    }
    // IsGlowEnabled has no display name and so no row.
    EXPECT_EQ(screen.ui->Items.size(), 25u);
    // The panels hold 5 + 4 + 13 + 1 + 2 = 25 rows. Comparing this with Items catches a row that
    // was created but placed in no panel.
    EXPECT_EQ(rows, 25u);

    // Names are looked up when the page is built.
    Localization::SetLanguage("Russian");
    screen.ui->ShowSettingsPage();
    Step();
    // Panel and Row are asked again here because the page was shown anew after the language
    // change.
    EXPECT_EQ(Panel("Graphics")->nameText->text(), "Графика");
    EXPECT_EQ(Row("FOV")->nameText->text(), "Угол обзора");
}

TEST_F(SettingsScreenTest, EachOptionGetsTheWidgetOfItsTypeWithItsRange) {
    enum class Kind { Dropdown, Slider, Toggle };
    // The meaning of value depends on the kind: an entry index for a dropdown, 0 or 1 for a
    // toggle, the position for a slider. The range is compared for sliders alone, and shown is the
    // caption or the number beside the slider.
    struct Case {
        const char* option;
        Kind kind;
        float min = 0, max = 0, value = 0;
        const char* shown = "";
        std::vector<std::string> items = {};
    };
    // These are the defaults, as no settings file has been written. The number of decimals belongs
    // to the option: 2.5 is shown as "2.50" for RoadsDistance but as "2.5" for CubesSuncOffset. A
    // dropdown's value is an index, so 2 in Presets is "High".
    const Case cases[] = {
        {"Presets", Kind::Dropdown, 0, 0, 2, "High", {"Low", "Medium", "High", "Ultra"}},
        {"GlowQuality", Kind::Dropdown, 0, 0, 0, "High", {"High", "Low", "Off"}},
        {"GlowPower", Kind::Dropdown, 0, 0, 1, "Medium", {"High", "Medium", "Low"}},
        {"TracknameTextPosition", Kind::Dropdown, 0, 0, 0, "Top", {"Top", "Bottom", "Bottom, reversed"}},
        {"IsBlurEnabled", Kind::Toggle, 0, 0, 0},
        {"MenuMusicEnabled", Kind::Toggle, 0, 0, 1},
        {"MenuMusicVolume", Kind::Slider, 0, 100, 30, "30"},
        {"SliceEffectVolume", Kind::Slider, 0, 100, 70, "70"},
        {"FingerPauseEnabled", Kind::Toggle, 0, 0, 1},
        {"FOV", Kind::Slider, 45, 90, 60, "60"},
        {"CameraAngle", Kind::Slider, -4, 20, 0, "0"},
        {"CameraHeight", Kind::Slider, -2, 4, 2, "2.0"},
        {"CameraOffset", Kind::Slider, -4, 4, 0, "0.0"},
        {"SecondCubeHeight", Kind::Slider, 3.3f, 5.8f, 4.6f, "4.6"},
        {"RoadsDistance", Kind::Slider, 2.5f, 4, 2.5f, "2.50"},
        {"CubesSuncOffset", Kind::Slider, -4, 10, 2.5f, "2.5"},
        {"MusicOffset", Kind::Slider, -1, 1, 0, "0.00"},
        {"TextMeshOverlay", Kind::Toggle, 0, 0, 0},
        {"HideSabers", Kind::Toggle, 0, 0, 0},
        {"TwoColumnList", Kind::Toggle, 0, 0, 1},
        {"ShowFpsEnabled", Kind::Toggle, 0, 0, 0},
    };
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        SettingsUIItem* row = Row(c.option);
        // Fatal, since the row is dereferenced right below.
        ASSERT_NE(row, nullptr);
        // A row carries the widgets of each kind and switches on the one that fits. The value text
        // goes with the slider and has to be hidden for the other two.
        EXPECT_EQ(row->dropdown->gameObject()->activeSelf(), c.kind == Kind::Dropdown);
        EXPECT_EQ(row->slider->gameObject()->activeSelf(), c.kind == Kind::Slider);
        EXPECT_EQ(row->valueText->gameObject()->activeSelf(), c.kind == Kind::Slider);
        EXPECT_EQ(row->toggle->gameObject()->activeSelf(), c.kind == Kind::Toggle);
        switch (c.kind) {
            case Kind::Dropdown: {
                std::vector<std::string> items;
                for (const auto& o : row->dropdown->options) items.push_back(o.text);
                EXPECT_EQ(items, c.items);
                EXPECT_EQ(row->dropdown->value(), static_cast<int>(c.value));
                EXPECT_EQ(row->dropdown->captionText->text(), c.shown);
                break;
            }
            case Kind::Slider: {
                EXPECT_FLOAT_EQ(row->slider->minValue(), c.min);
                EXPECT_FLOAT_EQ(row->slider->maxValue(), c.max);
                EXPECT_FLOAT_EQ(row->slider->value(), c.value);
                EXPECT_EQ(row->valueText->text(), c.shown);
                // Whole-number options move in whole steps.
                EXPECT_EQ(row->slider->wholeNumbers(), std::string(c.shown).find('.') == std::string::npos);
                break;
            }
            case Kind::Toggle:
                EXPECT_EQ(row->toggle->isOn(), c.value != 0);
                break;
        }
    }
}

TEST_F(SettingsScreenTest, AStoredValueOutsideItsRangeIsShownClamped) {
    // Written before Build so that the page meets these values when it reads the settings. The
    // limits pull 150 down to 100, 10 up to 45, 9.5 down to 4 and -3 up to -1.
    WriteFile(R"({"Sound":{"MenuMusicVolume":150},"Gameplay":{"FOV":10,"CameraHeight":9.5,"MusicOffset":-3}})");
    Build();
    EXPECT_FLOAT_EQ(Row("MenuMusicVolume")->slider->value(), 100);
    EXPECT_EQ(Row("MenuMusicVolume")->valueText->text(), "100");
    EXPECT_FLOAT_EQ(Row("FOV")->slider->value(), 45);
    EXPECT_FLOAT_EQ(Row("CameraHeight")->slider->value(), 4);
    EXPECT_EQ(Row("MusicOffset")->valueText->text(), "-1.00");
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Clamp 150 with min 0 and max 100 = 100"));
    // Showing the page writes nothing.
    EXPECT_EQ(File()["Sound"]["MenuMusicVolume"], 150);
}

TEST_F(SettingsScreenTest, EveryChangeIsSavedToTheFileAndReadsBack) {
    EXPECT_FALSE(fs::exists(FilePath()));
    Build();
    EXPECT_FALSE(fs::exists(FilePath())) << "no file until the first change";

    // A switch, tapped.
    screen.navigation->ScrollTo("Menu", false);
    // A frame is needed between scrolling and tapping, because Tap works out the row's place on
    // the screen.
    Step();
    Tap(Row("TwoColumnList")->toggle.get());
    ASSERT_TRUE(fs::exists(FilePath()));
    EXPECT_EQ(File()["Menu"]["TwoColumnList"], false);

    // A list, opened and an entry tapped.
    screen.navigation->ScrollTo("Graphics", false);
    Step();
    Tap(Row("TracknameTextPosition")->dropdown.get());
    // The entries exist while the list is open, so they are fetched after the tap that opens it.
    std::vector<Toggle*> items = Row("TracknameTextPosition")->dropdown->shownItems();
    ASSERT_EQ(items.size(), 3u);
    // The third entry is stored as its index 2, which reads back as BottomReverse at the end of
    // the test.
    Tap(items[2]);
    EXPECT_EQ(File()["Graphics"]["TracknameTextPosition"], 2);
    EXPECT_FALSE(Row("TracknameTextPosition")->dropdown->isShown());

    // A slider, dragged to its right end.
    screen.navigation->ScrollTo("Gameplay", false);
    Step();
    Rect track = ScreenRect(Row("FOV")->slider.get());
    // The drag ends 40 pixels beyond the track, and the value stops at the maximum of 90.
    driver.Drag(track.center(), {track.xMax() + 40, track.center().y});
    EXPECT_EQ(File()["Gameplay"]["FOV"], 90);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "settings", "SaveSetting elapsed "));

    // Slider values become the option's type: whole numbers round half to even.
    struct Case {
        const char* option;
        float value;
        Json stored;
    };
    // Both FOV cases lie halfway: 72.5 goes down to 72 and 73.5 up to 74, where rounding halves
    // upwards would give 73 first. The fractional values 1.25 and -0.5 are exact in binary, so
    // comparing them with the file needs no tolerance.
    const Case cases[] = {{"FOV", 72.5f, 72},
                          {"FOV", 73.5f, 74},
                          {"MenuMusicVolume", 0.4f, 0},
                          {"CameraHeight", 1.25f, 1.25},
                          {"MusicOffset", -0.5f, -0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        SettingsUIItem* row = Row(c.option);
        // Called directly because a slider that moves in whole steps would round the value before
        // it was saved, and the conversion in SaveSetting would not be seen.
        screen.ui->SaveSetting(*row->model->PropertyInfo, *row->model, c.value);
        Json file = File();
        const char* group = std::string(c.option) == "MenuMusicVolume" ? "Sound" : "Gameplay";
        EXPECT_EQ(file[group][c.option], c.stored);
    }

    // As after a restart of the game.
    SettingsManager::ResetForTests();
    SettingsModel& stored = SettingsManager::Settings();
    EXPECT_FALSE(stored.Menu.TwoColumnList);
    EXPECT_EQ(stored.Graphics.TracknameTextPosition, TracknameTextPosition::BottomReverse);
    // The last FOV saved was 73.5, stored as 74; the dragged 90 has been overwritten.
    EXPECT_EQ(stored.Gameplay.FOV, 74);
    EXPECT_FLOAT_EQ(stored.Gameplay.CameraHeight, 1.25f);
    EXPECT_FLOAT_EQ(stored.Gameplay.MusicOffset, -0.5f);
}

TEST_F(SettingsScreenTest, ASwitchOrAListRefreshesEveryRowAndTellsTheOptionsWatchers) {
    Build();
    int first = 0, second = 0, other = 0;
    // The counters are captured by reference and live in this test, as long as the screen is used.
    screen.ui->Subscribe("TwoColumnList", [&first] { ++first; });
    screen.ui->Subscribe("TwoColumnList", [&second] { ++second; });
    screen.ui->Subscribe("HideSabers", [&other] { ++other; });
    // An empty callback must be harmless: the switch below still reaches the two real watchers
    // once each.
    screen.ui->Subscribe("TwoColumnList", nullptr);

    Row("TwoColumnList")->toggle->SetIsOn(false);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(other, 0);
    // A slider step tells nobody.
    Row("FOV")->slider->SetValue(70);
    EXPECT_EQ(first, 1);

    // Glow switched off greys its power at once.
    SettingsUIItem* power = Row("GlowPower");
    EXPECT_TRUE(power->dropdown->interactable());
    // Entry 2 is "Off".
    Row("GlowQuality")->dropdown->SetValue(2);
    // The model is disabled first of all, and the row takes its greyed look and locked widget from
    // that state.
    EXPECT_FALSE(power->model->Enabled);
    EXPECT_FALSE(power->dropdown->interactable());
    EXPECT_EQ(power->nameText->color, power->disabledTextColor);
    EXPECT_EQ(power->backgroundImage->color, power->disabledBackgroundColor);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "settings", "Glow power is disabled"));

    // Music in the menu switched off greys its volume; on again, it comes back.
    SettingsUIItem* volume = Row("MenuMusicVolume");
    Row("MenuMusicEnabled")->toggle->SetIsOn(false);
    EXPECT_FALSE(volume->slider->interactable());
    Row("MenuMusicEnabled")->toggle->SetIsOn(true);
    EXPECT_TRUE(volume->slider->interactable());
    EXPECT_EQ(volume->nameText->color, Color::white());
}

TEST_F(SettingsScreenTest, APresetChosenInTheListShowsItsGlowAndBlur) {
    Build();
    struct Case {
        int preset;
        int quality, power;
        bool blur;
    };
    // Low: glow off, power low; Ultra: glow high, power high, blur on.
    const Case cases[] = {{0, 2, 2, false}, {3, 0, 0, true}, {1, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        Tap(Row("Presets")->dropdown.get());
        // Fetched again on each pass, because the list is opened anew.
        std::vector<Toggle*> items = Row("Presets")->dropdown->shownItems();
        ASSERT_EQ(items.size(), 4u);
        Tap(items[c.preset]);
        EXPECT_EQ(Row("GlowQuality")->dropdown->value(), c.quality);
        EXPECT_EQ(Row("GlowPower")->dropdown->value(), c.power);
        EXPECT_EQ(Row("IsBlurEnabled")->toggle->isOn(), c.blur);
        // The power stays locked only while the quality is 2. Going from preset 0 to 3 therefore
        // also has to unlock it.
        EXPECT_EQ(Row("GlowPower")->dropdown->interactable(), c.quality != 2);
        // The preset's effect on another option is saved too, not just shown.
        EXPECT_EQ(File()["Graphics"]["GlowQuality"], c.quality);
    }
}

TEST_F(SettingsScreenTest, AListNearTheBottomOfTheScreenOpensUpwards) {
    Build();
    SettingsUIItem* row = Row("TracknameTextPosition");
    Tap(row->dropdown.get());
    Rect button = ScreenRect(row->dropdown.get());
    ASSERT_FALSE(row->dropdown->shownItems().empty());
    // With y growing upwards, an entry lies below the button when its top is no higher than the
    // button's bottom.
    EXPECT_LE(ScreenRect(row->dropdown->shownItems().back()).yMax(), button.yMin()) << "below the button";
    // Choosing an entry closes the list, so the next tap on the button opens it again. The first
    // entry is already the current value.
    Tap(row->dropdown->shownItems().front());

    // Scrolled down to the bottom edge of the screen: no room below.
    ScrollRect* scroll = screen.navigation->scroll.get();
    // The distance from the row's bottom to the bottom of the view. Moving the content down by 4
    // pixels less leaves the row just inside: a row 300 pixels up moves down by 296.
    float shift = ScreenRect(row).yMin() - ScreenRect(scroll->viewport.get()).yMin();
    RectTransform* content = scroll->content.get();
    content->SetAnchoredPosition({0, content->anchoredPosition().y - (shift - 4) / content->lossyScale().y});
    Step();
    Tap(row->dropdown.get());
    std::vector<Toggle*> items = row->dropdown->shownItems();
    ASSERT_EQ(items.size(), 3u);
    // Measured again, since the button has moved with the content.
    button = ScreenRect(row->dropdown.get());
    // The last entry is the lowest of the list, so when it clears the button the entries above it
    // do too.
    EXPECT_GE(ScreenRect(items.back()).yMin(), button.yMax()) << "above the button";
    EXPECT_GE(ScreenRect(items.back()).yMin(), 0.0f);
    Tap(items[1]);
    EXPECT_EQ(File()["Graphics"]["TracknameTextPosition"], 1);
}

TEST_F(SettingsScreenTest, ResetAsksThenBringsBackTheDefaultsWithoutAFile) {
    Build();
    Row("HideSabers")->toggle->SetIsOn(true);
    Row("FOV")->slider->SetValue(80);
    // Makes sure there was a file, so that its absence after the reset means something.
    ASSERT_TRUE(fs::exists(FilePath()));
    // A Ref turns empty when its object is destroyed, which lets the test see that the row is
    // gone. A raw pointer could not tell.
    Ref<SettingsUIItem> oldRow = Row("HideSabers");

    // The button is in the header, outside the rows that a reset rebuilds, so the same pointer
    // serves both taps.
    GameObject* resetButton = GameObject::Find("Menu canvas/SettingsScreen/Header/ResetButton");
    ASSERT_NE(resetButton, nullptr);
    Tap(resetButton->transform());
    ASSERT_TRUE(screen.resetQuestion->activeInHierarchy());
    driver.Tap("Menu canvas/SettingsOverlays/ResetQuestion/Panel/Body/Buttons/Cancel");
    EXPECT_FALSE(screen.resetQuestion->activeInHierarchy());
    EXPECT_TRUE(Row("HideSabers")->toggle->isOn()) << "cancel changes nothing";

    Tap(resetButton->transform());
    driver.Tap("Menu canvas/SettingsOverlays/ResetQuestion/Panel/Body/Buttons/Reset");
    // The defaults come back without being written: the file is deleted and stays away until the
    // next change.
    EXPECT_FALSE(fs::exists(FilePath()));
    EXPECT_FALSE(oldRow) << "the old rows are gone";
    EXPECT_EQ(screen.ui->Items.size(), 25u);
    // Row is called anew because the earlier pointers belong to destroyed rows.
    EXPECT_FALSE(Row("HideSabers")->toggle->isOn());
    EXPECT_FLOAT_EQ(Row("FOV")->slider->value(), 60);

    // The next switch refreshes the new rows only, and writes the file again.
    Row("MenuMusicEnabled")->toggle->SetIsOn(false);
    EXPECT_FALSE(Row("MenuMusicVolume")->slider->interactable());
    ASSERT_TRUE(fs::exists(FilePath()));
    // A save writes the whole record, so HideSabers appears with its default although only the
    // music switch was touched.
    EXPECT_EQ(File()["Gameplay"]["HideSabers"], false);
    EXPECT_EQ(File()["Sound"]["MenuMusicEnabled"], false);
}

TEST_F(SettingsScreenTest, DescriptionsAndHintPictures) {
    Build();
    // A description follows the name in smaller grey text through rich-text tags. An option
    // without one, such as ShowGrade, shows the bare name.
    EXPECT_EQ(Row("FingerPauseEnabled")->nameText->text(),
              "Finger pause <color=#777><size=26>(three fingers on the screen pause the game)</size></color>");
    EXPECT_EQ(Row("ShowGrade")->nameText->text(), "Show the grade (SS, S, A…) while playing");
    for (const auto& row : screen.ui->Items) {
        SCOPED_TRACE(row->model->NameInFile);
        // Only this option has hint pictures. Its name starts at 120 instead of 45 to leave room
        // for the question button.
        bool hint = row->model->NameInFile == "TextMeshOverlay";
        EXPECT_EQ(row->questionBtn->gameObject()->activeSelf(), hint);
        EXPECT_FLOAT_EQ(RectOf(row->nameText.get())->offsetMin().x, hint ? 120 : 45);
    }

    auto* viewer = screen.viewer;
    SettingsUIItem* overlay = Row("TextMeshOverlay");
    // The row lies far down the Gameplay panel, and its button must be on the screen to be tapped.
    BringIntoView(overlay);
    Tap(overlay->questionBtn.get());
    ASSERT_TRUE(viewer->overlay->activeInHierarchy());
    // Fatal, because both pictures are indexed below.
    ASSERT_EQ(viewer->sprites.size(), 2u);
    EXPECT_EQ(viewer->sprites[0]->name, "OverlayOn");
    EXPECT_EQ(viewer->selector->items, (std::vector<std::string>{"Texts over the cubes", "Cubes over the texts"}));
    EXPECT_EQ(viewer->selector->label->text(), "Texts over the cubes");
    EXPECT_EQ(viewer->mediaImage->sprite, viewer->sprites[0]);
    // Moving the selector from entry 0 to entry 1 has to change the picture and the caption
    // together.
    Tap(viewer->selector->nextButton.get());
    EXPECT_EQ(viewer->mediaImage->sprite, viewer->sprites[1]);
    EXPECT_EQ(viewer->selector->label->text(), "Cubes over the texts");
    driver.Tap("Menu canvas/SettingsOverlays/MediaViewer/Overlay/Panel/Header/Close");
    EXPECT_FALSE(viewer->overlay->activeInHierarchy());

    // Names that match no picture show the window without one.
    viewer->Show(std::vector<std::string>{"Nothing"});
    EXPECT_TRUE(viewer->overlay->activeInHierarchy());
    EXPECT_TRUE(viewer->sprites.empty());
    // The image is switched off, since otherwise the picture from the earlier viewing would remain
    // in the window.
    EXPECT_FALSE(viewer->mediaImage->enabled());
}

TEST_F(SettingsScreenTest, ASaveThatFailsKeepsTheChangeAndSaysSo) {
    Build();
    // Without the folder the file cannot be created, which makes the save fail.
    fs::remove_all(dataPath() + "/data");
    Row("HideSabers")->toggle->SetIsOn(true);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "settings", "The settings could not be saved"));
    // The change is made in memory independently of the file, so a failed save does not roll it
    // back.
    EXPECT_TRUE(SettingsManager::Settings().Gameplay.HideSabers);
    EXPECT_TRUE(Row("HideSabers")->toggle->isOn());

    fs::create_directories(dataPath() + "/data");
    // Changing a different option saves the whole record, which also brings the HideSabers change
    // from the failed save into the file.
    Row("ShowGrade")->toggle->SetIsOn(false);
    EXPECT_EQ(File()["Gameplay"]["HideSabers"], true);
    EXPECT_EQ(File()["Gameplay"]["ShowGrade"], false);
}

TEST_F(SettingsScreenTest, PanelsHoldTheirRowsInBothOrientations) {
    struct Case {
        int width, height;
        float sliderRow;
    };
    // A phone held upright stacks each slider under its name.
    const Case cases[] = {{720, 1280, 184}, {1280, 720, 120}, {720, 1280, 184}};
    // Set before building, so the page is first laid out for the upright screen.
    Application::SetScreenSize(cases[0].width, cases[0].height);
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Application::SetScreenSize(c.width, c.height);
        // The new size is picked up during a frame, and the rows and panels then need their layout
        // before they are measured.
        Step(2);
        EXPECT_FLOAT_EQ(Row("FOV")->GetHeight(), c.sliderRow);
        // A switch has no slider to stack, so its row keeps 120 in both orientations.
        EXPECT_FLOAT_EQ(Row("HideSabers")->GetHeight(), 120);
        // Higher than the screen, so the first panel passes the comparison. After that each
        // panel's top must lie below the bottom of the one before it.
        float previousBottom = 1e9f;
        for (SettingsUIGroup* panel : screen.ui->Groups()) {
            SCOPED_TRACE(panel->model->NameInFile);
            Rect p = ScreenRect(panel);
            EXPECT_LT(p.yMax(), previousBottom) << "panels do not overlap";
            previousBottom = p.yMin();
            Rect last;
            for (Transform* child : panel->content->children()) {
                Rect r = ScreenRect(child->gameObject()->GetComponent<SettingsUIItem>());
                // Half a pixel of tolerance absorbs rounding in the scaled positions.
                EXPECT_GE(r.yMin(), p.yMin() - 0.5f);
                EXPECT_LE(r.yMax(), p.yMax() + 0.5f);
                EXPECT_GE(r.xMin(), p.xMin());
                EXPECT_LE(r.xMax(), p.xMax());
                last = r;
            }
            // The panel ends a margin below its last row, not far below it.
            EXPECT_NEAR(last.yMin() - p.yMin(), 24 * RectOf(panel)->lossyScale().y, 1);
        }
    }
}

TEST_F(SettingsScreenTest, AGroupTappedInTheListIsBroughtIntoView) {
    Build();
    ScrollRect* scroll = screen.navigation->scroll.get();
    EXPECT_EQ(screen.navigation->marked(), "Graphics");
    // The order goes down the page and then back to the first group, so scrolling is checked in
    // both directions.
    for (const char* group : {"Sound", "Gameplay", "Graphics"}) {
        SCOPED_TRACE(group);
        driver.Tap(std::string("Menu canvas/SettingsScreen/Navigation/") + group);
        // The scroll to a group takes several frames, so the position is measured once it has had
        // time to finish.
        Step(60);
        Rect view = ScreenRect(scroll->viewport.get());
        Rect panel = ScreenRect(Panel(group));
        // A tapped group comes to rest with its top edge at the top edge of the view.
        EXPECT_NEAR(panel.yMax(), view.yMax(), 1.0f);
        EXPECT_EQ(screen.navigation->marked(), group);
    }
    // The last group cannot reach the top; it stays marked all the same.
    driver.Tap("Menu canvas/SettingsScreen/Navigation/Dev");
    Step(60);
    EXPECT_EQ(screen.navigation->marked(), "Dev");
    // Its bottom edge must be inside the view even though its top cannot reach the top.
    EXPECT_TRUE(ScreenRect(Panel("Dev")).yMin() >= ScreenRect(scroll->viewport.get()).yMin() - 1);
    // Scrolling by hand marks the group at the top of the view.
    driver.Drag(ScreenRect(scroll->viewport.get()).center(),
                ScreenRect(scroll->viewport.get()).center() + Vector2(0, -3000), 12);
    // The drag of 3000 pixels downwards pulls the page back to its start, and the extra frames let
    // the remaining movement die out before the mark is read.
    Step(120);
    EXPECT_EQ(screen.navigation->marked(), "Graphics");
}

}  // namespace
