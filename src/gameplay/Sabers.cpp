/*
 * Turns touches into saber movement and cuts. SabersManager::Awake dresses both sabers from the
 * settings and prefs; from then on Update gives each saber at most one finger, moves it with
 * SetSword and passes the finger's swipe to RaycastSaber, which notifies at most one beat per
 * call. The place where a finger first touched picks its saber for as long as it moves, and its
 * previous position gives the swipe. Models are switched on or off only after all touches are
 * handled, because SetSword reads the state left by the last frame.
 */
#include "gameplay/Sabers.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/SaberModel.h"
#include "gameplay/BeatManager.h"
#include "gameplay/Beats.h"
#include "gameplay/GameManager.h"
#include "maps/AdvancedSaveManager.h"
#include "maps/SSytem.h"
#include "maps/SettingsManager.h"

namespace InGame::Game::Sabers {

using namespace engine;
using Beats::IBeat;

namespace {

// The result points into the list itself, so it holds only as long as the database leaves that
// list unchanged.
template <class T>
const T* ById(const std::vector<T>& list, int id, const char* what) {
    if (list.empty()) {
        Log::Warning("game", std::string("The shop database has no ") + what);
        return nullptr;
    }
    for (const T& item : list)
        if (item.id == id) return &item;
    Log::Warning("game", std::string("Unknown ") + what + " id " + std::to_string(id) + "; the first one is used");
    return &list.front();
}

// Matching is case-sensitive and goes in order: a name with both "frost" and "ember" gives
// Crystal, an unknown or empty one Classic.
SaberStyle StyleOf(const std::string& model) {
    if (model.find("crystal") != std::string::npos || model.find("frost") != std::string::npos ||
        model.find("aurora") != std::string::npos)
        return SaberStyle::Crystal;
    if (model.find("ember") != std::string::npos || model.find("void") != std::string::npos) return SaberStyle::Katana;
    return SaberStyle::Classic;
}

Color Times(Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, c.a * f); }

// The collider may sit on a direct child of the bomb, so the parent is asked as well, but nothing
// higher up.
bool IsBomb(const GameObject* o) {
    if (!o) return false;
    if (o->GetComponent<Beats::Blocks::BeatBomb>()) return true;
    const GameObject* parent = detail::ParentObjectOf(o);
    return parent && parent->GetComponent<Beats::Blocks::BeatBomb>();
}

}  // namespace

const SaberSO* SaberById(const SODB& db, int id) { return ById(db.sabers, id, "saber"); }
const TailSO* TailById(const SODB& db, int id) { return ById(db.tails, id, "trail"); }

// Changes only the emission of materials whose name holds "saber" in any letter case. Null
// renderers are skipped, since ShowModel lists the renderer without checking it.
void SaberModelController::SetColor(Color color) {
    for (const auto& r : colorChangableMeshes) {
        if (!r) continue;
        for (const MaterialPtr& m : r->materials()) {
            std::string lower = m->name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (lower.find("saber") != std::string::npos) m->SetColor(Material::kEmissionColor, color);
        }
    }
}

void SaberController::Init(Color color, int skinId, int swooshEffectId, float lifetime) {
    hideSabers = InGame::Settings::SettingsManager::Settings().Gameplay.HideSabers;
    // Hidden sabers get neither a model nor a trail setup; SetSword and SetEnabled leave early on
    // the same flag.
    if (hideSabers) return;
    const SODB& db = sodb ? *sodb : SODB::Instance();
    if (trail) {
        trail->startColor = color;
        if (const TailSO* tail = TailById(db, swooshEffectId))
            trail->material = MakeMaterial(tail->swooshMaterial, Color::white(), BlendMode::Additive);
        trail->lifetime = lifetime;
    }
    if (const SaberSO* saber = SaberById(db, skinId)) ShowModel(*saber, color);
    // ShowModel sets modelController, so the trail can be tied to the blade's ends only after it.
    if (trail && modelController) {
        trail->basePoint = modelController->trailBottom.get();
        trail->tipPoint = modelController->trailTop.get();
    }
}

// Replaces the model shown before. The trail ends are looked up by child name, and the colour
// comes last because SetColor walks the renderer list filled here.
void SaberController::ShowModel(const SaberSO& saber, Color color) {
    if (model) engine::Destroy(model.get());
    GameObject* object = CreateSaberObject(StyleOf(saber.model), transform(), saber.model);
    object->transform()->SetLocalPosition(Vector3(0, 0, 0));
    object->transform()->SetLocalEulerAngles(Vector3(0, 0, 0));
    auto* controller = object->AddComponent<SaberModelController>();
    controller->trailTop = object->transform()->Find("TrailTop");
    controller->trailBottom = object->transform()->Find("TrailBottom");
    controller->colorChangableMeshes.push_back(object->GetComponent<MeshRenderer>());
    model = object;
    modelController = controller;
    controller->SetColor(color);
}

void SaberController::SetSword(Vector2 screen) {
    if (hideSabers || !cam) return;
    // On the first frame of a touch the model is still inactive, as Update calls SetEnabled later.
    // That marks a saber about to jump to a new finger, and the trail skips this frame.
    if (model && !model->activeSelf() && trail) trail->SkipFrame();
    float width = cam->pixelWidth(), height = cam->pixelHeight();
    bool landscape = width >= height;
    // The longer screen side gets the full scale, the shorter one half. On a 1920 by 1080 screen a
    // finger at the right edge gives 6 * (1920 - 960) = 5760 before the viewport conversion.
    float fx = landscape ? camScale : camScale * 0.5f;
    float fy = landscape ? camScale * 0.5f : camScale;
    Vector3 extra = landscape ? Vector3(0, 0, 0) : Vector3(0, 0.06f, 0);
    Vector3 p(fx * (screen.x - width / 2), fy * (screen.y - height / 2), camOffset);
    transform()->SetLocalPosition(cam->ScreenToViewportPoint(p) + extra);
    if (handPoint) transform()->LookAt(handPoint.get());
}

void SaberController::SetEnabled(bool enabled) {
    if (hideSabers) return;
    if (model) model->SetActive(enabled);
}

void SabersManager::Awake() {
    instance = this;
    if (!cam) cam = Camera::main();
    // Glow power 0 keeps the colour and 25 doubles it; the factor reaches alpha too.
    Color left = Times(SSytem::leftColor(), SSytem::GlowPowerSaberLeft() / 25.0f + 1);
    Color right = Times(SSytem::rightColor(), SSytem::GlowPowerSaberRight() / 25.0f + 1);
    // A trail length of 100 gives a lifetime of 0.4, and 50 gives 0.2.
    float lifetime = SSytem::TrailLength() / 100.0f * 0.4f;
    const Prefs& prefs = AdvancedSaveManager::prefs();
    if (leftSaber) leftSaber->Init(left, prefs.selectedLeftSaberId, prefs.selectedSaberEffect, lifetime);
    if (rightSaber) rightSaber->Init(right, prefs.selectedRightSaberId, prefs.selectedSaberEffect, lifetime);
}

void SabersManager::OnDestroy() {
    // If another manager has already taken the slot in its Awake, it must stay registered.
    if (instance.rawPointer() == this) instance = nullptr;
}

void SabersManager::Update() {
    if (!cam) return;
    bool leftTaken = false, rightTaken = false;
    float width = cam->pixelWidth();
    for (const Touch& touch : Input::unclaimedTouches()) {
        Vector3 position(touch.position.x, touch.position.y, 0);
        // Side 0 stands for a finger that drives no saber this frame, such as one that just began;
        // it can cut only beats of saber type 0.
        int side = 0;
        if (touch.phase == TouchPhase::Began) {
            inputTouchesStartPoses[touch.fingerId] = position;
            inputTouchesPrevPoses[touch.fingerId] = position;
        } else if (touch.phase == TouchPhase::Moved || touch.phase == TouchPhase::Stationary) {
            auto start = inputTouchesStartPoses.find(touch.fingerId);
            Vector3 from = start != inputTouchesStartPoses.end() ? start->second : position;
            bool right = from.x >= width / 2;
            bool& taken = right ? rightTaken : leftTaken;
            // A second finger from the same half is passed over entirely: no saber, no rays, and
            // its stored position stays as it was.
            if (taken) continue;
            SaberController* saber = right ? rightSaber.get() : leftSaber.get();
            if (saber) saber->SetSword(touch.position);
            taken = true;
            side = right ? 1 : -1;
        }
        auto prev = inputTouchesPrevPoses.find(touch.fingerId);
        Vector3 previous = prev != inputTouchesPrevPoses.end() ? prev->second : position;
        RaycastSaber(position, previous, side);
        inputTouchesPrevPoses[touch.fingerId] = position;
    }
    if (leftSaber) leftSaber->SetEnabled(leftTaken);
    if (rightSaber) rightSaber->SetEnabled(rightTaken);
}

// Samples the blade as a row of rays, gathers the beats they meet from near to far, and gives the
// swipe to the first one this saber may cut. Beats of the other saber are stepped over, so they do
// not shield one behind them.
void SabersManager::RaycastSaber(Vector3 screenPos, Vector3 prevScreenPos, int saberSide) {
    auto* bm = Spawn::BeatManager::instance.get();
    if (!cam || !bm) return;
    Vector3 swipe = screenPos - prevScreenPos;
    bool hidden = InGame::Settings::SettingsManager::Settings().Gameplay.HideSabers;
    int rays = hidden ? 1 : 4;
    // Each ray starts 100 pixels above the last and leans towards the middle: for the left saber
    // the offsets are (0, 0), (14, 100), (28, 200) and (42, 300). Hidden sabers cast only the ray
    // at the finger.
    float s = saberSide == -1 ? 14.0f : saberSide == 1 ? -14.0f : 0.0f;
    std::vector<RaycastHit> hits;
    for (int i = 0; i < rays; ++i) {
        Vector3 point = screenPos + Vector3(i * s, i * 100.0f, 0);
        std::vector<RaycastHit> found = Physics::RaycastAll(cam->ScreenPointToRay(point), 100);
        // The blade's tip never sets off a bomb.
        if (i == rays - 1) std::erase_if(found, [](const RaycastHit& h) { return IsBomb(h.gameObject()); });
        // A collider met by several rays is kept once, with the hit of the lowest ray.
        for (const RaycastHit& h : found)
            if (std::none_of(hits.begin(), hits.end(), [&](const RaycastHit& o) { return o.collider == h.collider; }))
                hits.push_back(h);
    }
    // Nearest first; the stable sort leaves hits of equal depth in ray order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.point.z < b.point.z; });
    std::vector<IBeat*> beats;
    for (const RaycastHit& h : hits) {
        // Beats may be cut up to 10 units beyond the play area, while bombs count only once the
        // hit lies within it.
        if (h.point.z > bm->playAreaZ + 10) continue;
        GameObject* o = h.gameObject();
        IBeat* beat = o->GetComponent<IBeat>();
        if (!beat) {
            GameObject* parent = detail::ParentObjectOf(o);
            beat = parent ? parent->GetComponent<IBeat>() : nullptr;
        }
        if (!beat || beat->IsGone()) continue;
        if (beat->GetClass()->type == BeatCubeClass::Type::Bomb && h.point.z > bm->playAreaZ) continue;
        // A beat with several colliders still appears once.
        if (std::find(beats.begin(), beats.end(), beat) == beats.end()) beats.push_back(beat);
    }
    for (IBeat* beat : beats) {
        int type = beat->GetClass()->saberType;
        if (type == saberSide || type == 0) {
            beat->OnPoint(Vector2(swipe.x, swipe.y), false);
            return;
        }
    }
}

}  // namespace InGame::Game::Sabers
