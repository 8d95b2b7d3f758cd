#pragma once
// What the stages behind the play field share: the music's spectrum as they read it, the rules of
// the rolling squares and of the light beams, the swing of a light beam, and helpers for the
// glowing materials their elements are drawn with.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace InGame::Game::Stages {

inline constexpr int kSpectrumBins = 64;
// The floor the stages stand on, a little below the lower row of beats.
inline constexpr float kFloorHeight = -1;
using SpectrumSamples = std::array<float, kSpectrumBins>;

// Stands in for the music's read-out (tests, the screen gallery): fills the 64 bins as the music
// source would give them, before a stage halves them.
using SpectrumFeed = std::function<void(SpectrumSamples&)>;

class Stage : public engine::Component {
public:
    SpectrumFeed spectrumFeed;
    // The stage's own draws, so that the scenery never shifts the game's (live beats, hit sounds).
    engine::RandomSource random{0x57A6Eu};

    // The audible music of the playing scene, through its coordinator; null without one.
    static engine::AudioSource* SceneMusic();
    // A stage moves with the music only: before the start, while paused and after the end it holds
    // its last pose, as the beats in the field do.
    static bool Plays(const engine::AudioSource* music) { return music && music->isPlaying(); }

protected:
    // Channel 0 through a triangle window, each bin times `scale`; silence without a source.
    void ReadSpectrum(const engine::AudioSource* music, SpectrumSamples& out, float scale) const;
};

float Sum(const SpectrumSamples& bins, int first = 0, int last = kSpectrumBins - 1);

// One child's step of the rolling squares. The smoothed loudness moves once per child, so with n
// children it moves n steps a frame; the angle eases a hundredth of the way to its target.
inline void RollChild(float& emission, float& angle, float loudness, float smoothing, float spread, float offset = 0) {
    emission += (loudness - emission) / smoothing;
    angle += (emission * spread + offset - angle) / 100.0f;
}

// The light beams' value: a loudness jump above the threshold lights them at jump x gain, then they
// fade by a decrement that grows by 1 % a frame.
void StepLightBeams(float& value, float& decrease, float jump, float threshold, float gain);
// The beams' alpha byte for a value.
std::uint8_t LightBeamAlpha(float value);
// Every beam's swing speed and every ray's visibility ("_Color" alpha on the first child of each
// child of each beam).
void ShowLightBeams(const std::vector<engine::Ref<engine::GameObject>>& beams, float value);

// A light beam's sweep, back and forth about its z axis with a slower nod about x, while the
// music plays.
class BeamSwing : public engine::Component {
public:
    float speed = 0.25f;  // the animation's speed; 1 sweeps once in about six seconds
    float swing = 28;     // degrees either way
    float phase = 0;
    engine::Quaternion rest = engine::Quaternion::identity();

    void Start() override { rest = transform()->localRotation(); }
    void Update() override;
};

// A material that draws `body` lit and adds `emission`.
engine::MaterialPtr Glow(std::string name, engine::Color body, engine::Color emission,
                         engine::BlendMode blend = engine::BlendMode::Opaque);

// A renderer with the mesh and its own materials, on `object`.
engine::MeshRenderer* AddRenderer(engine::GameObject* object, engine::MeshPtr mesh,
                                  std::vector<engine::MaterialPtr> materials);
// Material `index` of a renderer, its own copy (made on first use, so clones never share).
engine::Material* OwnMaterial(engine::MeshRenderer* renderer, std::size_t index = 0);
engine::Material* OwnMaterial(engine::GameObject* object, std::size_t index = 0);
engine::Material* OwnMaterial(engine::Transform* object, std::size_t index = 0);
void SetEmission(engine::Material* material, engine::Color color);
engine::Color EmissionOf(const engine::Material* material);

// Builders the stages share.
// A unit cube placed at `at` and scaled to `size`.
engine::GameObject* AddBox(const std::string& name, engine::Transform* parent, engine::Vector3 at, engine::Vector3 size,
                           engine::MaterialPtr material);
// A dark floor of this width from the player out to 410 units, with glowing lines (`grid`) on it.
void AddFloor(engine::Transform* parent, float width, engine::Color body, engine::MeshPtr grid, engine::Color lines);
// A light beam standing at `foot`, leaning `lean` degrees outwards, swinging from `phase` on: the
// beam object with `rays` rays, each a child whose first child draws the beam's material at `size`.
engine::GameObject* AddLightBeam(engine::Transform* parent, int index, engine::Vector3 foot, float lean, float phase,
                                 int rays, engine::Vector3 size, engine::MaterialPtr material);

}  // namespace InGame::Game::Stages
