#pragma once
// Magnitude spectrum of a block of samples, as the audio sources read it out.
//
// Scale (the game's thresholds are tuned to it, so it must not change): for N bins the input is the
// last 2N samples x[n] of one channel. Each is multiplied by the window w[n], a real FFT of size 2N
// is taken, and bin k (0 <= k < N) holds |X[k]| / (2N). A full-scale sine centred on bin k therefore
// reads 0.5 x the window's coherent gain (the mean of w): 0.5 for the rectangular window, about 0.25
// for triangle and Hanning, 0.27 for Hamming, 0.21 for Blackman and 0.18 for Blackman-Harris.
// Bin k is centred on k x sampleRate / (2N) Hz, the output rate of the mixer.
#include <cstddef>
#include <vector>

namespace engine {

enum class FFTWindow { Rectangular, Triangle, Hamming, Hanning, Blackman, BlackmanHarris };

class Spectrum {
public:
    static constexpr std::size_t kMinBins = 64;
    static constexpr std::size_t kMaxBins = 8192;

    static bool IsValidBinCount(std::size_t bins);

    // The window's coefficients for `length` points (w[n], n = 0 .. length-1).
    static const std::vector<float>& Window(FFTWindow window, std::size_t length);
    // Mean of the window: what a full-scale sine centred on a bin reads, times 2.
    static double CoherentGain(FFTWindow window, std::size_t length);

    // `samples` holds 2 x bins values, oldest first; writes `bins` magnitudes to `out`.
    // Throws std::invalid_argument for a bin count that is not a power of two in [64, 8192].
    static void Compute(const float* samples, std::size_t bins, FFTWindow window, float* out);
};

}  // namespace engine
