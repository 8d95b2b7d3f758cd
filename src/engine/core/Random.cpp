/*
 * Produces repeatable pseudo-random numbers from four 32-bit words of state. Every draw goes
 * through NextUInt, which advances that state, so results depend on the seed and on the order of
 * calls. The shared source is seeded from the clock on first use.
 */
#include "engine/core/Random.h"

#include "engine/core/StaticServices.h"

#include <chrono>

namespace engine {

void RandomSource::Seed(std::uint32_t seed) {
    // Spread the seed over the state the way a linear congruential step does, so nearby seeds
    // give unrelated sequences and no state word is zero.
    std::uint32_t x = seed;
    for (auto& word : s_) {
        x = 1812433253u * (x ^ (x >> 30)) + 1u;
        word = x;
    }
}

std::uint32_t RandomSource::NextUInt() {
    // xorshift128
    std::uint32_t t = s_[0] ^ (s_[0] << 11);
    s_[0] = s_[1];
    s_[1] = s_[2];
    s_[2] = s_[3];
    s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
    return s_[3];
}

// Keeps the low 23 bits, which a float holds exactly, so the largest draw gives exactly 1.
float RandomSource::value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }

float RandomSource::Range(float min, float max) { return min + (max - min) * value(); }

int RandomSource::Range(int min, int max) {
    if (max <= min) return min;
    // Subtracted in 64 bits because the difference can exceed int: from -2000000000 to 2000000000
    // it is 4000000000, which still fits the unsigned span.
    std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(NextUInt() % span));
}

Vector2 RandomSource::insideUnitCircle() {
    for (;;) {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomSource::insideUnitSphere() {
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 RandomSource::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        // Points very near the centre are drawn again, since their length is too small to divide
        // by reliably.
        if (p.sqrMagnitude() > 1e-6f) return p.normalized();
    }
}

RandomSource& Random::source() {
    static RandomSource shared(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return shared;
}

namespace {
const StaticServices::Registration registration("random", StaticServices::Stage::Engine, &Random::ResetForTests);
}  // namespace

}  // namespace engine
