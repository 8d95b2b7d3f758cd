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
    float ArrivalTime() const override { return arrivalTime; }
    void SetArrivalTime(float clockTime) override {
        arrivalTime = clockTime;
        Follow();
    }

    BeatCubeClass* cls = nullptr;
    engine::Ref<GameManager> gm;
    engine::Ref<Spawn::BeatManager> bm;
    float speedMultiplier = 1;
    float arrivalTime = 0;

protected:
    // Puts the beat where the beat clock says it is now.
    virtual void Follow() = 0;
    // Depth units the beat clock carried this beat this frame (nothing when it went back).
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

protected:
    void Follow() override;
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
    // How far the held end has been carried towards the far end (the first cap's local depth).
    float heldDepth = 0;

    void Setup(GameManager* gm, BeatCubeClass* cls, float cubesSpeed, Spawn::BeatManager* bm) override;
    void OnPoint(engine::Vector2 direction, bool destroy) override;
    void Destroy() override { OnLineSliced(); }
    void OnLineSliced();
    void Update() override;

protected:
    void Follow() override;

private:
    void Shape();
    // Two fingers on the line in one frame hold it once.
    int lastHeldFrame_ = -1;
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

protected:
    void Follow() override;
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
