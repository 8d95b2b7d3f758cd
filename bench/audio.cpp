// Audio costs: the mixer with a song, ten hit sounds and two spectrum reads per frame, and the
// decoding of a three-minute song.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioPlayback.h"
#include "engine/audio/SoundPool.h"
#include "engine/core/Application.h"

#ifdef KORVANE_BENCH_SDL
#include "engine/backend/sdl/SdlAudioDevice.h"
#endif

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// A three-minute stereo song-like file (chords over a noise bed) in mp3 (lame) and ogg, made once.
const std::string& SongFolder() {
    static const std::string folder = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "korvane-bench-audio").string();
        std::filesystem::create_directories(dir);
        const std::string wav = dir + "/song.wav";
        if (!std::filesystem::exists(dir + "/song.mp3") || !std::filesystem::exists(dir + "/song.ogg")) {
            std::string make = "sox -q -n -r 44100 -c 2 -b 16 '" + wav +
                               "' synth 180 sine 220 sine 277 sine 330 pinknoise remix 1,2v0.3 3,4v0.3 vol 0.3 && "
                               "lame --quiet -b 192 '" +
                               wav + "' '" + dir + "/song.mp3' && sox -q '" + wav + "' '" + dir +
                               "/song.ogg' && rm -f '" + wav + "'";
            if (std::system(make.c_str()) != 0)
                std::fprintf(stderr, "could not make the benchmark song (needs sox and lame)\n");
        }
        return dir;
    }();
    return folder;
}

void BM_MixerFrame(benchmark::State& state) {
    engine::AudioMixer& mixer = engine::AudioMixer::Main();
    mixer.Configure(48000, 2);
    auto song = engine::AudioClip::LoadFromFile(SongFolder() + "/song.ogg");
    engine::AudioPlayback music;
    music.setClip(song);
    music.setLoop(true);
    music.Play();
    engine::SoundPool pool(20);
    std::vector<int> hits;
    for (int i = 1; i <= 10; ++i)
        hits.push_back(
            pool.Load(engine::Application::assetsPath() + "/ShortHits/HitShort" + std::to_string(i) + ".ogg"));
    const std::size_t frames = static_cast<std::size_t>(48000 * kFrameSeconds);
    std::vector<float> out(frames * 2);
    std::vector<float> spectrum64(64), spectrum1024(1024);
    double busy = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Keep ten hit sounds sounding at once, as in a dense passage.
        for (std::size_t i = static_cast<std::size_t>(pool.activeStreams()); i < hits.size(); ++i)
            pool.Play(hits[i], 0.5f);
        mixer.Mix(out.data(), frames);
        music.GetSpectrumData(spectrum64, 0, engine::FFTWindow::Triangle);
        music.GetSpectrumData(spectrum1024, 0, engine::FFTWindow::Blackman);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(spectrum1024.data());
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Share of one core: the time one 60 fps frame of sound takes, over the frame's length.
    state.counters["core_share_percent"] = 100.0 * busy / (static_cast<double>(state.iterations()) * kFrameSeconds);
}
BENCHMARK(BM_MixerFrame)->Unit(benchmark::kMicrosecond);

void BM_DecodeSong(benchmark::State& state, const char* file) {
    const std::string path = SongFolder() + "/" + file;
    double length = 0.0;
    double busy = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto clip = engine::AudioClip::LoadFromFile(path);
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        length = clip->length();
        benchmark::DoNotOptimize(clip.get());
    }
    const double seconds = busy / static_cast<double>(state.iterations());
    state.counters["song_seconds"] = length;
    state.counters["decode_seconds"] = seconds;
    // Decode time over the song's length.
    state.counters["ratio_to_length"] = length > 0.0 ? seconds / length : 0.0;
}
BENCHMARK_CAPTURE(BM_DecodeSong, mp3, "song.mp3")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DecodeSong, ogg, "song.ogg")->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef KORVANE_BENCH_SDL
// Not a timing: reports the output latency of the device as the game opens it.
void BM_SdlDeviceBuffer(benchmark::State& state) {
    engine::sdl::SdlAudioDevice device;
    const bool open = device.Open({}, engine::AudioMixer::Main());
    for (auto _ : state) {}
    state.counters["buffer_ms"] = open ? device.bufferMilliseconds() : -1.0;
    state.counters["buffer_frames"] = device.bufferFrames();
    state.counters["rate"] = device.sampleRate();
    state.SetLabel(open ? device.driverName() : "no device");
}
BENCHMARK(BM_SdlDeviceBuffer)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
