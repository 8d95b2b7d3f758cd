// The own music library: the walk of a music tree (nested folders, music and other files, an
// unreadable folder, an unreadable root), the groups from the file names, the list file written
// and read back, the sync button, failures that keep the list and still complete, a second scan
// while one runs, the scan root's default, and the own list in the menu with a track played from it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "HandoverFixture.h"
#include "TestSupport.h"
#include "UiDriver.h"
#include "engine/core/Application.h"
#include "engine/core/Localization.h"
#include "gameplay/GameManager.h"
#include "maps/DatabaseManager.h"
#include "maps/SettingsManager.h"
#include "menu/own/OwnMusicFiles.h"
#include "menu/own/OwnMusicPage.h"
#include "menu/own/OwnMusicUI.h"
#include "scenes/SceneControllerUI.h"

namespace {

namespace fs = std::filesystem;
using InGame::Models::MapsData;
using InGame::Models::OwnMapsData;
using InGame::UI::Overlays::ListMusicFiles;
using InGame::UI::Overlays::MusicFilesError;
using InGame::UI::Overlays::MusicScan;
using InGame::UI::Overlays::OwnMusicPayload;
using InGame::UI::Overlays::OwnMusicUI;

// An existing file is emptied and written anew. The stream is a temporary that closes at the end
// of its statement, so the content is in the file when the function returns.
void Touch(const fs::path& file, const std::string& content = "") {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

// A file that is missing gives an empty string, so a failed comparison shows up as missing text
// and not as an exception.
std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the walk as a user without special rights, so that a folder without read permission
// cannot be read (root reads every folder): in a child process that drops to "nobody".
struct WalkResult {
    std::string error;  // empty when the walk succeeded
    MusicScan scan;
};
// Returns the walk's files and skipped count, or its error text. Without root rights the walk runs
// right here. As root it runs in a forked child, because the dropped rights could not be taken
// back in the test process, and the result comes back through a pipe as lines: "O" or "E", the
// error if there is one, the skipped count, then one path per line. A walk with one skipped folder
// and one file sends "O", "1" and the path. Paths and messages must therefore contain no line
// break.
WalkResult WalkAsPlayer(const std::string& root) {
    auto walk = [&] {
        WalkResult r;
        try {
            r.scan = ListMusicFiles(root);
        } catch (const MusicFilesError& e) {
            r.error = e.what();
        }
        return r;
    };
    if (geteuid() != 0) return walk();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {"no pipe", {}};
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string out;
        // The group goes first: once the user id has been changed, the process has no right to
        // change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            // This answer has no count line. The parent's second getline then fails and the count
            // keeps its default.
            out = "E\ncannot become nobody\n";
        } else {
            WalkResult r = walk();
            out = r.error.empty() ? "O\n" : "E\n" + r.error + "\n";
            out += std::to_string(r.scan.skippedFolders) + "\n";
            for (const auto& file : r.scan.files) out += file + "\n";
        }
        std::size_t written = 0;
        // write may take only part of the data when the pipe is full, so the loop goes on from
        // where it stopped.
        while (written < out.size()) {
            ssize_t n = write(pipeEnds[1], out.data() + written, out.size() - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        // _exit leaves without running destructors or exit handlers, so the child neither cleans
        // up the fixture's folders nor continues the test run it was copied from.
        _exit(0);
    }
    // The parent's copy of the write end has to be closed, or the read loop below would never see
    // the end of the data.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    // The pipe is emptied before waitpid. Waiting first could hang, with the child blocked on a
    // full pipe and the parent blocked on the child.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    std::istringstream lines(text);
    std::string kind, line;
    WalkResult r;
    std::getline(lines, kind);
    // The error line is there only after "E"; reading it for "O" would swallow the count.
    if (kind == "E") std::getline(lines, r.error);
    if (std::getline(lines, line) && !line.empty()) r.scan.skippedFolders = std::stoi(line);
    while (std::getline(lines, line)) r.scan.files.push_back(line);
    return r;
}

class OwnMusicTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The tree must be reachable for the unprivileged walk.
        fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        // Only the path is set here and no folder is created, so each test decides whether the
        // root is a tree, a file or missing.
        root = tree.path() + "/Music";
        InGame::Settings::SettingsManager::Settings().Menu.MusicFolder = root;
    }
    void TearDown() override {
        // Locked folders must be removable again.
        for (const auto& locked : lockedFolders) fs::permissions(locked, fs::perms::owner_all);
        EngineTest::TearDown();
    }
    // Takes every permission away and notes the folder for TearDown. Whatever belongs inside must
    // be created before, and a MakeTree after it would open "Locked" again.
    void Lock(const fs::path& folder) {
        fs::permissions(folder, fs::perms::none);
        lockedFolders.push_back(folder);
    }
    // The music tree of a player: files at the top, albums in folders, files that are not music.
    void MakeTree() {
        for (const char* name : {"Artist - Title.mp3", "Title.ogg", "A - B - C.mp3", "LOUD.MP3", "song.wav",
                                 "notes.txt", "mp3", ".ogg", "Albums/Band - Album Song.ogg",
                                 "Albums/Deep/Deeper/x - y.mp3", "Albums/cover.jpg", "Locked/Hidden - Song.mp3"})
            Touch(fs::path(root) / name);
        // A link from the tree back to its own top: a walk that followed it would go round in
        // circles.
        fs::create_directory_symlink(root, fs::path(root) / "Loop");
        // The modes are set outright because those of new folders depend on the umask, and the
        // walk as "nobody" needs to read and enter each of them.
        for (const char* world : {"", "/Albums", "/Albums/Deep", "/Albums/Deep/Deeper", "/Locked"})
            fs::permissions(root + world, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                              fs::perms::group_read | fs::perms::group_exec);
    }
    // The expected result in walk order: the files of a folder by name, then its subfolders by
    // name. "A - B - C" precedes "Artist" because a space sorts before a letter. "Locked" is the
    // last folder, so leaving it out just drops the final entry.
    std::vector<std::string> TreeMusic(bool withLocked = true) const {
        std::vector<std::string> files{root + "/A - B - C.mp3", root + "/Artist - Title.mp3", root + "/Title.ogg",
                                       root + "/Albums/Band - Album Song.ogg", root + "/Albums/Deep/Deeper/x - y.mp3"};
        if (withLocked) files.push_back(root + "/Locked/Hidden - Song.mp3");
        return files;
    }

    // Every UI made here shares the fixture's container, while syncText is replaced and shows only
    // what the newest UI reports.
    OwnMusicUI* MakeUi() {
        engine::GameObject* o = engine::GameObject::Create("OwnMusic");
        auto* ui = o->AddComponent<OwnMusicUI>();
        ui->container = &container;
        syncText = engine::ui::CreateUiObject("SyncText", nullptr)->AddComponent<engine::ui::Text>();
        ui->syncText = syncText;
        return ui;
    }
    // Lets the scan thread finish and its completion run on the main thread.
    void Complete() {
        // The wait comes before the frame: stepping first could find the thread still busy and
        // leave the completion undelivered.
        OwnMusicPayload::WaitForScan();
        Step(1);
    }
    std::vector<std::string> OwnPaths() const {
        std::vector<std::string> paths;
        // The cast is unchecked, so the container may hold nothing but OwnMapsData. The file name
        // test below checks with dynamic_cast that the loader makes this type.
        for (const auto& g : container.OwnGroups) paths.push_back(static_cast<const OwnMapsData&>(*g).Filepath);
        return paths;
    }
    // Lies under the data path and not in the music tree, so a walk of the tree does not meet it.
    std::string ListFile() const { return dataPath() + "/data/musicfiles.json"; }

    testing_support::TempDir tree;
    std::string root;
    std::vector<fs::path> lockedFolders;
    DatabaseManagement::DatabaseContainer container;
    engine::ui::Text* syncText = nullptr;
};

TEST_F(OwnMusicTest, TheWalkFindsTheMusicOfEveryFolderAndSkipsAFolderThatCannotBeRead) {
    MakeTree();
    Lock(fs::path(root) / "Locked");
    WalkResult walk = WalkAsPlayer(root);
    ASSERT_EQ(walk.error, "");
    // Each folder's files in name order, then its folders; ".MP3", ".wav", a bare "mp3" and a
    // name that is only ".ogg" are not music; the link back to the top is not walked.
    EXPECT_EQ(walk.scan.files, TreeMusic(false));
    // Just the locked folder is counted; the link that is not followed does not add to the number.
    EXPECT_EQ(walk.scan.skippedFolders, 1);
}

TEST_F(OwnMusicTest, AMusicRootThatIsThereButCannotBeReadIsAnErrorAndOneNotThereYetIsEmpty) {
    Touch(tree.path() + "/file.mp3");
    fs::create_directories(tree.path() + "/Closed");
    fs::permissions(tree.path() + "/Closed", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    Lock(tree.path() + "/Closed");
    // Two ways to be unreadable: a root that is a file and a folder without permissions. Inside
    // the tree such a folder is merely skipped, but at the root it is an error, since there would
    // be nothing to list.
    for (std::string unreadable : {tree.path() + "/file.mp3", tree.path() + "/Closed"}) {
        SCOPED_TRACE(unreadable);
        WalkResult walk = WalkAsPlayer(unreadable);
        EXPECT_NE(walk.error.find("the music folder " + unreadable + " cannot be read"), std::string::npos)
            << walk.error;
    }
    WalkResult none = WalkAsPlayer(tree.path() + "/Nowhere");
    EXPECT_EQ(none.error, "");
    EXPECT_TRUE(none.scan.files.empty());
}

// The file name without its extension is cut at dashes and the pieces are trimmed: the first is
// the author, the second the name, and further ones are dropped, so "A - B - C" gives A and B.
// Without a dash the author is "Unknown", but a leading dash gives an empty author. Dashes in
// folder names do not count.
TEST_F(OwnMusicTest, AuthorAndNameComeFromTheFileNameCutAtDashes) {
    struct Case {
        std::string path, author, name;
    };
    const Case cases[] = {
        {"/m/Artist - Title.mp3", "Artist", "Title"},
        {"/m/Title.ogg", "Unknown", "Title"},
        {"/m/A - B - C.mp3", "A", "B"},
        {"/m/  Spaced  -  Out  .mp3", "Spaced", "Out"},
        {"/m/Some-Folder/Song.mp3", "Unknown", "Song"},
        {"/m/Мумий Тролль - Невеста.ogg", "Мумий Тролль", "Невеста"},
        {"/m/-Lead.mp3", "", "Lead"},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(c.path);
    auto groups = InGame::UI::Overlays::LoadGroupsFromFilepathes(paths);
    // Groups and cases are compared by index below, so the counts have to agree first.
    ASSERT_EQ(groups.size(), std::size(cases));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        auto* own = dynamic_cast<const OwnMapsData*>(groups[i].get());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->Author, cases[i].author);
        EXPECT_EQ(own->Name, cases[i].name);
        EXPECT_EQ(own->Filepath, cases[i].path);
        EXPECT_EQ(own->MapType, ProjectManagement::GroupType::Own);
    }
}

TEST_F(OwnMusicTest, TheFirstOpeningScansAndWritesTheListAndLaterOnesReadItWithoutScanning) {
    MakeTree();
    OwnMusicUI* ui = MakeUi();
    int answers = 0;
    ui->OnOwnBtnClicked([&] { ++answers; });
    Complete();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(OwnPaths(), TreeMusic());
    // Builds the JSON array by hand. While expected holds just the "[", its size is 1 and no comma
    // is added. The paths go in unescaped, which works because they contain neither quotes nor
    // backslashes.
    std::string expected = "[";
    for (const auto& path : TreeMusic()) expected += (expected.size() > 1 ? ",\"" : "\"") + path + "\"";
    EXPECT_EQ(Read(ListFile()), expected + "]") << "the paths in order, without indentation";
    EXPECT_EQ(syncText->text(), "Refreshed");
    engine::Localization::SetLanguage("Russian");
    Step(1);
    EXPECT_EQ(syncText->text(), "Обновлено") << "looked up when shown";
    // The language is shared by the whole process, so it is put back for the checks and tests that
    // follow.
    engine::Localization::SetLanguage("English");

    // A file deleted and one added since: the list file still gives the old paths.
    fs::remove(root + "/Title.ogg");
    Touch(root + "/New - Song.ogg");
    // Emptied so that the paths found afterwards can only come from this second opening, not from
    // the first.
    container.OwnGroups.clear();
    ui->OnOwnBtnClicked([&] { ++answers; });
    Complete();
    EXPECT_EQ(answers, 2);
    // The deleted Title.ogg is still listed and New - Song.ogg is not, which shows that the
    // entries were taken from the file without looking at the folder.
    EXPECT_EQ(OwnPaths(), TreeMusic());
    EXPECT_EQ(syncText->text(), "") << "no scan ran";
    EXPECT_FALSE(log().Contains("skipped"));

    // Without the list file the next opening scans again and writes it anew.
    fs::remove(ListFile());
    ui->OnOwnBtnClicked([&] { ++answers; });
    Complete();
    EXPECT_EQ(answers, 3);
    std::vector<std::string> now = {root + "/A - B - C.mp3",
                                    root + "/Artist - Title.mp3",
                                    root + "/New - Song.ogg",
                                    root + "/Albums/Band - Album Song.ogg",
                                    root + "/Albums/Deep/Deeper/x - y.mp3",
                                    root + "/Locked/Hidden - Song.mp3"};
    EXPECT_EQ(OwnPaths(), now);
    EXPECT_NE(Read(ListFile()).find("New - Song.ogg"), std::string::npos);
    EXPECT_EQ(InGame::UI::Overlays::ReadMusicList(ListFile()), now) << "the list file reads back";
}

TEST_F(OwnMusicTest, TheSyncButtonRescansRewritesTheListAndRefreshesTheOwnListAtItsRememberedPage) {
    MakeTree();
    OwnMusicUI* ui = MakeUi();
    // An empty callback is accepted; this opening only puts a first list in place.
    ui->OnOwnBtnClicked({});
    Complete();
    std::vector<int> pages;
    // Set after the first load, so pages records what the sync alone triggers.
    ui->refreshOwnList = [&](int page) { pages.push_back(page); };
    Touch(root + "/Albums/Zed - Last.mp3");
    ui->OnSyncBtnClick();
    // Looked for before Complete, so the entry comes from the click itself and not from the
    // completion, which needs a frame to run.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "menu", "OnSyncBtnClick took"));
    Complete();
    // One call with -1, the value that asks for the remembered page instead of a particular one.
    EXPECT_EQ(pages, std::vector<int>{-1});
    EXPECT_EQ(OwnPaths().size(), TreeMusic().size() + 1);
    EXPECT_NE(Read(ListFile()).find("Zed - Last.mp3"), std::string::npos);
}

// With force the music folder is walked; without it the list file is read. The first case breaks
// the walk and the other three break the file. In each, the old groups stay, the caller is
// answered once, and the reason appears both in the text and in the log.
TEST_F(OwnMusicTest, AFailedLoadKeepsTheListShowsTheErrorAndStillCompletes) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool force;
        const char* reason;
    };
    const Case cases[] = {
        {"root a file", [this] { Touch(root = tree.path() + "/Gone.mp3"); }, true, "cannot be read"},
        {"list not JSON", [this] { Touch(ListFile(), "[\"/a.mp3\", "); }, false, "not a list of paths"},
        {"list an object", [this] { Touch(ListFile(), "{\"files\": []}"); }, false, "not a list of paths"},
        {"entry a number", [this] { Touch(ListFile(), "[\"/a.mp3\", 7]"); }, false, "entry 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the setting is written because the first case also changes root, turning it
        // into the path of a file.
        c.prepare();
        InGame::Settings::SettingsManager::Settings().Menu.MusicFolder = root;
        auto kept = std::make_shared<OwnMapsData>();
        kept->Filepath = "/kept.mp3";
        // One known group, so a load that cleared or replaced the list before failing would be
        // noticed.
        container.OwnGroups = {kept};
        OwnMusicUI* ui = MakeUi();
        int answers = 0;
        ui->SearchAllMusic([&] { ++answers; }, c.force);
        Complete();
        EXPECT_EQ(answers, 1) << "the caller is answered";
        EXPECT_EQ(OwnPaths(), std::vector<std::string>{"/kept.mp3"});
        // rfind with position 0 tests only the start of the text, so this is a starts-with check.
        EXPECT_EQ(syncText->text().rfind("Error! ", 0), 0u) << syncText->text();
        EXPECT_NE(syncText->text().find(c.reason), std::string::npos) << syncText->text();
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "menu", c.reason));
        // A failure has to end the running state too, or the next case's load would be taken for a
        // second one and not started.
        EXPECT_FALSE(OwnMusicPayload::Running());
        // Removing a file that is not there is no error, so this also serves a case that wrote no
        // list.
        fs::remove(ListFile());
        root = tree.path() + "/Music";
        // Two cases expect the same reason; without clearing, the later one could pass on the
        // earlier one's entry.
        log().Clear();
    }
}

TEST_F(OwnMusicTest, ASecondScanWhileOneRunsIsNotStartedAndItsCallerIsAnsweredWithTheFirst) {
    MakeTree();
    OwnMusicUI* ui = MakeUi();
    std::vector<std::string> answered;
    ui->SearchAllMusic([&] { answered.push_back("first"); }, true);
    // No frame is stepped between the two calls, so the first scan's completion cannot have run
    // yet, however quickly its thread finishes.
    ui->SearchAllMusic([&] { answered.push_back("second"); }, true);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "menu", "already running"));
    Complete();
    // One completion answers both callers, in the order they asked.
    EXPECT_EQ(answered, (std::vector<std::string>{"first", "second"}));
    int ready = 0;
    // Adds 1 for each log line that begins with "Own music ready". Two answers with a single such
    // line mean that the callers shared one scan.
    for (const auto& line : log().lines()) ready += line.text.rfind("Own music ready", 0) == 0;
    EXPECT_EQ(ready, 1) << "one scan ran";
    // Once it has completed, the next one starts.
    ui->SearchAllMusic([&] { answered.push_back("third"); }, true);
    Complete();
    EXPECT_EQ(answered.back(), "third");
}

// A folder named in the settings wins. Otherwise XDG_MUSIC_DIR from user-dirs.dirs is used, with
// $HOME replaced, so "$HOME/Tunes" becomes the home path plus "/Tunes". Without that file, or when
// the entry is just the home folder itself, the result is "Music" in the home folder.
TEST_F(OwnMusicTest, TheScanRootIsTheUsersMusicFolderUnlessTheSettingNamesOne) {
    struct Saved {
        const char* name;
        // Empty when the variable was not set, which differs from being set to an empty string:
        // the first is unset again at the end, the second restored. The text is copied, since
        // setenv may invalidate the pointer from getenv.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
        saved.push_back({name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt});
    const std::string home = tree.path() + "/home";
    const std::string config = tree.path() + "/config";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    struct Case {
        const char* dirs;  // the user-dirs file, or null for none
        std::string folder;
    };
    const Case cases[] = {
        {nullptr, home + "/Music"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n",
         home + "/Tunes"},
        {"XDG_MUSIC_DIR=\"/srv/shared music\"\n", "/srv/shared music"},
        {"XDG_MUSIC_DIR=\"$HOME/\"\n", home + "/Music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirs ? c.dirs : "no user-dirs file");
        // Clears the previous case's user-dirs file, so a case without one really finds none.
        fs::remove_all(config);
        if (c.dirs) Touch(config + "/user-dirs.dirs", c.dirs);
        SettingsMenuModel menu;
        EXPECT_EQ(menu.ScanRoot(), c.folder);
        menu.MusicFolder = "/sdcard/Music";
        EXPECT_EQ(menu.ScanRoot(), "/sdcard/Music");
    }
    // The environment belongs to the whole process. The checks above are EXPECTs, which carry on
    // after a failure, so the restore is still reached.
    for (const Saved& s : saved)
        if (s.value)
            setenv(s.name, s.value->c_str(), 1);
        else
            unsetenv(s.name);
}

// Adds the phone-sized screen and the game scenes to the music tree fixture, so a tap in the menu
// can lead on into a running game.
class OwnMusicMenuTest : public OwnMusicTest {
protected:
    void SetUp() override {
        OwnMusicTest::SetUp();
        engine::Application::SetScreenSize(720, 1280);
        handover_test::RegisterGameScenes();
    }
};

TEST_F(OwnMusicMenuTest, TheMenuListsTheOwnTracksAndATappedOnePlaysWithLiveBeats) {
    fs::create_directories(root);
    fs::copy_file(testing_support::FixturePath("audio/click120.ogg"), root + "/Metronome - Clicks.ogg");
    // An empty file is enough for a row, since listing goes by file names. Only the metronome
    // track is played and needs real sound.
    Touch(root + "/Sketches/Idea.mp3");
    // A player who has played before: no tutorial offer over the menu.
    for (const char* f : {"/maps", "/data", "/data/account"}) fs::create_directories(dataPath() + f);
    BuildScene(menu::kMenuSceneName, menu::BuildMenuScene);
    testing_support::UiDriver driver([this](int n) { Step(n); });
    // The player opens the own music from the play button.
    ASSERT_TRUE(driver.Tap("Menu canvas/MainUI/Play/PlayButton"));
    Step(20);
    ASSERT_TRUE(driver.Tap("Menu canvas/MainUI/Play/Choices/OwnMusic"));
    // Opening the page starts the scan on its thread, so the rows exist only after its completion
    // has run on the main thread.
    Complete();
    Step(1);
    const std::string content = "Menu canvas/OwnPage/Body/OwnMusicPage/Tracks/Viewport/Content/";
    engine::Transform* rows = driver.Find("Menu canvas/OwnPage/Body/OwnMusicPage/Tracks/Viewport/Content")->transform();
    ASSERT_EQ(rows->childCount(), 3) << "the hidden template and two tracks";
    EXPECT_FALSE(rows->GetChild(0)->gameObject()->activeSelf());
    // Joins what a row displays, the name first and the author below it, so "Metronome -
    // Clicks.ogg" reads "Clicks / Metronome". Index 0 is the template, so tracks start at 1.
    auto texts = [&](int i) {
        engine::Transform* row = rows->GetChild(i);
        return row->Find("Title")->gameObject()->GetComponent<engine::ui::Text>()->text() + " / " +
               row->Find("Subtitle")->gameObject()->GetComponent<engine::ui::Text>()->text();
    };
    EXPECT_EQ(texts(1), "Clicks / Metronome");
    EXPECT_EQ(texts(2), "Idea / Unknown");
    auto* state =
        driver.Find("Menu canvas/OwnPage/Body/OwnMusicPage/Status/StateText")->GetComponent<engine::ui::Text>();
    EXPECT_NE(state->text().find("2 tracks in "), std::string::npos) << state->text();
    EXPECT_EQ(
        driver.Find("Menu canvas/OwnPage/Body/OwnMusicPage/Status/SyncText")->GetComponent<engine::ui::Text>()->text(),
        "Refreshed");

    // The maps database client's own list reaches the page: its catalogue holds the tracks, and
    // with the list file written a second load reads it.
    const auto& catalogue = DatabaseManagement::DatabaseManager::container().OwnGroups;
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[0]->Name, "Clicks");
    int loaded = 0;
    DatabaseManagement::DatabaseManager::LoadOwnGroups([&] { ++loaded; });
    Complete();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(catalogue.size(), 2u);

    // The first track is at the top of the list, in view.
    engine::Vector2 first = testing_support::UiDriver::CentreOf(rows->GetChild(1)->gameObject());
    // Screen y grows upwards. With a height of 1280 the row's centre must lie above 768.
    EXPECT_GT(first.y, engine::Application::screenHeight() * 0.6f);
    driver.TapAt(first);
    // An ASSERT, because the following lines read through loadparams.
    ASSERT_TRUE(LoadingData::loadparams);
    EXPECT_EQ(LoadingData::loadparams->Type, SceneloadParameters::LoadType::AudioFile);
    EXPECT_EQ(LoadingData::loadparams->AudioFilePath, root + "/Metronome - Clicks.ogg");
    // The song decodes on a thread of its own while the loading screen runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The instance is tested first because it is empty until the game scene has made its manager.
    while (!(GameManager::instance && GameManager::instance->IsGameStarted) &&
           std::chrono::steady_clock::now() < deadline) {
        Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(GameManager::instance);
    GameManager* gm = GameManager::instance.get();
    EXPECT_EQ(gm->loadType(), SceneloadParameters::LoadType::AudioFile);
    // The track name is the file name without its extension and is not cut at the dash as in the
    // list.
    EXPECT_EQ(gm->trackname, "Metronome - Clicks");
    // Beats are made while the track plays, so some frames have to pass before they can be
    // counted.
    Step(60);
    EXPECT_GT(gm->analyzer->beatsMade(), 0) << "the clicks give live beats";
}

}  // namespace
