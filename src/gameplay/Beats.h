#pragma once
// The beat objects in flight: cubes (plain and arrows), hold lines and bombs. Each places itself
// in its lane, flies towards the player, judges the swipes the sabers hand it and reports cuts and
// passes to the coordinator.
#include "engine/core/Component.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "gameplay/IBeat.h"

namespace InGame::Game::Beats::Blocks {

// The angle of a swipe counted from straight up, anticlockwise on screen, in [0, 360).
float SwipeAngle(engine::Vector2 direction);
// Whether a swipe at angle `h` cuts an arrow of `subType`: within 45 degrees, inclusive.
bool ArrowAccepts(BeatCubeClass::SubType subType, float h);

class BeatBase : public engine::Component, public IBeat {
public:
    engine::Transform* Placement() const override { return destroyed() ? nullptr : transform(); }
    BeatCubeClass* GetClass() const override { return cls; }
    float SpeedMultiplier() const override { return speedMultiplier; }
    void SetSpeedMultiplier(float value) override { speedMultiplier = value; }
    bool IsGone() const override { return destroyed(); }

    BeatCubeClass* cls = nullptr;
    engine::Ref<GameManager> gm;
    engine::Ref<Spawn::BeatManager> bm;
    float speedMultiplier = 1;

protected:
    // Depth units this frame: the field's speed times the beat's own.
    float FrameStep() const;
    engine::Vector3 SpawnPosition(int road) const;
    static void Detach(engine::ParticleSystem* effect, float angle, bool turn);
};

class BeatCube : public BeatBase {
public:
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::MeshFilter> filter;
    engine::Ref<engine::ParticleSystem> cubeParticleSystem;
    engine::Ref<engine::ParticleSystem> cubeDissovleParticleSystem;
    engine::Ref<engine::Transform> markersPivot;
    engine::Ref<engine::MeshRenderer> arrowMarker;
    engine::Ref<engine::MeshRenderer> pointMarker;
    engine::MeshPtr pointMesh;
    float materialThreshold = 0.5f;
    float thresholdChange = -1;
    bool isDead = false;

    void Setup(GameManager* gm, BeatCubeClass* cls, float cubesSpeed, Spawn::BeatManager* bm) override;
    void OnPoint(engine::Vector2 direction, bool destroy) override;
    void Destroy() override;
    void Slice(float angle, bool dissolve);
    void Update() override;
};

class BeatLine : public BeatBase {
public:
    engine::Ref<engine::Transform> firstCap, secondCap, cylinder, firstAnimCap, secondAnimCap;
    engine::Ref<engine::CapsuleCollider> lineCollider;
    engine::Ref<engine::ParticleSystem> psystem;
    float lineEndPosition = 0;
    float lineTime = 0;
    float secondCapRoadPos = 0;
    engine::Vector3 firstCapRotation, secondCapRotation;
    float totalDist = 0;
    bool completed = false;

    void Setup(GameManager* gm, BeatCubeClass* cls, float cubesSpeed, Spawn::BeatManager* bm) override;
    void OnPoint(engine::Vector2 direction, bool destroy) override;
    void Destroy() override { OnLineSliced(); }
    void OnLineSliced();
    void Update() override;

private:
    void Shape();
};

class BeatBomb : public BeatBase {
public:
    engine::Ref<engine::ParticleSystem> bombParticleSystem;
    bool isDead = false;

    void Setup(GameManager* gm, BeatCubeClass* cls, float cubesSpeed, Spawn::BeatManager* bm) override;
    void OnPoint(engine::Vector2 direction, bool destroy) override;
    void Destroy() override;
    void Slice(float angle);
    void Update() override;
};

class BeatLineSphereAnim : public engine::Component {
public:
    engine::Ref<engine::MeshRenderer> sphere;
    engine::Vector3 rotation, targetRotation;
    float threshold = 0, targetThreshold = 0;
    void Start() override;
    void Update() override;

private:
    void Draw();
};

}  // namespace InGame::Game::Beats::Blocks
