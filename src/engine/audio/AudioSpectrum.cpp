/*
 * Turns a block of samples into bin magnitudes by windowing it, running a real FFT and scaling the
 * result. Compute takes the plan and the window from a per-thread cache, builds whichever is
 * missing and works in two scratch buffers kept there. Threads share none of this, so no lock is
 * needed; the cache grows with each new size and is freed when its thread ends.
 */
#include "engine/audio/AudioSpectrum.h"

#include <kiss_fftr.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace engine {
namespace {

struct PlanDeleter {
    void operator()(kiss_fftr_cfg cfg) const { kiss_fftr_free(cfg); }
};
using Plan = std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, PlanDeleter>;

// Plans and windows are made once per size and thread: the game reads spectra on the main thread
// only, the benchmark on its own.
struct Cache {
    std::map<std::size_t, Plan> plans;
    std::map<std::pair<FFTWindow, std::size_t>, std::vector<float>> windows;
    std::vector<float> windowed;
    std::vector<kiss_fft_cpx> bins;
};

Cache& ThreadCache() {
    thread_local Cache cache;
    return cache;
}

std::vector<float> MakeWindow(FFTWindow window, std::size_t length) {
    std::vector<float> w(length, 1.0f);
    // Dividing by length - 1 makes the cosine windows symmetric, with the same value at both ends.
    const double m = static_cast<double>(length - 1);
    const double pi2 = 2.0 * std::numbers::pi;
    for (std::size_t i = 0; i < length; ++i) {
        const double n = static_cast<double>(i);
        const double c1 = std::cos(pi2 * n / m), c2 = std::cos(2.0 * pi2 * n / m), c3 = std::cos(3.0 * pi2 * n / m);
        double v = 1.0;
        switch (window) {
            case FFTWindow::Rectangular:
                v = 1.0;
                break;
            case FFTWindow::Triangle:
                // Dividing by length rather than m keeps the ends above zero: 4 points give 0.25,
                // 0.75, 0.75, 0.25.
                v = 1.0 - std::abs((2.0 * n - m) / static_cast<double>(length));
                break;
            case FFTWindow::Hamming:
                v = 0.54 - 0.46 * c1;
                break;
            case FFTWindow::Hanning:
                v = 0.5 - 0.5 * c1;
                break;
            case FFTWindow::Blackman:
                v = 0.42 - 0.5 * c1 + 0.08 * c2;
                break;
            case FFTWindow::BlackmanHarris:
                v = 0.35875 - 0.48829 * c1 + 0.14128 * c2 - 0.01168 * c3;
                break;
        }
        w[i] = static_cast<float>(v);
    }
    return w;
}

}  // namespace

bool Spectrum::IsValidBinCount(std::size_t bins) {
    // A power of two shares no bit with the number below it: 128 & 127 is 0, but 96 & 95 is 64.
    // Zero would pass that test and is caught by the lower bound.
    return bins >= kMinBins && bins <= kMaxBins && (bins & (bins - 1)) == 0;
}

// The reference stays valid while the thread lives, because a map does not move its entries when
// others are added.
const std::vector<float>& Spectrum::Window(FFTWindow window, std::size_t length) {
    auto& windows = ThreadCache().windows;
    auto key = std::make_pair(window, length);
    auto it = windows.find(key);
    if (it == windows.end()) it = windows.emplace(key, MakeWindow(window, length)).first;
    return it->second;
}

double Spectrum::CoherentGain(FFTWindow window, std::size_t length) {
    const auto& w = Window(window, length);
    double sum = 0.0;
    for (float v : w) sum += v;
    return sum / static_cast<double>(length);
}

void Spectrum::Compute(const float* samples, std::size_t bins, FFTWindow window, float* out) {
    if (!IsValidBinCount(bins))
        throw std::invalid_argument("spectrum bin count must be a power of two from 64 to 8192, got " +
                                    std::to_string(bins));
    const std::size_t size = 2 * bins;
    Cache& cache = ThreadCache();
    auto plan = cache.plans.find(size);
    if (plan == cache.plans.end())
        plan = cache.plans.emplace(size, Plan(kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr))).first;
    const auto& w = Window(window, size);
    cache.windowed.resize(size);
    // A real FFT of 2N samples yields N + 1 bins, so 64 bins need room for 65; the last one, at
    // half the sample rate, is not copied out.
    cache.bins.resize(bins + 1);
    for (std::size_t i = 0; i < size; ++i) cache.windowed[i] = samples[i] * w[i];
    kiss_fftr(plan->second.get(), cache.windowed.data(), cache.bins.data());
    const float scale = 1.0f / static_cast<float>(size);
    for (std::size_t k = 0; k < bins; ++k) out[k] = std::hypot(cache.bins[k].r, cache.bins[k].i) * scale;
}

}  // namespace engine
