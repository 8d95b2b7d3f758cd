// Project files against the real .NET XmlSerializer (Mono): it must read what we write as we read
// it, and we must read what it writes as it reads it.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ProjectDump.h"
#include "TestSupport.h"
#include "platform/files/Files.h"
#include "platform/files/SafePath.h"

namespace {

namespace fs = std::filesystem;

bool HaveMono() { return std::system("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1") == 0; }

std::string Shell(const std::string& arg) { return "'" + arg + "'"; }  // our own paths only, without quotes

// Runs a command and gives its standard output; fails the test on a non-zero exit.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " failed";
    return out;
}

// The oracle is compiled once into the build folder and reused while its source is unchanged.
std::string Oracle() {
    std::error_code ec;
    fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec || folder.empty()) folder = fs::temp_directory_path();
    fs::path source = testing_support::FixturePath("maps/XmlOracle.cs");
    fs::path exe = folder / "XmlOracle.exe";
    if (!fs::exists(exe, ec) || fs::last_write_time(exe, ec) < fs::last_write_time(source, ec)) {
        fs::create_directories(folder, ec);
        fs::path temp = folder / ("XmlOracle." + std::to_string(::getpid()) + ".exe");
        RunCommand("mcs -nologo -r:System.Xml.dll -out:" + Shell(temp.string()) + " " + Shell(source.string()) +
                   " >&2");
        fs::rename(temp, exe, ec);
    }
    return exe.string();
}

class DotNetRoundTrip : public testing_support::EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!HaveMono())
            GTEST_SKIP() << "mono and mcs are not installed (scripts/setup installs them): .NET check skipped";
        oracle_ = Oracle();
    }
    std::string DotNetDump(const std::string& file) {
        return RunCommand("mono " + Shell(oracle_) + " dump " + Shell(file));
    }

    std::string oracle_;
};

TEST_P(DotNetRoundTrip, FilesOfDotNetReadAsDotNetReadsThem) {
    std::string file = testing_support::FixturePath(std::string("maps/") + GetParam() + ".kru");
    Project ours = ReadProjectXml(maps_test::ReadWhole(file));
    EXPECT_EQ(maps_test::Dump(ours), DotNetDump(file));
}

TEST_P(DotNetRoundTrip, OurFilesReadInDotNetAsWeWroteThem) {
    Project project =
        ReadProjectXml(maps_test::ReadWhole(testing_support::FixturePath(std::string("maps/") + GetParam() + ".kru")));
    std::string ours = dataPath() + "/ours.kru";
    platform::files::WriteAtomically(ours, WriteProjectXml(project));
    EXPECT_EQ(DotNetDump(ours), maps_test::Dump(project));

    std::string again = dataPath() + "/again.kru";
    RunCommand("mono " + Shell(oracle_) + " rewrite " + Shell(ours) + " " + Shell(again));
    EXPECT_EQ(maps_test::Dump(ReadProjectXml(maps_test::ReadWhole(again))), maps_test::Dump(project));
}

// The files .NET wrote, and an early project file by hand (BOM, CRLF, other order, unknown element).
INSTANTIATE_TEST_SUITE_P(Fixtures, DotNetRoundTrip,
                         ::testing::Values("dotnet/full", "dotnet/nulls", "dotnet/empties", "dotnet/floats",
                                           "dotnet/text", "dotnet/legacy", "old-project"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name = name.substr(name.find('/') + 1);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// .NET's own writer lets a carriage return fold into the line end; ours keeps it.
TEST_F(DotNetRoundTrip, CarriageReturnsSurviveOurFile) {
    Project project;
    project.author = "line\r\nends";
    std::string ours = dataPath() + "/cr.kru";
    platform::files::WriteAtomically(ours, WriteProjectXml(project));
    std::string dump = DotNetDump(ours);
    EXPECT_NE(dump.find("author = \"line\\u000d\\u000aends\""), std::string::npos) << dump;
    EXPECT_EQ(ReadProjectXml(maps_test::ReadWhole(ours)), project);
}

}  // namespace
