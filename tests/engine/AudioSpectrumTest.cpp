/*
 * Checks the spectrum in two ways: through a playing source fed by a decoded file, and by calling
 * Spectrum::Compute on a generated sine. A spectrum of N bins is taken from 2N samples, so a
 * frequency f lands at bin f x 2N / rate. Peaks are compared with half the amplitude times the
 * window's coherent gain.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioPlayback.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/audio/AudioSpectrum.h"

using engine::FFTWindow;
using engine::Spectrum;

namespace {

// The order matters: the table of expected gains further down is matched to it by index.
const FFTWindow kWindows[] = {FFTWindow::Rectangular, FFTWindow::Triangle, FFTWindow::Hamming,
                              FFTWindow::Hanning,     FFTWindow::Blackman, FFTWindow::BlackmanHarris};

// On a tie the lowest bin wins, so an all-zero spectrum gives 0.
std::size_t PeakBin(const std::vector<float>& bins) {
    return static_cast<std::size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin());
}

// The 440 Hz fixture (half scale), played at 44.1 kHz, read through the source like the game does.
TEST(SpectrumTest, The440HzFixturePeaksInItsBinWithEveryWindowAtTheDocumentedScale) {
    engine::HeadlessAudioDevice device(44100, 2);
    engine::AudioPlayback source;
    source.setClip(engine::AudioClip::LoadFromFile(testing_support::FixturePath("audio/tone440.ogg")));
    source.Play();
    // One second is 44100 samples, enough for the 16384 that the largest bin count reads.
    device.Advance(1.0);
    for (std::size_t bins : {64u, 1024u, 8192u}) {
        // 440 Hz lies at 440 x 2N / 44100 bins: 1.28 for 64 bins, 20.43 for 1024, 163.4 for 8192.
        const double exact = 440.0 * 2.0 * static_cast<double>(bins) / 44100.0;
        const std::size_t expected = static_cast<std::size_t>(std::lround(exact));
        for (FFTWindow window : kWindows) {
            std::vector<float> out(bins);
            source.GetSpectrumData(out, 0, window);
            SCOPED_TRACE(testing::Message() << bins << " bins, window " << static_cast<int>(window));
            EXPECT_EQ(PeakBin(out), expected);
            // Off the bin centre the reading falls below 0.5 x amplitude x coherent gain, never above.
            const double top = 0.5 * 0.5 * Spectrum::CoherentGain(window, 2 * bins);
            EXPECT_LE(out[expected], top * 1.02);
            // The rectangular window loses most between bins, down to about 0.64 of its peak at
            // half a bin off, so 0.55 leaves room for every window here.
            EXPECT_GE(out[expected], top * 0.55);
        }
    }
}

// A full-scale sine centred on a bin reads 0.5 x the window's coherent gain there.
TEST(SpectrumTest, ASineOnABinCentreReadsHalfTheCoherentGain) {
    const std::size_t bins = 1024;
    const std::size_t size = 2 * bins;
    // A whole number of cycles in the 2048 samples puts the sine exactly on bin 37, with no loss
    // from lying between bins.
    const std::size_t k = 37;
    std::vector<float> samples(size);
    for (std::size_t n = 0; n < size; ++n)
        samples[n] = static_cast<float>(
            std::sin(2.0 * std::numbers::pi * static_cast<double>(k * n) / static_cast<double>(size)));
    const double gains[] = {1.0, 0.5, 0.54, 0.5, 0.42, 0.35875};
    for (std::size_t w = 0; w < std::size(kWindows); ++w) {
        std::vector<float> out(bins);
        Spectrum::Compute(samples.data(), bins, kWindows[w], out.data());
        EXPECT_EQ(PeakBin(out), k);
        EXPECT_NEAR(out[k], 0.5 * Spectrum::CoherentGain(kWindows[w], size), 2e-4) << w;
        // The gains are the windows' averages for long sizes; a window of 2048 samples may differ
        // slightly, hence the wider tolerance.
        EXPECT_NEAR(Spectrum::CoherentGain(kWindows[w], size), gains[w], 2e-3) << w;
    }
}

TEST(SpectrumTest, BinCountsMustBePowersOfTwoInRange) {
    engine::AudioPlayback source;
    // These are zero, a power of two that is too small, a number that is no power of two, and a
    // power of two that is too large. 64 and 8192 are accepted above.
    for (std::size_t bins : {0u, 32u, 100u, 16384u}) {
        std::vector<float> out(bins);
        EXPECT_THROW(source.GetSpectrumData(out, 0, FFTWindow::Triangle), std::invalid_argument) << bins;
    }
    // Filled with ones, to show that a source that never played writes zeros and does not leave
    // the buffer as it was.
    std::vector<float> out(64, 1.0f);
    source.GetSpectrumData(out, 0, FFTWindow::Triangle);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    EXPECT_THROW(source.GetSpectrumData(out, 5, FFTWindow::Triangle), std::invalid_argument);
}

}  // namespace
