#pragma once
// A particle effect's state and motion: bursts and a steady rate, lifetime, speed, size, colour
// that fades with age, gravity. The component around it feeds the frame time and the emitter's
// placement; this part knows nothing about objects, so it runs the same headless.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct ParticleBurst {
    float time = 0.0f;  // seconds into the cycle
    int count = 10;
};

struct ParticleSettings {
    float duration = 1.0f;  // one emission cycle
    bool looping = false;
    bool playOnAwake = true;
    float startLifetime = 0.6f;
    float startSpeed = 4.0f;
    float startSize = 0.1f;
    Color startColor = Color::white();
    Color endColor = Color(1, 1, 1, 0);  // colour at the end of a particle's life
    float gravityModifier = 0.0f;        // times 9.81 downwards
    float rateOverTime = 0.0f;           // particles per second
    std::vector<ParticleBurst> bursts;
    float shapeRadius = 0.1f;    // particles start in a sphere of this radius
    float spreadAngle = 180.0f;  // degrees around the emitter's forward (180: every way)
    int maxParticles = 1000;
    bool worldSpace = true;  // false: particles move with the emitter
};

struct Particle {
    Vector3 position;  // world space, or the emitter's space when not worldSpace
    Vector3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 0.1f;
};

class ParticleSimulation {
public:
    ParticleSettings settings;

    explicit ParticleSimulation(std::uint32_t seed = 1) : random_(seed) {}

    // Starts (or restarts after Stop) a cycle from its beginning.
    void Play();
    // Stops emitting; living particles finish their lives.
    void Stop();
    // Stops and removes every particle.
    void Clear();
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_; }
    // Playing, or particles still alive.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }

    // Emits `count` particles now at the emitter.
    void Emit(int count, const Matrix4x4& emitterToWorld);
    // Advances by `dt` seconds with the emitter placed at `emitterToWorld`.
    void Simulate(float dt, const Matrix4x4& emitterToWorld);

    const std::vector<Particle>& particles() const { return particles_; }
    Color ColorOf(const Particle& p) const;
    Vector3 WorldPosition(const Particle& p, const Matrix4x4& emitterToWorld) const;

private:
    void EmitOne(const Matrix4x4& emitterToWorld);
    float Uniform(float lo, float hi);

    std::vector<Particle> particles_;
    std::mt19937 random_;
    bool playing_ = false;
    float time_ = 0.0f;
    float rateCarry_ = 0.0f;
    std::size_t nextBurst_ = 0;
};

}  // namespace engine
