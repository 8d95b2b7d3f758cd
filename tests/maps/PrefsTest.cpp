#include <gtest/gtest.h>

#include <filesystem>

#include "MonoCheck.h"
#include "PrefsDump.h"
#include "StoresFixture.h"
#include "platform/files/Files.h"
#include "platform/serial/NrbfReader.h"
#include "platform/serial/NrbfWriter.h"

using prefs_dump::AsLoaded;
using prefs_dump::Dump;

namespace {

class PrefsTest : public StoresTest {
protected:
    std::string SavePath() const { return DataFile("/save.bin"); }
    // The record as the game sees it after a restart.
    Prefs Reloaded() {
        // Without the reset prefs() would give the record still in memory, and the file would go
        // untested. The result is a copy, so later resets and changes do not touch it.
        ResetStores();
        return AdvancedSaveManager::prefs();
    }
};

// Each .txt holds the dump of its .bin as stored, so it goes through AsLoaded before it is
// compared with a loaded record.
TEST_F(PrefsTest, FilesWrittenByDotNetLoadWithEveryField) {
    for (const char* name : {"default", "played"}) {
        SCOPED_TRACE(name);
        // The reset makes the second file load; otherwise the record of the first would still be
        // in memory.
        ResetStores();
        // The second pass finds the save.bin of the first, and copy_file would fail on it without
        // overwrite_existing.
        std::filesystem::copy_file(testing_support::FixturePath(std::string("stores/") + name + ".bin"), SavePath(),
                                   std::filesystem::copy_options::overwrite_existing);
        std::string expected = ReadFile(testing_support::FixturePath(std::string("stores/") + name + ".txt"));
        EXPECT_EQ(Dump(AdvancedSaveManager::prefs()), AsLoaded(expected));
    }
}

TEST_F(PrefsTest, DotNetReadsOurFilesAndWeReadItsFilesEqual) {
    SKIP_WITHOUT_MONO();
    // A fresh record written by us reads in .NET as .NET's own fresh record.
    AdvancedSaveManager::prefs();
    // The prefs() call above is made for its side effect: with no file there, it writes the
    // default record that .NET dumps here.
    EXPECT_EQ(mono_check::Call({"dump", SavePath()}), ReadFile(testing_support::FixturePath("stores/default.txt")));

    // A record after some play, written by .NET, read and saved by us, read by .NET again.
    std::string theirs = DataFile("/theirs.bin");
    mono_check::Call({"write-played", theirs});
    std::string theirDump = mono_check::Call({"dump", theirs});
    std::filesystem::copy_file(theirs, SavePath(), std::filesystem::copy_options::overwrite_existing);
    ResetStores();
    EXPECT_EQ(Dump(AdvancedSaveManager::prefs()), AsLoaded(theirDump));
    AdvancedSaveManager::Save();
    // Our file holds the record as it was after loading, with arrays at full length and `_records`
    // empty, so the dump of the original has to be adjusted here too.
    EXPECT_EQ(mono_check::Call({"dump", SavePath()}), AsLoaded(theirDump));

    // Every field that .NET can hold, `_records` included, survives our writer.
    Prefs full = AdvancedSaveManager::prefs();
    // Loading emptied `_records`, so the entry is put back by hand. It must equal the one in the
    // played record, because the expected text below keeps that line as .NET printed it.
    full._records = {{"Camellia - Ghost", 99}};
    AdvancedSaveManager::prefs(full);
    AdvancedSaveManager::Save();
    EXPECT_EQ(mono_check::Call({"dump", SavePath()}), AsLoaded(theirDump, true));
}

// With no file there, prefs() gives the defaults and saves them at once; the reload then reads
// them back from that file.
TEST_F(PrefsTest, FirstStartWritesADefaultRecord) {
    EXPECT_EQ(AdvancedSaveManager::prefs(), Prefs{});
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Sabed"));
    EXPECT_EQ(Reloaded(), Prefs{});
}

// Only the file name is old: the bytes come from the current writer. The last two checks tell a
// move from a copy, as the old name must be gone and the new one there.
TEST_F(PrefsTest, OlderFileIsMovedToTheNewName) {
    Prefs older;
    older.coins = 777;
    auto bytes = platform::nrbf::Write(maps::prefs_file::ToDocument(older));
    WriteFile(DataFile("/Prefs.bin"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(AdvancedSaveManager::prefs().coins, 777);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Updating prefs file"));
    EXPECT_FALSE(std::filesystem::exists(DataFile("/Prefs.bin")));
    EXPECT_TRUE(std::filesystem::exists(SavePath()));
}

TEST_F(PrefsTest, StoredArraysTakeTheDefaultLength) {
    struct Case {
        std::vector<bool> stored;
        std::vector<bool> loaded;
    };
    // Too short, too long and empty, against a default of seven flags. Five stored flags get the
    // last two from the default, nine are cut to the first seven, and none gives the whole
    // default.
    const Case cases[] = {
        {{true, true, false, true, true}, {true, true, false, true, true, false, false}},
        {{false, true, true, true, true, true, true, true, true}, {false, true, true, true, true, true, true}},
        {{}, {true, false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        Prefs stored;
        stored.boughtSabers = c.stored;
        // One cost instead of three: the 5 stays in the first place and the other two come from
        // the default.
        stored.saberEffectsCosts = {5};
        AdvancedSaveManager::prefs(stored);
        AdvancedSaveManager::Save();
        Prefs loaded = Reloaded();
        EXPECT_EQ(loaded.boughtSabers, c.loaded);
        EXPECT_EQ(loaded.saberEffectsCosts, (std::vector<int32_t>{5, 200000, 15999}));
    }
}

TEST_F(PrefsTest, ValuesListsAndRatingsAreTakenAsStoredButNotRecords) {
    // Every stored value differs from its default, zeros and falses included: a loader that kept
    // the defaults would be caught.
    Prefs stored;
    stored.sortTracks = 0;
    stored.colorPower = 0;
    stored.postProcessing = false;
    stored.showLeaderboardTip = false;
    stored.lastPollAnswer = "";
    // One skill must stay one: this list is not filled up from the defaults as the flag arrays
    // are. The missing description must come back as missing, not as an empty text.
    stored.skills = {Skill{"Only", std::nullopt, 9, 1}};
    // Three flags are the default length, so loading has nothing to add or cut here.
    stored.boughtSaberEffects = {false, true, true};
    stored.SetRateState("Author - Track", -1);
    stored._records["Author - Track"] = 5;
    AdvancedSaveManager::prefs(stored);
    AdvancedSaveManager::Save();
    Prefs loaded = Reloaded();
    EXPECT_EQ(loaded.sortTracks, 0);
    EXPECT_EQ(loaded.colorPower, 0.0f);
    EXPECT_FALSE(loaded.postProcessing);
    EXPECT_FALSE(loaded.showLeaderboardTip);
    EXPECT_EQ(loaded.lastPollAnswer, "");
    EXPECT_EQ(loaded.skills, stored.skills);
    EXPECT_EQ(loaded.skills[0].description, std::nullopt);
    EXPECT_EQ(loaded.boughtSaberEffects, stored.boughtSaberEffects);
    EXPECT_EQ(loaded.GetRateState("Author - Track"), -1);
    EXPECT_EQ(loaded.GetRateState("Unknown"), 0);
    EXPECT_TRUE(loaded._records.empty());
    // Loading drops `_records`, so they are cleared here too before the whole records are
    // compared.
    stored._records.clear();
    EXPECT_EQ(loaded, stored);

    // A stored null keeps the default, where the default is not null itself.
    auto doc = maps::prefs_file::ToDocument(stored);
    // A reference into the document, so that the changes below reach the bytes written from it.
    // std::get throws if the root is not a class.
    auto& root = std::get<platform::nrbf::ClassNode>(doc.objects[doc.root]);
    for (auto& m : root.members)
        if (m.name == "skills" || m.name == "boughtSabers") m.value = platform::nrbf::Null{};
    auto bytes = platform::nrbf::Write(doc);
    WriteFile(SavePath(), std::string(bytes.begin(), bytes.end()));
    loaded = Reloaded();
    EXPECT_EQ(loaded.skills, Prefs{}.skills);
    EXPECT_EQ(loaded.boughtSabers, Prefs{}.boughtSabers);
    // The stored 0 shows that the rest of the file was still read and the record did not fall back
    // to defaults as a whole.
    EXPECT_EQ(loaded.sortTracks, 0);
}

TEST_F(PrefsTest, MissingOrMistypedMembersKeepTheirDefaults) {
    Prefs stored;
    stored.coins = 42;
    stored.colorPower = 9;
    auto doc = maps::prefs_file::ToDocument(stored);
    auto& root = std::get<platform::nrbf::ClassNode>(doc.objects[doc.root]);
    // Taken out altogether: the stored 9 is gone and the default 2 must show.
    std::erase_if(root.members, [](const auto& m) { return m.name == "colorPower"; });
    // Type and value are replaced together, so the stream itself stays well formed and only the
    // type is unexpected. The 3.0f must not be converted: the default 2 stays and the log names
    // the member.
    for (auto& m : root.members)
        if (m.name == "bloomQuality")
            m = {"bloomQuality", platform::nrbf::TypeInfo::Of(platform::nrbf::PrimitiveType::Single), 3.0f};
    auto bytes = platform::nrbf::Write(doc);
    WriteFile(SavePath(), std::string(bytes.begin(), bytes.end()));
    // Nothing has called prefs() in this test yet, so this call loads the file without a reset.
    const Prefs& loaded = AdvancedSaveManager::prefs();
    EXPECT_EQ(loaded.coins, 42);
    EXPECT_EQ(loaded.colorPower, 2.0f);
    EXPECT_EQ(loaded.bloomQuality, 2);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "bloomQuality"));
}

// Renames the libraries and the comparer class in an otherwise good file; the record must load
// equal, so reading may not depend on these names.
TEST_F(PrefsTest, AnyLibraryAndComparerNamesRead) {
    Prefs stored;
    stored.SetRateState("a", 1);
    stored.skills[1].count = 4;
    auto doc = maps::prefs_file::ToDocument(stored);
    const std::string other = "Game.Scripts, Version=2.1.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef";
    for (auto& [id, node] : doc.objects) {
        auto* cls = std::get_if<platform::nrbf::ClassNode>(&node);
        if (!cls) continue;
        // Classes stored without a library stay so. The comparer below gets its own library
        // afterwards, which is why this step comes first.
        if (!cls->library.empty()) cls->library = other;
        if (cls->name.find("EqualityComparer") != std::string::npos) {
            cls->name = "System.Collections.Generic.NonRandomizedStringEqualityComparer+OrdinalComparer";
            cls->library = "System.Private.CoreLib, Version=8.0.0.0, Culture=neutral, PublicKeyToken=7cec85d7bea7798e";
            cls->members.push_back(
                {"_ignoreCase", platform::nrbf::TypeInfo::Of(platform::nrbf::PrimitiveType::Boolean), false});
        }
        // The declared type of the comparer member is replaced by an empty one, so that reading
        // cannot rely on it either.
        for (auto& m : cls->members)
            if (m.name == "Comparer") m.type = platform::nrbf::TypeInfo{};
    }
    auto bytes = platform::nrbf::Write(doc);
    WriteFile(SavePath(), std::string(bytes.begin(), bytes.end()));
    const Prefs& loaded = AdvancedSaveManager::prefs();
    EXPECT_EQ(loaded.GetRateState("a"), 1);
    EXPECT_EQ(loaded.skills[1].count, 4);
    EXPECT_EQ(loaded, stored);
}

TEST_F(PrefsTest, AFileThatIsNoPrefsRecordIsKeptAsideAndTheGameStartsFresh) {
    std::string good = ReadFile(testing_support::FixturePath("stores/played.bin"));
    platform::nrbf::Document notPrefs;
    // A well formed stream whose root is a class of another name without members: being readable
    // is not enough to count as prefs.
    notPrefs.root = notPrefs.Add(platform::nrbf::ClassNode{"SaveData", "Other", {}}).id;
    auto other = platform::nrbf::Write(notPrefs);
    const std::pair<const char*, std::string> cases[] = {
        {"torn in the middle", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"not a prefs stream", "coins=5\n"},
        {"another record", std::string(other.begin(), other.end())},
    };
    // Each damaged file gets a name of its own; none overwrites the one before.
    const char* aside[] = {"/save.bin.bad", "/save.bin.2.bad", "/save.bin.3.bad", "/save.bin.4.bad"};
    // The passes share one data folder, so the files put aside pile up and the number in the name
    // grows. The order of the cases must therefore match the order of the names.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [name, content] = cases[i];
        SCOPED_TRACE(name);
        ResetStores();
        // Cleared so that a message from an earlier pass cannot satisfy the check on the log.
        log().Clear();
        WriteFile(SavePath(), content);
        EXPECT_EQ(AdvancedSaveManager::prefs(), Prefs{});
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "prefs", aside[i]));
        // The reload shows that a fresh record now stands under the usual name and loads.
        EXPECT_EQ(Reloaded(), Prefs{});
    }
    // Checked only after the last pass, so that a later file written over an earlier one would
    // show.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ReadFile(DataFile(aside[i])), cases[i].second);
}

// Unlike a damaged file, one that cannot be read is not moved aside, since its content may be
// good. The game runs on defaults in memory and Save writes nothing.
TEST_F(PrefsTest, AFileThatCannotBeReadStaysAndNothingIsSavedOverIt) {
    MakeUnreadable(SavePath());
    EXPECT_EQ(AdvancedSaveManager::prefs(), Prefs{});
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "prefs", "saves nothing over it"));
    AdvancedSaveManager::prefs().coins = 30;
    // Save holds back with a warning here; it does not throw as it does when a write fails.
    EXPECT_NO_THROW(AdvancedSaveManager::Save());
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "prefs", "The prefs are not saved"));
    EXPECT_TRUE(StillUnreadable(SavePath()));
    EXPECT_FALSE(std::filesystem::exists(DataFile("/save.bin.bad")));

    // At the next start the file reads again and holds what it held.
    Prefs stored;
    stored.coins = 500;
    auto bytes = platform::nrbf::Write(maps::prefs_file::ToDocument(stored));
    MakeReadable(SavePath(), std::string(bytes.begin(), bytes.end()));
    // Must be the 500 from the file, neither the default nor the 30 that was only in memory.
    EXPECT_EQ(Reloaded().coins, 500);
}

TEST_F(PrefsTest, AFirstSaveThatFailsDoesNotStopTheGame) {
    // A folder in the way of the temporary file makes the write fail, as a full disk would.
    std::filesystem::create_directory(SavePath() + ".tmp");
    // A pointer, because the reference has to be taken inside EXPECT_NO_THROW and used after it.
    // The ASSERT ends the test before it is followed if the call did throw.
    Prefs* loaded = nullptr;
    EXPECT_NO_THROW(loaded = &AdvancedSaveManager::prefs());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*loaded, Prefs{});
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "prefs", "The prefs cannot be saved"));
    EXPECT_FALSE(std::filesystem::exists(SavePath()));

    // The same after a damaged file was moved aside.
    ResetStores();
    WriteFile(SavePath(), "damaged");
    EXPECT_NO_THROW(AdvancedSaveManager::prefs());
    // The folder blocks only the writing of a new file, so the damaged one is still moved aside
    // whole.
    EXPECT_EQ(ReadFile(DataFile("/save.bin.bad")), "damaged");

    // Once the way is free, Save works in the same run: a failed first write does not stop later
    // saves, as an unreadable file does.
    std::filesystem::remove(SavePath() + ".tmp");
    AdvancedSaveManager::prefs().coins = 8;
    AdvancedSaveManager::Save();
    EXPECT_EQ(Reloaded().coins, 8);
}

TEST_F(PrefsTest, FailedSaveLeavesTheOldFileWhole) {
    Prefs first;
    first.coins = 10;
    AdvancedSaveManager::prefs(first);
    AdvancedSaveManager::Save();
    std::string before = ReadFile(SavePath());
    // A folder in the way of the temporary file makes the write fail, as a full disk would.
    std::filesystem::create_directory(SavePath() + ".tmp");
    AdvancedSaveManager::prefs().coins = 20;
    // A save that was asked for reports its failure by throwing, while the one made during loading
    // only logs it.
    EXPECT_THROW(AdvancedSaveManager::Save(), platform::files::FileError);
    // The failure costs nothing on either side: memory keeps the new 20 and the file keeps its old
    // bytes.
    EXPECT_EQ(AdvancedSaveManager::prefs().coins, 20);
    EXPECT_EQ(ReadFile(SavePath()), before);
    std::filesystem::remove(SavePath() + ".tmp");
    // The same record is saved again without setting the coins anew, and no temporary file may
    // remain after it.
    AdvancedSaveManager::Save();
    EXPECT_EQ(Reloaded().coins, 20);
    EXPECT_FALSE(std::filesystem::exists(SavePath() + ".tmp"));
}

}  // namespace
