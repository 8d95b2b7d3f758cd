// korvane-democontent: makes the demo maps a fresh local game server publishes, from the free
// game music that set-up installs and one synthesized 120 BPM calibration track, and the tutorial
// map with them. Beat times come from aubio; the archives are written by the game's own project
// writer.
//
//   korvane-democontent OUTPUT_FOLDER     writes one .krz per track and prints each path, and
//                                         "starter-maps.json": the maps made that the tutorial
//                                         offer hands out, {"tutorial" | "easy" | "hard":
//                                         [[trackname, mapper], ...]}
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Charts.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "maps/Project.h"
#include "platform/serial/Json.h"

namespace fs = std::filesystem;

namespace {

const char* kMusic = "/usr/share/games/frozen-bubble/snd/";
const char* kMapper = "KorvaneDemo";

// What the tutorial offer hands out a map as: the tutorial itself, or a starter map for a new
// player who wants easy or hard ones.
enum class Starter { None, Tutorial, Easy, Hard };

struct Track {
    std::string file;  // under kMusic; empty for the calibration track
    std::string author;
    std::string name;
    float hue;  // of the cover, so that the maps look apart in a list
    Starter starter;
};

const Track kTracks[] = {
    {"frozen-mainzik-1p.ogg", "Frozen Bubble Team", "Main Theme", 0.58f, Starter::Hard},
    {"frozen-mainzik-2p.ogg", "Frozen Bubble Team", "Duel Theme", 0.02f, Starter::Hard},
    {"introzik.ogg", "Frozen Bubble Team", "Intro", 0.78f, Starter::Easy},
    {"", "Korvane", "Calibration 120 BPM", 0.33f, Starter::Easy},
    // The tutorial's director spawns every beat itself, so its map carries one difficulty without
    // beats; the music plays under the five steps (about a minute of play, the videos aside).
    {"introzik.ogg", "Korvane", "Tutorial", 0.48f, Starter::Tutorial},
};

// The name the server's starter-map list gives a kind.
const char* KindName(Starter starter) {
    switch (starter) {
        case Starter::Tutorial:
            return "tutorial";
        case Starter::Easy:
            return "easy";
        case Starter::Hard:
            return "hard";
        default:
            return "";
    }
}

std::string Quote(const std::string& path) {
    std::string out = "'";
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The output of a command built only from our own paths.
std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned Seed(const std::string& text) {
    unsigned h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// A cover drawn from the track itself: a two-colour glow behind bars as tall as the beats are
// dense in each part of the track, and a ring like the one the sabers cut.
std::vector<uint8_t> Cover(float hue, const democontent::TrackTimes& times) {
    const int size = 256;
    engine::Texture texture(size, size);
    float hueA = hue, hueB = hue + 0.12f;
    const int bars = 24;
    std::vector<float> density(bars, 0);
    for (float t : times.onsets.empty() ? times.beats : times.onsets)
        if (times.length > 0) density[std::min(bars - 1, static_cast<int>(t / times.length * bars))] += 1;
    float most = 1;
    for (float d : density) most = std::max(most, d);
    std::vector<engine::Color32> pixels(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float u = x / float(size - 1), v = y / float(size - 1);
            engine::Color a = engine::Color::HSVToRGB(hueA, 0.8f, 0.25f + 0.35f * v),
                          b = engine::Color::HSVToRGB(hueB, 0.9f, 0.2f + 0.5f * u);
            float mix = 0.5f + 0.5f * std::sin((u + v) * 3.1f);
            engine::Color c = engine::Color::Lerp(a, b, mix);
            float dx = u - 0.5f, dy = v - 0.55f, r = std::sqrt(dx * dx + dy * dy);
            float ring = std::exp(-std::pow((r - 0.3f) / 0.02f, 2.0f));
            int bar = x * bars / size;
            float height = 0.1f + 0.45f * density[bar] / most;
            bool inBar = (x % (size / bars)) > 2 && v < height;
            engine::Color glow = engine::Color::HSVToRGB(hueB + 0.1f, 0.4f, 1.0f);
            if (inBar) c = engine::Color::Lerp(c, glow, 0.7f);
            c = {std::min(1.0f, c.r + ring), std::min(1.0f, c.g + ring), std::min(1.0f, c.b + ring), 1};
            pixels[y * size + x] = engine::Color32(c);
        }
    }
    texture.SetPixels(std::move(pixels));
    return texture.EncodeToPNG();
}

std::string MakeMap(const Track& track, const fs::path& work, const fs::path& output) {
    fs::path audio;
    democontent::TrackTimes times;
    if (track.file.empty()) {
        // One click every half second: the player's screen and ears should agree on every one.
        audio = work / "calibration.ogg";
        Run("sox -n -r 44100 -c 2 " + Quote(audio.string()) +
            " synth 0.04 sine 1200 fade 0 0.04 0.03 gain -3 pad 0 0.46 repeat 119");
        times.length = 60.0f;
        times.beats = democontent::SteadyBeats(120, 0, times.length);
    } else {
        audio = fs::path(kMusic) / track.file;
        times.length = std::stof(Run("soxi -D " + Quote(audio.string())));
        times.beats = democontent::ParseTimes(Run("aubiotrack -i " + Quote(audio.string())));
        times.onsets = democontent::ParseTimes(Run("aubioonset -i " + Quote(audio.string())));
    }
    if (times.beats.size() < 16) throw std::runtime_error("too few beats found in " + audio.string());

    Project project;
    project.author = track.author;
    project.name = track.name;
    project.mins = static_cast<int>(times.length) / 60;
    project.secs = static_cast<int>(times.length) % 60;
    project.source = track.file.empty() ? "Korvane calibration clicks" : "Frozen-Bubble game music (GPL-2)";
    project.creatorNick = kMapper;
    project.hasImage = true;
    project.imageExtension = Project::ImageExtension::Png;
    project.image = Cover(track.hue, times);
    project.audioExtension = Project::AudioExtension::Ogg;
    project.audioFile = ReadFile(audio.string());
    if (track.starter == Starter::Tutorial) {
        Difficulty tutorial;
        tutorial.name = "Tutorial";
        tutorial.stars = 1;
        tutorial.id = 0;
        tutorial.speed = 1;
        project.difficulties.push_back(std::move(tutorial));
    } else {
        project.difficulties = democontent::MakeDifficulties(times, Seed(track.name));
    }

    fs::path out = output / (project.Trackname() + ".krz");
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    std::string xml = WriteProjectXml(project);
    file.write(xml.data(), static_cast<std::streamsize>(xml.size()));
    if (!file.good()) throw std::runtime_error("cannot write " + out.string());
    return out.string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::cerr << "Usage: korvane-democontent OUTPUT_FOLDER\n";
        return 2;
    }
    try {
        fs::path output = argv[1];
        fs::create_directories(output);
        fs::path work = fs::temp_directory_path() / ("korvane-democontent-" + std::to_string(getpid()));
        fs::create_directories(work);
        int failures = 0;
        platform::json::Json starters = platform::json::Json::object();
        for (const Track& track : kTracks) {
            try {
                std::cout << MakeMap(track, work, output) << std::endl;
                if (track.starter != Starter::None)
                    starters[KindName(track.starter)].push_back(
                        platform::json::Json::array({track.author + "-" + track.name, kMapper}));
            } catch (const std::exception& e) {
                std::cerr << "korvane-democontent: " << track.author << "-" << track.name << ": " << e.what() << "\n";
                ++failures;
            }
        }
        std::ofstream list(output / "starter-maps.json", std::ios::trunc);
        list << platform::json::Dump(starters) << "\n";
        if (!list.good()) {
            std::cerr << "korvane-democontent: cannot write " << (output / "starter-maps.json").string() << "\n";
            ++failures;
        }
        std::error_code ignored;
        fs::remove_all(work, ignored);
        return failures ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "korvane-democontent: " << e.what() << "\n";
        return 1;
    }
}
