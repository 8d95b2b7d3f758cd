/*
 * Runs ProjectManager's file operations on a real folder tree under the test's data path.
 * Typically a test builds a Project in memory, Put writes it as an archive to the temp folder,
 * UnpackKrpFile spreads it over a track folder and a mapper folder inside it, and Tree or the
 * look-ups show what is on disk. A successful unpack uses up the archive, so each further one
 * needs a fresh Put. The last test checks the naming helpers without any files.
 */
#include <filesystem>

#include "ProjectDump.h"
#include "TestSupport.h"
#include "maps/MapNames.h"
#include "maps/ProjectManager.h"
#include "platform/files/Files.h"
#include "platform/files/SafePath.h"
#include "platform/serial/Xml.h"

namespace {

namespace fs = std::filesystem;
using ProjectManagement::ProjectManager;

// The bytes step by 13 from the seed and wrap at 256: seed 1 gives 1, 14, 27 and, at index 20, 5
// for 261. Archive uses different seeds for sound and picture, so a mix-up of the two files would
// show.
std::vector<uint8_t> Bytes(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + seed);
    return b;
}

class ProjectManagerTest : public testing_support::EngineTest {
protected:
    std::string Maps() const { return dataPath() + "/maps"; }

    // Complete enough to unpack: both media are present and hasImage is set. Tests take away or
    // change single parts to reach the case they want. The image bytes are a pattern, so a test
    // that decodes the cover must put in a real PNG.
    static Project Archive(std::string author, std::string name, std::string nick) {
        Project p;
        p.author = std::move(author);
        p.name = std::move(name);
        p.creatorNick = std::move(nick);
        p.audioExtension = Project::AudioExtension::Mp3;
        p.audioFile = Bytes(3000, 1);
        p.hasImage = true;
        p.imageExtension = Project::ImageExtension::Png;
        p.image = Bytes(500, 2);
        p.difficulties.push_back(Difficulty{});
        p.difficulties[0].name = "Easy";
        p.difficulties[0].beatCubeList.push_back(BeatCubeClass(1.0f, 2, BeatCubeClass::Type::Bomb));
        return p;
    }

    // Writes to temp, outside the maps folder, so the archive itself stays out of Tree. Without a
    // file name of its own, a second Put replaces an archive still lying there.
    std::string Put(const Project& archive, const std::string& file = "map.krz") {
        fs::create_directories(dataPath() + "/temp");
        std::string path = dataPath() + "/temp/" + file;
        platform::files::WriteAtomically(path, platform::xml::WriteDocument(archive));
        return path;
    }

    // Every file under the maps folder, relative to it.
    std::vector<std::string> Tree() const {
        std::vector<std::string> out;
        // The iterator throws on a folder that does not exist, and before the first unpack there
        // may be none; that counts as an empty tree.
        if (!fs::exists(Maps())) return out;
        for (const auto& e : fs::recursive_directory_iterator(Maps()))
            out.push_back(fs::relative(e.path(), Maps()).string());
        // Directory iteration has no set order; sorting lets the tests compare whole lists and
        // puts a folder before what it holds.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ProjectManagerTest, AnArchiveUnpacksIntoTheMapsFolderTree) {
    Project archive = Archive("Artist", "Song", "mapper");
    std::string temp = Put(archive);
    Project unpacked = ProjectManager::UnpackKrpFile(temp);

    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(Tree(),
              (std::vector<std::string>{"Artist-Song", "Artist-Song/mapper", "Artist-Song/mapper/Artist-Song.kru",
                                        "Artist-Song/mapper/Artist-Song.mp3", "Artist-Song/mapper/Artist-Song.png"}));
    std::string base = Maps() + "/Artist-Song/mapper/Artist-Song";
    EXPECT_EQ(maps_test::ReadWhole(base + ".mp3"), std::string(archive.audioFile->begin(), archive.audioFile->end()));
    EXPECT_EQ(maps_test::ReadWhole(base + ".png"), std::string(archive.image->begin(), archive.image->end()));
    EXPECT_FALSE(unpacked.audioFile || unpacked.image);
    Project kru = ProjectManager::LoadProject(base + ".kru");
    EXPECT_EQ(kru, unpacked);
    // The unpacked project has lost its media to separate files, so they are taken out of the
    // original too before the two are compared.
    archive.audioFile.reset();
    archive.image.reset();
    EXPECT_EQ(kru, archive);
    EXPECT_TRUE(ProjectManager::IsMapDownloaded("Artist", "Song", "mapper"));
    EXPECT_FALSE(ProjectManager::IsMapDownloaded("Artist", "Song", "other"));
    EXPECT_EQ(ProjectManager::GetCoverPath("Artist-Song", "mapper"), base + ".png");

    // Again: everything is overwritten with the same content.
    std::string first = maps_test::ReadWhole(base + ".kru");
    ProjectManager::UnpackKrpFile(Put(Archive("Artist", "Song", "mapper")));
    EXPECT_EQ(maps_test::ReadWhole(base + ".kru"), first);
}

TEST_F(ProjectManagerTest, AnArchiveWrittenByDotNetUnpacks) {
    std::string temp = dataPath() + "/temp/Artist-Song.krz";
    fs::create_directories(dataPath() + "/temp");
    // Works on a copy, because unpacking deletes its input and the fixture must stay.
    fs::copy_file(testing_support::FixturePath("maps/dotnet/full.kru"), temp);
    // Loaded before the unpack: afterwards the archive is gone, and this copy still holds the
    // media to compare with.
    Project archive = ProjectManager::LoadProject(temp);
    ProjectManager::UnpackKrpFile(temp);
    std::string base = Maps() + "/Artist-Song/mapper/Artist-Song";
    EXPECT_EQ(maps_test::ReadWhole(base + ".mp3"), std::string(archive.audioFile->begin(), archive.audioFile->end()));
    EXPECT_EQ(maps_test::ReadWhole(base + ".png"), std::string(archive.image->begin(), archive.image->end()));
    EXPECT_EQ(ProjectManager::LoadProject(base + ".kru").difficulties, archive.difficulties);
}

// Author, name and mapper are trimmed alike, the no-break space U+00A0 included, both when folders
// are made and when they are looked up. A joined track name is cut at its dash and each side
// trimmed, so it leads to the same folder.
TEST_F(ProjectManagerTest, NamesWithSurroundingSpacesAreFoundEverywhere) {
    ProjectManager::UnpackKrpFile(Put(Archive(" Artist ", "\u00A0Song  ", "  mapper ")));
    EXPECT_EQ(Tree()[0], "Artist-Song");
    EXPECT_TRUE(ProjectManager::IsMapDownloaded(" Artist ", "\u00A0Song  ", "  mapper "));
    EXPECT_TRUE(ProjectManager::IsMapDownloaded("Artist", "Song", "mapper"));
    EXPECT_NE(ProjectManager::GetCoverPath(" Artist -\u00A0Song  ", " mapper"), "");
    ProjectManager::DeleteProject(" Artist -\u00A0Song  ", "  mapper ");
    EXPECT_TRUE(Tree().empty());
}

// Shows why author and name are passed apart. Joined first, "Jay-Z " and "Song" give "Jay-Z
// -Song"; cut at the first dash and trimmed, that keeps its inner space and misses the folder
// Jay-Z-Song. Likewise "A - B-C" would turn into "A-B-C", the folder of another map.
TEST_F(ProjectManagerTest, AuthorsAndNamesThatHoldADashAreFoundAgainAndKeptApart) {
    struct Case {
        const char* author;
        const char* name;
        const char* folder;  // as the unpack names it: each trimmed on its own, joined with "-"
    } cases[] = {
        {"Jay-Z ", "Song", "Jay-Z-Song"},
        {"AC-DC", "  Back", "AC-DC-Back"},
        {"A - B", "C", "A - B-C"},
        {"A-B", "C", "A-B-C"},
    };
    // All four are unpacked before the checks, so a look-up that lands in a neighbour's folder is
    // noticed.
    for (const auto& c : cases) {
        Project archive = Archive(c.author, c.name, " mapper");
        archive.image = engine::Texture(2, 2).EncodeToPNG();
        ProjectManager::UnpackKrpFile(Put(archive));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string base = Maps() + "/" + c.folder + "/mapper/" + c.folder;
        EXPECT_TRUE(fs::exists(base + ".kru"));
        // Trimming affects the folder names; the stored author keeps its spaces.
        EXPECT_EQ(ProjectManager::LoadProject(base + ".kru").author, c.author);
        EXPECT_TRUE(ProjectManager::IsMapDownloaded(c.author, c.name, "mapper"));
        EXPECT_EQ(ProjectManager::GetCoverPath(c.author, c.name, "mapper"), base + ".png");
        EXPECT_EQ(ProjectManager::GetCoverPath(c.author, c.name, ""), base + ".png");
        EXPECT_NE(ProjectManager::LoadCoverOrNull(c.author, c.name), nullptr);
        auto cover = ProjectManager::LoadCover(c.author, c.name, "mapper");
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->width(), 2);
    }
    // Two tracks that only the dash's spaces tell apart stay two maps.
    ProjectManager::DeleteProject("A - B", "C", "mapper");
    EXPECT_FALSE(ProjectManager::IsMapDownloaded("A - B", "C", "mapper"));
    EXPECT_TRUE(ProjectManager::IsMapDownloaded("A-B", "C", "mapper"));
    EXPECT_FALSE(fs::exists(Maps() + "/A - B-C"));
    for (const auto& c : cases) ProjectManager::DeleteProject(c.author, c.name, " mapper");
    EXPECT_TRUE(Tree().empty());
}

TEST_F(ProjectManagerTest, SpacesAmpersandsAndOtherScriptsStay) {
    ProjectManager::UnpackKrpFile(Put(Archive("AC & DC", "Ünï 曲", "ник")));
    EXPECT_TRUE(fs::exists(Maps() + "/AC & DC-Ünï 曲/ник/AC & DC-Ünï 曲.kru"));
}

// Names that cannot serve as one plain folder are refused: separators, dot names, control
// characters, and a mapper that is blank once trimmed. Nothing appears in the maps folder, and the
// refused archive is deleted, unlike one that cannot be read.
TEST_F(ProjectManagerTest, HostileNamesAreRefusedAndTheArchiveDeleted) {
    struct Case {
        const char* author;
        const char* name;
        const char* nick;
    } cases[] = {
        {"../../etc", "x", "n"}, {"a", "b", ".."},          {"a", "b", "."},
        {"a", "b", ""},          {"a", "b", "   "},         {"a", "b", "x/y"},
        {"a\\b", "c", "n"},      {"a", "line\nbreak", "n"}, {"a", "b", "tab\tnick"},
    };
    for (const auto& c : cases) {
        std::string temp = Put(Archive(c.author, c.name, c.nick));
        EXPECT_THROW(ProjectManager::UnpackKrpFile(temp), platform::files::UnsafeNameError)
            << c.author << c.name << c.nick;
        EXPECT_FALSE(fs::exists(temp));
        EXPECT_TRUE(Tree().empty()) << c.nick;
    }
    // A project file lies where each name, joined unchecked, would lead: the look-up must refuse
    // the name, not merely find nothing there.
    for (const auto& c : cases) {
        std::string track = std::string(c.author) + "-" + c.name;
        // Resolved by text alone: mapper ".." leads to maps/a-b.kru, while author "../../etc"
        // leads out of the data folder and is skipped below, so that nothing is written outside
        // the test's own folder.
        fs::path naive = fs::path(Maps() + "/" + track + "/" + c.nick + "/" + track + ".kru").lexically_normal();
        std::string inside = fs::path(dataPath()).lexically_normal().string() + "/";
        if (naive.string().compare(0, inside.size(), inside) != 0) continue;
        fs::create_directories(naive.parent_path());
        platform::files::WriteAtomically(naive.string(), "planted");
        EXPECT_FALSE(ProjectManager::IsMapDownloaded(c.author, c.name, c.nick)) << naive;
        // Clears the planted file, so that it cannot answer for the next case.
        fs::remove_all(Maps());
    }
    Project noNick = Archive("a", "b", "");
    noNick.creatorNick.reset();
    EXPECT_THROW(ProjectManager::UnpackKrpFile(Put(noNick)), platform::files::UnsafeNameError);
}

// An archive without sound, with hasImage set but no picture, or cut in half fails with XmlError.
// It stays on disk, and no folder is made for it.
TEST_F(ProjectManagerTest, BrokenArchivesChangeNothing) {
    Project noAudio = Archive("a", "b", "n");
    noAudio.audioFile.reset();
    Project noCover = Archive("a", "b", "n");
    noCover.image.reset();
    for (const Project& p : {noAudio, noCover}) {
        std::string temp = Put(p);
        EXPECT_THROW(ProjectManager::UnpackKrpFile(temp), platform::xml::XmlError);
        EXPECT_TRUE(fs::exists(temp));
    }
    std::string truncated = dataPath() + "/temp/cut.krz";
    std::string text = platform::xml::WriteDocument(Archive("a", "b", "n"));
    platform::files::WriteAtomically(truncated, text.substr(0, text.size() / 2));
    EXPECT_THROW(ProjectManager::UnpackKrpFile(truncated), platform::xml::XmlError);
    EXPECT_TRUE(fs::exists(truncated));
    EXPECT_THROW(ProjectManager::UnpackKrpFile(dataPath() + "/temp/missing.krz"), std::runtime_error);
    EXPECT_TRUE(Tree().empty());
}

// The flag decides, not the presence of bytes: with hasImage off no cover file is written, and the
// image stays inside both the returned project and the .kru.
TEST_F(ProjectManagerTest, WithoutACoverNoCoverIsWrittenAndTheProjectKeepsItsImage) {
    Project p = Archive("a", "b", "n");
    p.hasImage = false;
    Project unpacked = ProjectManager::UnpackKrpFile(Put(p));
    EXPECT_EQ(unpacked.image, p.image);
    EXPECT_EQ(ProjectManager::GetCoverPath("a-b", "n"), "");
    EXPECT_EQ(ProjectManager::LoadProject(Maps() + "/a-b/n/a-b.kru").image, p.image);
}

// DeleteProject removes one mapper's folder with its files, then the track folder if nothing is
// left in it. A track or mapper that does not exist is passed over without an error.
TEST_F(ProjectManagerTest, DeletingKeepsWhatOthersStillNeed) {
    for (const char* nick : {"one", "two"}) ProjectManager::UnpackKrpFile(Put(Archive("a", "b", nick)));
    ProjectManager::DeleteProject("a-b", "one");
    EXPECT_EQ(Tree(),
              (std::vector<std::string>{"a-b", "a-b/two", "a-b/two/a-b.kru", "a-b/two/a-b.mp3", "a-b/two/a-b.png"}));
    ProjectManager::DeleteProject("a-b", "one");  // already gone: no error
    ProjectManager::DeleteProject("x-y", "one");
    // Joined unchecked, this path would be the maps folder itself.
    ProjectManager::DeleteProject("a-b", "..");  // refused: nothing deleted
    EXPECT_EQ(Tree().size(), 5u);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Nothing deleted"));

    platform::files::WriteAtomically(Maps() + "/a-b/notes.txt", "kept");
    ProjectManager::DeleteProject("a-b", "two");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"a-b", "a-b/notes.txt"}));  // not empty: kept
    fs::remove(Maps() + "/a-b/notes.txt");
    ProjectManager::UnpackKrpFile(Put(Archive("a", "b", "two")));
    ProjectManager::DeleteProject("a-b", "two");
    EXPECT_TRUE(Tree().empty());
}

// The mapper folders are made out of order, so "a" as the first mapper cannot come from the order
// of creation. An unknown track, an unknown mapper and a folder without a cover all give an empty
// path.
TEST_F(ProjectManagerTest, CoverPaths) {
    std::string folder = Maps() + "/t-x/";
    fs::create_directories(folder + "b");
    fs::create_directories(folder + "a");
    fs::create_directories(folder + "c");
    EXPECT_EQ(ProjectManager::GetCoverPath("t-x", ""), "");  // first mapper "a" has no cover
    platform::files::WriteAtomically(folder + "b/t-x.png", "png");
    platform::files::WriteAtomically(folder + "b/t-x.jpg", "jpg");
    platform::files::WriteAtomically(folder + "c/t-x.png", "png");
    EXPECT_EQ(ProjectManager::GetCoverPath("t-x", "b"), folder + "b/t-x.jpg");
    EXPECT_EQ(ProjectManager::GetCoverPath("t-x", "c"), folder + "c/t-x.png");
    EXPECT_EQ(ProjectManager::GetCoverPath("t-x", "a"), "");
    EXPECT_EQ(ProjectManager::GetCoverPath("t-x", "missing"), "");
    EXPECT_EQ(ProjectManager::GetCoverPath("none-x", ""), "");
    EXPECT_EQ(ProjectManager::FirstMapperFolder("t-x"), "a");
    fs::create_directories(Maps() + "/empty-x");
    EXPECT_EQ(ProjectManager::GetCoverPath("empty-x", ""), "");

    // The dot before an extension is optional, and the list order sets the priority: .png is found
    // while no .ogg exists, and loses as soon as one does.
    std::vector<std::string> extensions{"ogg", ".png"};
    EXPECT_EQ(ProjectManager::GetRealPath(folder + "b/t-x", extensions), folder + "b/t-x.png");
    platform::files::WriteAtomically(folder + "b/t-x.ogg", "ogg");
    EXPECT_EQ(ProjectManager::GetRealPath(folder + "b/t-x", extensions), folder + "b/t-x.ogg");
    EXPECT_EQ(ProjectManager::GetRealPath(folder + "b/none", extensions), "");
}

TEST(MapNames, TrackNamesAreTrimmedAndCutAtTheFirstDash) {
    using namespace ProjectManagement;
    // The first dash parts author from name and each side is trimmed: " Artist - Song " becomes
    // "Artist-Song", while the later dash in "A-Song - Remix" belongs to the name and keeps its
    // spaces. Without a dash the whole text is trimmed.
    struct Case {
        const char* trackname;
        const char* local;
    } local[] = {
        {"Artist-Song", "Artist-Song"}, {" Artist - Song ", "Artist-Song"},
        {"Jay-Z-Track", "Jay-Z-Track"}, {"A-Song - Remix", "A-Song - Remix"},
        {"NoDash ", "NoDash"},          {"-", "-"},
    };
    for (const auto& c : local) EXPECT_EQ(LocalTrackName(c.trackname), c.local) << c.trackname;
    EXPECT_EQ(LocalTrackName(" A ", " B "), "A-B");
    EXPECT_EQ(LocalTrackName("Jay-Z ", "Song"), "Jay-Z-Song");
    EXPECT_EQ(LocalTrackName("AC-DC", "  Back"), "AC-DC-Back");
    EXPECT_EQ(LocalTrackName("A - B", "C"), "A - B-C");
    EXPECT_NE(LocalTrackName("A - B", "C"), LocalTrackName("A-B", "C"));
    EXPECT_EQ(LocalNick(" nick\t"), "nick");

    // CutTrackname does not trim, so joining the halves with a dash restores the input exactly;
    // either half may be empty. Text without a dash gives no value at all.
    struct Cut {
        const char* text;
        const char* author;
        const char* name;
    } cuts[] = {
        {"Artist-Song", "Artist", "Song"},
        {"A - B - C", "A ", " B - C"},
        {"-x", "", "x"},
        {"x-", "x", ""},
    };
    for (const auto& c : cuts) {
        auto cut = CutTrackname(c.text);
        ASSERT_TRUE(cut) << c.text;
        EXPECT_EQ(cut->author, c.author);
        EXPECT_EQ(cut->name, c.name);
        EXPECT_EQ(cut->author + "-" + cut->name, c.text);
    }
    EXPECT_FALSE(CutTrackname("Unknown"));
}

}  // namespace
