// Project files and map archives: reading a .kru of 5,000 beats (beside Mono's XmlSerializer
// reading the same file) and unpacking a .krz with a 5 MB audio file and a cover (beside a plain
// copy of the same archive, the floor; the unpack also waits for the disk, the copy does not).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/core/Application.h"
#include "maps/ProjectManager.h"
#include "platform/files/Files.h"
#include "platform/files/SafePath.h"
#include "platform/serial/Xml.h"

namespace {

namespace fs = std::filesystem;
using ProjectManagement::ProjectManager;
using Clock = std::chrono::steady_clock;

// The lambda behind the static runs once, at the first call, so the folder exists and the
// persistent data path is set before a path built from it is used. The process id in the name
// keeps two runs at once apart.
const std::string& Folder() {
    static const std::string folder = [] {
        fs::path dir = fs::temp_directory_path() / ("korvane-bench-maps-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        return dir.string();
    }();
    return folder;
}

// A fixed seed gives the same bytes on each run, since the standard fixes the sequence of mt19937.
// A byte is the low eight bits of one draw.
std::vector<uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

// The generator is seeded anew with 7 on each call, so one build makes the same map for the same
// count and timings can be compared between runs.
Project MapOf(int beats) {
    Project p;
    p.author = "Bench";
    p.name = "Mark";
    p.creatorNick = "timer";
    std::mt19937 rng(7);
    Difficulty d;
    d.name = "Expert";
    d.stars = 8;
    d.id = 0;
    for (int i = 0; i < beats; ++i) {
        // Beats lie 0.173 apart with at most 0.01 added, so times keep rising: beat 0 falls in 0
        // to 0.01, beat 1 in 0.173 to 0.183.
        BeatCubeClass b(i * 0.173f + std::uniform_real_distribution<float>(0, 0.01f)(rng), int(rng() % 4),
                        static_cast<BeatCubeClass::Type>(rng() % 4));
        b.level = int(rng() % 2);
        b.subType = static_cast<BeatCubeClass::SubType>(rng() % 9);
        // The remainder becomes an int before 1 is taken off, so a 0 gives -1 and not a huge
        // unsigned number. The results are -1, 0 and 1.
        b.saberType = int(rng() % 3) - 1;
        // Beats of other types keep the default length and end road. A remainder of 0 gives length
        // 0.5, and 99 gives about 3.18.
        if (b.type == BeatCubeClass::Type::Line)
            b.lineLenght = 0.5f + (rng() % 100) / 37.0f, b.lineEndRoad = int(rng() % 4);
        d.beatCubeList.push_back(b);
    }
    p.difficulties.push_back(std::move(d));
    return p;
}

const std::string& KruPath() {
    static const std::string path = [] {
        std::string file = Folder() + "/bench.kru";
        platform::files::WriteAtomically(file, WriteProjectXml(MapOf(5000)));
        return file;
    }();
    return path;
}

// The audio and cover are fields of the Project, so they go into the same document as the beats.
// Their seeds differ, so the two byte runs differ too.
std::string ArchiveText() {
    Project p = MapOf(1500);
    p.audioExtension = Project::AudioExtension::Mp3;
    p.audioFile = RandomBytes(5 * 1024 * 1024, 1);
    p.hasImage = true;
    p.imageExtension = Project::ImageExtension::Jpeg;
    p.image = RandomBytes(300 * 1024, 2);
    return platform::xml::WriteDocument(p);
}

// The unpacker is handed a copy of this file, which stays whole for the next iteration and for the
// plain copy.
const std::string& ArchiveSource() {
    static const std::string path = [] {
        std::string file = Folder() + "/source.krz";
        platform::files::WriteAtomically(file, ArchiveText());
        return file;
    }();
    return path;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Mean milliseconds of one XmlSerializer read of `file`, timed inside Mono after a warm-up;
// 0 when Mono is not installed.
double MonoReadMs(const std::string& file) {
    if (std::system("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1") != 0) return 0;
    std::string exe = Folder() + "/XmlOracle.exe";
    std::string source = std::string(KORVANE_SOURCE_DIR) + "/tests/fixtures/maps/XmlOracle.cs";
    // The compiler's output goes to stderr, so stdout keeps the benchmark report alone. A failed
    // compile gives 0, just as a missing Mono does.
    if (std::system(("mcs -nologo -r:System.Xml.dll -out:'" + exe + "' '" + source + "' >&2").c_str()) != 0) return 0;
    FILE* pipe = popen(("mono '" + exe + "' time '" + file + "' 20").c_str(), "r");
    if (!pipe) return 0;
    char buf[64] = {};
    // At most 63 bytes are read, which leaves room for the terminator. Empty output makes atof
    // return 0, and the caller then leaves out the Mono counters.
    std::size_t n = fread(buf, 1, sizeof buf - 1, pipe);
    buf[n] = 0;
    pclose(pipe);
    return std::atof(buf);
}

void BM_ReadKru5000Beats(benchmark::State& state) {
    const std::string& path = KruPath();
    // The library may call this function several times while it looks for an iteration count; the
    // static keeps Mono from being run again each time.
    static const double monoMs = MonoReadMs(path);
    auto bytes = static_cast<int64_t>(fs::file_size(path));
    Clock::duration total{};
    for (auto _ : state) {
        auto start = Clock::now();
        Project p = ProjectManager::LoadProject(path);
        // The clock stops before p is destroyed at the end of the loop body, so the ms counter
        // leaves out the freeing of the beats.
        total += Clock::now() - start;
        benchmark::DoNotOptimize(p.difficulties[0].beatCubeList.data());
    }
    state.SetBytesProcessed(bytes * state.iterations());
    double oursMs = Seconds(total) * 1000 / double(state.iterations());
    state.counters["ms"] = oursMs;
    state.counters["file_KB"] = double(bytes) / 1024;
    if (monoMs > 0) {
        state.counters["mono_ms"] = monoMs;
        state.counters["x_faster_than_mono"] = monoMs / oursMs;
    }
}
BENCHMARK(BM_ReadKru5000Beats)->Unit(benchmark::kMillisecond);

void BM_UnpackKrzWith5MBAudio(benchmark::State& state) {
    const std::string& source = ArchiveSource();
    std::string temp = Folder() + "/temp/Bench-Mark.krz";
    std::string copy = Folder() + "/copy.krz";
    // copy_file does not create missing folders, so temp has to exist before the first iteration.
    fs::create_directories(Folder() + "/temp");
    auto bytes = static_cast<int64_t>(fs::file_size(source));
    Clock::duration unpack{}, plain{};
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(source, temp, fs::copy_options::overwrite_existing);
        // A map is downloaded once: unpack into a maps folder that does not hold it yet.
        fs::remove_all(Folder() + "/maps");
        // Without this the plain copy would overwrite an old file from the second iteration on. A
        // missing file is no error for remove, so the first pass works too.
        fs::remove(copy);
        state.ResumeTiming();
        // The library's own time spans both the unpack and the copy; these three clock readings
        // split it.
        auto start = Clock::now();
        ProjectManager::UnpackKrpFile(temp);
        auto middle = Clock::now();
        // The floor: the same archive copied as a plain file.
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        auto end = Clock::now();
        unpack += middle - start;
        plain += end - middle;
    }
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["unpack_ms"] = Seconds(unpack) * 1000 / double(state.iterations());
    state.counters["copy_ms"] = Seconds(plain) * 1000 / double(state.iterations());
    state.counters["x_copy"] = Seconds(unpack) / Seconds(plain);
    state.counters["archive_MB"] = double(bytes) / (1024 * 1024);
    // This rate divides by the unpack time alone, while the bytes processed above are set against
    // a timed region that holds the plain copy as well.
    state.counters["unpack_MB/s"] = double(bytes) * double(state.iterations()) / (1024 * 1024) / Seconds(unpack);
}
BENCHMARK(BM_UnpackKrzWith5MBAudio)->Unit(benchmark::kMillisecond);

}  // namespace

// The main is written out so that the folder can go after the last benchmark. The error_code form
// keeps a failed removal from throwing.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
