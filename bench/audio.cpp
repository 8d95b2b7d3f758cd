// Audio costs: the mixer with a song, ten hit sounds and two spectrum reads per frame, and the
// decoding of a three-minute song; and the SDL device's buffer and the music time read through it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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
// Not a timing: reports the output latency of the device as the game opens it (one buffer), how
// regularly its callbacks come, and how the music time reads between them: a song's time read
// every millisecond for a second should move in steps of about a millisecond (not a buffer),
// never back, and stay within a millisecond of a straight line.
void BM_SdlDeviceBuffer(benchmark::State& state) {
    engine::sdl::SdlAudioDevice device;
    const bool open = device.Open({}, engine::AudioMixer::Main());
    double largestStep = 0, backSteps = 0, offLine = 0, meanInterval = 0, intervalSpread = 0;
    for (auto _ : state) {
        if (!open) continue;
        engine::AudioPlayback music;
        music.setClip(engine::AudioClip::Create("silence", 48000 * 3, 1, 48000));
        music.Play();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<double> at, time;
        std::vector<double> callbacks;
        std::uint64_t frames = engine::AudioMixer::Main().mixedFrames();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1000; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
            double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            at.push_back(now);
            time.push_back(music.time());
            std::uint64_t mixed = engine::AudioMixer::Main().mixedFrames();
            if (mixed != frames) callbacks.push_back(now);
            frames = mixed;
        }
        // A least-squares line through the reads.
        const double n = static_cast<double>(at.size());
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < at.size(); ++i) {
            sx += at[i];
            sy += time[i];
            sxx += at[i] * at[i];
            sxy += at[i] * time[i];
        }
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), base = (sy - slope * sx) / n;
        for (std::size_t i = 0; i < at.size(); ++i) {
            offLine = std::max(offLine, std::fabs(time[i] - (base + slope * at[i])));
            if (i > 0) {
                largestStep = std::max(largestStep, time[i] - time[i - 1]);
                if (time[i] < time[i - 1]) ++backSteps;
            }
        }
        for (std::size_t i = 1; i < callbacks.size(); ++i) meanInterval += callbacks[i] - callbacks[i - 1];
        if (callbacks.size() > 1) meanInterval /= static_cast<double>(callbacks.size() - 1);
        for (std::size_t i = 1; i < callbacks.size(); ++i)
            intervalSpread = std::max(intervalSpread, std::fabs(callbacks[i] - callbacks[i - 1] - meanInterval));
    }
    state.counters["buffer_ms"] = open ? device.bufferMilliseconds() : -1.0;
    state.counters["buffer_frames"] = device.bufferFrames();
    state.counters["rate"] = device.sampleRate();
    state.counters["callback_interval_ms"] = meanInterval * 1000;
    state.counters["callback_spread_ms"] = intervalSpread * 1000;
    state.counters["time_largest_step_ms"] = largestStep * 1000;
    state.counters["time_back_steps"] = backSteps;
    state.counters["time_off_line_ms"] = offLine * 1000;
    state.SetLabel(open ? device.driverName() : "no device");
}
BENCHMARK(BM_SdlDeviceBuffer)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
