#pragma once
// The two touch sabers: a finger that first touches the left half drives the left saber, one that
// first touches the right half the right saber. Touches become ray casts into the scene, and each
// finger's swipe goes to the nearest beat its saber may cut.
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "maps/ShopDatabase.h"

class GameManager;
namespace InGame::Game::Spawn {
class BeatManager;
}

namespace InGame::Game::Sabers {

class SaberModelController : public engine::Component {
public:
    engine::Ref<engine::Transform> trailTop, trailBottom;
    std::vector<engine::Ref<engine::MeshRenderer>> colorChangableMeshes;
    void SetColor(engine::Color color);
};

class SaberController : public engine::Component {
public:
    engine::Ref<engine::TrailRenderer> trail;
    const SODB* sodb = nullptr;
    engine::Ref<engine::Transform> handPoint;
    float camOffset = 5;
    float camScale = 6;
    engine::Ref<engine::GameObject> model;
    engine::Ref<SaberModelController> modelController;
    engine::Ref<engine::Camera> cam;
    bool hideSabers = false;

    void Init(engine::Color color, int skinId, int swooshEffectId, float lifetime);
    void SetSword(engine::Vector2 screenPosition);
    void ShowModel(const SaberSO& saber, engine::Color color);
    void SetEnabled(bool enabled);
};

class SabersManager : public engine::Component {
public:
    static inline engine::Ref<SabersManager> instance;

    engine::Ref<SaberController> rightSaber, leftSaber;
    engine::Ref<engine::Camera> cam;
    std::map<int, engine::Vector3> inputTouchesStartPoses, inputTouchesPrevPoses;

    void RaycastSaber(engine::Vector3 screenPos, engine::Vector3 prevScreenPos, int saberSide);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

// The shop entry for an id from the prefs; an unknown id falls back to the first entry with a
// warning, and an empty list gives null.
const SaberSO* SaberById(const SODB& db, int id);
const TailSO* TailById(const SODB& db, int id);

}  // namespace InGame::Game::Sabers
