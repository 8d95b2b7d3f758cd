/*
 * Ties a ParticleSimulation to a game object: Update feeds it the frame time and the object's
 * matrix, and Batch turns the living particles into draw data. Being in the registry, from
 * OnEnable to OnDisable, is what lets the scene gatherer find it.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Registry.h"

namespace engine {
namespace {

// A different seed for each system, so that copies of one effect do not scatter identically.
std::uint32_t NextSeed() {
    static std::uint32_t seed = 1;
    return seed++;
}

}  // namespace

ParticleSystem::ParticleSystem() : simulation_(NextSeed()) {}

// A copy takes the settings, not the particles of the original.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other), material(other.material), simulation_(NextSeed()) {
    simulation_.settings = other.simulation_.settings;
}

// The registry holds raw pointers, so none may outlive its object; removing an absent one does
// nothing.
ParticleSystem::~ParticleSystem() { Registry<ParticleSystem>::Remove(this); }

void ParticleSystem::Emit(int count) { simulation_.Emit(count, transform()->localToWorldMatrix()); }

void ParticleSystem::Update() { simulation_.Simulate(Time::deltaTime(), transform()->localToWorldMatrix()); }

ParticleBatch ParticleSystem::Batch() const {
    ParticleBatch batch;
    batch.blend = material ? material->blend : BlendMode::Additive;
    const Color tint = material ? material->color() : Color::white();
    const Matrix4x4 toWorld = transform()->localToWorldMatrix();
    for (const Particle& p : simulation_.particles())
        batch.particles.push_back({simulation_.WorldPosition(p, toWorld), p.size, simulation_.ColorOf(p) * tint});
    return batch;
}

void ParticleSystem::OnEnable() {
    Registry<ParticleSystem>::Add(this);
    // Disabling does not stop the simulation, so one still playing carries on mid-cycle here
    // instead of restarting.
    if (simulation_.settings.playOnAwake) simulation_.Play();
}

void ParticleSystem::OnDisable() { Registry<ParticleSystem>::Remove(this); }

}  // namespace engine
