#pragma once
// A particle effect on a game object: bursts and a rate, play, stop, is-playing, the live count.
// With playOnAwake it starts whenever it is enabled (a cut effect switched on plays).
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSimulation.h"
#include "engine/render/SceneFrame.h"

namespace engine {

class ParticleSystem : public Component {
public:
    ParticleSystem();
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

    ParticleSettings& settings() { return simulation_.settings; }
    const ParticleSettings& settings() const { return simulation_.settings; }
    // Tints the particles with its "_Color"; its blend mode is theirs (additive without one).
    MaterialPtr material;

    void Play() { simulation_.Play(); }
    void Stop() { simulation_.Stop(); }
    void Clear() { simulation_.Clear(); }
    void Emit(int count);
    bool isPlaying() const { return simulation_.isPlaying(); }
    bool isEmitting() const { return simulation_.isEmitting(); }
    bool IsAlive() const { return simulation_.isAlive(); }
    int particleCount() const { return simulation_.particleCount(); }
    const ParticleSimulation& simulation() const { return simulation_; }

    ParticleBatch Batch() const;

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    ParticleSimulation simulation_;
};

}  // namespace engine
