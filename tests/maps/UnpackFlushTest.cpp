// The unpacked map is on the disk before its archive is deleted. The flushes of this test binary
// go through the two functions below, which note what was flushed and whether the archive still
// existed at that moment, then flush for real.
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "maps/ProjectManager.h"
#include "platform/files/Files.h"
#include "platform/serial/Xml.h"

namespace {

struct Flushed {
    std::string path;
    bool archiveThere;
};

std::mutex watchLock;
std::string watchedArchive;  // empty: nothing is noted
std::vector<Flushed> flushed;

void Note(int fd) {
    std::lock_guard<std::mutex> lock(watchLock);
    if (watchedArchive.empty()) return;
    char path[PATH_MAX];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    if (n <= 0) return;
    flushed.push_back({std::string(path, static_cast<std::size_t>(n)), std::filesystem::exists(watchedArchive)});
}

}  // namespace

extern "C" int fdatasync(int fd) {
    Note(fd);
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd) {
    Note(fd);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

namespace fs = std::filesystem;
using ProjectManagement::ProjectManager;

class UnpackFlushTest : public testing_support::EngineTest {};

TEST_F(UnpackFlushTest, EveryFileAndFolderOfTheMapIsOnTheDiskBeforeTheArchiveGoes) {
    Project archive;
    archive.author = "Artist";
    archive.name = "Song";
    archive.creatorNick = "mapper";
    archive.audioExtension = Project::AudioExtension::Mp3;
    archive.audioFile = std::vector<uint8_t>(5000, 7);
    archive.hasImage = true;
    archive.imageExtension = Project::ImageExtension::Png;
    archive.image = std::vector<uint8_t>(300, 9);
    fs::create_directories(dataPath() + "/temp");
    std::string temp = dataPath() + "/temp/Artist-Song.krz";
    platform::files::WriteAtomically(temp, platform::xml::WriteDocument(archive));

    {
        std::lock_guard<std::mutex> lock(watchLock);
        watchedArchive = temp;
        flushed.clear();
    }
    ProjectManager::UnpackKrpFile(temp);
    std::vector<Flushed> seen;
    {
        std::lock_guard<std::mutex> lock(watchLock);
        watchedArchive.clear();
        seen = flushed;
    }
    EXPECT_FALSE(fs::exists(temp));

    // Files are flushed under their temporary names, before the rename.
    std::string maps = fs::canonical(dataPath()).string() + "/maps";
    std::string base = maps + "/Artist-Song/mapper/Artist-Song";
    // The maps folder itself is new here, so the data folder holds a new name as well.
    const std::string expected[] = {base + ".mp3.tmp",
                                    base + ".png.tmp",
                                    base + ".kru.tmp",
                                    maps + "/Artist-Song/mapper",
                                    maps + "/Artist-Song",
                                    maps,
                                    fs::path(maps).parent_path().string()};
    for (const std::string& path : expected) {
        auto it = std::find_if(seen.begin(), seen.end(), [&](const Flushed& f) { return f.path == path; });
        ASSERT_NE(it, seen.end()) << path << " was not flushed";
        EXPECT_TRUE(it->archiveThere) << path << " was flushed after the archive was deleted";
    }
}

}  // namespace
