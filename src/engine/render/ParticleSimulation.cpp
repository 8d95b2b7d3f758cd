/*
 * Moves and ages particles and spawns new ones from a cycle clock. Simulate first advances and
 * culls the living ones, then, while playing, moves the clock, fires due bursts and adds the
 * steady rate, so a new particle first moves in the next call. Bursts, rate and manual Emit calls
 * all end in EmitOne, which drops whatever exceeds maxParticles.
 */
#include "engine/render/ParticleSimulation.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ParticleSimulation::Play() {
    // Rewinds only from a stopped state; calling this while playing leaves the running cycle
    // alone.
    if (!playing_) {
        time_ = 0.0f;
        rateCarry_ = 0.0f;
        nextBurst_ = 0;
    }
    playing_ = true;
}

void ParticleSimulation::Stop() { playing_ = false; }

void ParticleSimulation::Clear() {
    playing_ = false;
    particles_.clear();
}

float ParticleSimulation::Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }

void ParticleSimulation::EmitOne(const Matrix4x4& emitterToWorld) {
    if (static_cast<int>(particles_.size()) >= settings.maxParticles) return;
    // A direction within the spread cone around forward, and a start point inside the sphere.
    const float cosMax = std::cos(Mathf::Clamp(settings.spreadAngle, 0.0f, 180.0f) * Mathf::Deg2Rad);
    // An even draw of the cosine, not of the angle, spreads directions evenly over the cone's
    // solid angle.
    const float cosTheta = Uniform(cosMax, 1.0f);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = Uniform(0.0f, 2.0f * Mathf::PI);
    const Vector3 local(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    // Volume grows with the cube of the radius, so the cube root fills the sphere evenly: a draw
    // of 0.125 lands at half the radius.
    const Vector3 start = local * (settings.shapeRadius * std::cbrt(Uniform(0.0f, 1.0f)));
    Particle p;
    if (settings.worldSpace) {
        p.position = emitterToWorld.MultiplyPoint3x4(start);
        // Normalized after the transform, so the emitter's scale does not change the speed.
        p.velocity = emitterToWorld.MultiplyVector(local).normalized() * settings.startSpeed;
    } else {
        p.position = start;
        p.velocity = local * settings.startSpeed;
    }
    // The floor keeps ColorOf from dividing by zero.
    p.lifetime = std::max(settings.startLifetime, 1e-3f);
    p.size = settings.startSize;
    particles_.push_back(p);
}

void ParticleSimulation::Emit(int count, const Matrix4x4& emitterToWorld) {
    for (int i = 0; i < count; ++i) EmitOne(emitterToWorld);
}

void ParticleSimulation::Simulate(float dt, const Matrix4x4& emitterToWorld) {
    if (dt <= 0.0f) return;
    const Vector3 gravity = Vector3(0.0f, -9.81f, 0.0f) * settings.gravityModifier;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing_) return;
    const float before = time_;
    time_ += dt;
    // Sorts a copy: nextBurst_ indexes this time order from call to call, while the settings keep
    // their own order.
    auto bursts = settings.bursts;
    std::sort(bursts.begin(), bursts.end(),
              [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    // Bursts of this cycle whose time has come; a looping effect starts a new cycle at duration.
    for (;;) {
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= time_) {
            Emit(bursts[nextBurst_].count, emitterToWorld);
            ++nextBurst_;
        }
        if (time_ < settings.duration) break;
        if (!settings.looping) {
            playing_ = false;
            break;
        }
        // Keeps the overshoot: with duration 1, a clock at 1.05 goes on at 0.05.
        time_ -= settings.duration;
        nextBurst_ = 0;
        // A zero duration would never bring the clock below it, and the loop would not end.
        if (settings.duration <= 0.0f) break;
    }
    if (settings.rateOverTime > 0.0f) {
        // When the cycle ended in this step, only the part before its end emits.
        const float span = playing_ ? dt : std::max(settings.duration - before, 0.0f);
        rateCarry_ += settings.rateOverTime * span;
        // Whole particles leave, the fraction waits: 10 per second at 0.016 s adds 0.16 a step, so
        // the seventh step reaches 1.12, emits one and keeps 0.12.
        const int n = static_cast<int>(rateCarry_);
        rateCarry_ -= static_cast<float>(n);
        Emit(n, emitterToWorld);
    }
}

Color ParticleSimulation::ColorOf(const Particle& p) const {
    return Color::Lerp(settings.startColor, settings.endColor, p.age / p.lifetime);
}

Vector3 ParticleSimulation::WorldPosition(const Particle& p, const Matrix4x4& emitterToWorld) const {
    return settings.worldSpace ? p.position : emitterToWorld.MultiplyPoint3x4(p.position);
}

}  // namespace engine
