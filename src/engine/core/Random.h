#pragma once
// Seedable pseudo-random numbers for game behaviour (effects, picks among hit sounds). Not for
// secrets: ciphers and salts use the cryptographic source in platform/crypto.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class RandomSource {
public:
    explicit RandomSource(std::uint32_t seed = 0x2545F491u) { Seed(seed); }
    void Seed(std::uint32_t seed);
    std::uint32_t NextUInt();
    // In [0, 1], both ends included.
    float value();
    // In [min, max], both ends included.
    float Range(float min, float max);
    // In [min, max): the upper end excluded (Range(0, 10) gives 0 to 9); min when max <= min.
    int Range(int min, int max);
    Vector2 insideUnitCircle();
    Vector3 insideUnitSphere();
    Vector3 onUnitSphere();

private:
    std::uint32_t s_[4];
};

// The process-wide source.
class Random {
public:
    static void InitState(std::uint32_t seed) { source().Seed(seed); }
    static float value() { return source().value(); }
    static float Range(float min, float max) { return source().Range(min, max); }
    static int Range(int min, int max) { return source().Range(min, max); }
    static Vector2 insideUnitCircle() { return source().insideUnitCircle(); }
    static Vector3 insideUnitSphere() { return source().insideUnitSphere(); }
    static Vector3 onUnitSphere() { return source().onUnitSphere(); }
    static RandomSource& source();
    static void ResetForTests() { source().Seed(0x2545F491u); }
};

}  // namespace engine
