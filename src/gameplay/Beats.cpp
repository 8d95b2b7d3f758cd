/*
 * Moves cubes, hold lines and bombs along their lanes by the beat clock and tells the game manager
 * when one is cut, held or passed. Setup has to come first, as it stores the record, clock and
 * manager that the later methods use. From then on Follow takes a live beat's depth straight from
 * the clock instead of adding up steps, so rounding and slow frames do not build up. Hits come in
 * through OnPoint and normally end in Slice or OnLineSliced, where a flag set before the report
 * makes a second hit do nothing. The depth check in Update reports the beats that got past.
 */
#include "gameplay/Beats.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "gameplay/BeatManager.h"
#include "gameplay/GameManager.h"
#include "maps/SSytem.h"

namespace InGame::Game::Beats::Blocks {

using namespace engine;
using Type = BeatCubeClass::Type;

namespace {

constexpr float kLowerRowHeight = 0.8f;
constexpr float kEffectLifetime = 2.0f;

void SetThreshold(MeshRenderer* r, float value) {
    if (!r) return;
    for (const MaterialPtr& m : r->materials()) m->SetFloat(Material::kThreshold, value);
}

}  // namespace

// Negating x makes the angle grow anticlockwise: up gives 0, left 90, down 180, and right comes
// out as -90 and is wrapped to 270.
float SwipeAngle(Vector2 direction) {
    float h = std::atan2(-direction.x, direction.y) * 57.29578f;
    if (h < 0) h += 360;
    return h;
}

// The arrow's centre lies four eighths of a turn from its sub type, so sub type 0 wants a downward
// swipe (180). The difference is folded into [-180, 180) so that arrows near straight up work
// across the wrap: sub type 4 has its centre at 0, and a swipe at 350 gives -10, which is
// accepted. The extra 360 keeps the operand of fmod positive, as fmod keeps the sign of its
// operand.
bool ArrowAccepts(BeatCubeClass::SubType subType, float h) {
    int k = (static_cast<int>(subType) + 4) % 8;
    float l = std::fmod(h - 45.0f * k + 180 + 360, 360.0f) - 180;
    return l >= -45 && l <= 45;
}

// Cubes use this for fading and for the drift after a cut, lines for carrying the held end. It is
// 0 while the clock stands still, so those stand still too.
float BeatBase::FrameStep() const { return bm ? std::max(0.0f, bm->ClockStep()) * bm->BeatSpeed(*cls) : 0.0f; }

Vector3 BeatBase::SpawnPosition(int road) const {
    float y = cls->level != 0 ? bm->secondHeight : kLowerRowHeight;
    return Vector3(bm->GetPositionByRoad(road), y, bm->spawnDepth);
}

// The effect is taken off its beat first, or it would go away together with the beat. It then
// removes itself after kEffectLifetime seconds. With `turn` false it keeps the rotation it has.
void BeatBase::Detach(ParticleSystem* effect, float angle, bool turn) {
    if (!effect) return;
    Transform* t = effect->transform();
    t->SetParent(nullptr);
    if (turn) t->SetEulerAngles(Vector3(0, 0, angle));
    effect->gameObject()->SetActive(true);
    effect->Play();
    engine::Destroy(effect->gameObject(), kEffectLifetime);
}

// ----- cube -----

void BeatCube::Setup(GameManager* gm_, BeatCubeClass* cls_, float, Spawn::BeatManager* bm_) {
    cls = cls_;
    bm = bm_;
    gm = gm_;
    speedMultiplier = 1;
    bool isPoint = cls->type == Type::Point;
    if (!isPoint) {
        // The drawn direction is written back to the record because OnPoint and Update read it
        // again: the arrow shown and the swipe accepted must agree.
        if (cls->subType == BeatCubeClass::SubType::Random)
            cls->subType = static_cast<BeatCubeClass::SubType>(Random::Range(0, 8));
        transform()->SetEulerAngles(Vector3(0, 0, static_cast<float>(cls->subType) * 45));
    } else if (filter && pointMesh) {
        filter->mesh = pointMesh;
    }
    if (pointMarker) pointMarker->gameObject()->SetActive(isPoint);
    if (arrowMarker) arrowMarker->gameObject()->SetActive(cls->type == Type::Dir);
    if (cubeParticleSystem) cubeParticleSystem->Stop();
    if (cubeDissovleParticleSystem) cubeDissovleParticleSystem->Stop();
    SetThreshold(renderer.get(), materialThreshold);

    // Saber type 0 leaves the materials' own colours; 1 takes the right saber's, any other value
    // the left's.
    if (cls->saberType != 0 && renderer) {
        bool right = cls->saberType == 1;
        Color c = Color(right ? bm->rightSaberColor : bm->leftSaberColor);
        Color a = Color(right ? bm->rightArrowColor : bm->leftArrowColor);
        float g = static_cast<float>(right ? SSytem::GlowPowerCubeRight() : SSytem::GlowPowerCubeLeft());
        // Dividing by the mean evens out bright and dark saber colours, and squaring the channels
        // below strengthens the dominant one. With glow 25 and colour (1, 0.5, 0) the mean is 0.5
        // and f is 4, so e is (4, 1, 0) and the material gets (0.5, 0.125, 0).
        float mean = (c.r + c.g + c.b) / 3;
        // A colour of all zeros has no brightness to scale: it stays black instead of dividing by zero.
        float f = mean > 0 ? (g / 25 + 1) / mean : 0.0f;
        Color e(f * c.r * c.r, f * c.g * c.g, f * c.b * c.b, c.a * c.a);
        for (const MaterialPtr& m : renderer->materials()) {
            m->SetColor(Material::kColor, e * 0.125f);
            m->SetColor(Material::kEmissionColor, e * 0.125f);
        }
        for (MeshRenderer* marker : {arrowMarker.get(), pointMarker.get()})
            if (marker && marker->material()) marker->material()->SetColor(Material::kEmissionColor, a * 4);
    }
    // Lane -1 asks for a random lane; it must be settled before SpawnPosition turns the lane into
    // a place.
    if (cls->road == -1) cls->road = Random::Range(0, 4);
    transform()->SetPosition(SpawnPosition(cls->road));
}

void BeatCube::Follow() {
    if (isDead || !bm) return;
    Vector3 p = transform()->position();
    transform()->SetPosition(Vector3(p.x, p.y, bm->DepthAt(arrivalTime, *cls)));
}

void BeatCube::Update() {
    float dt = Time::deltaTime();
    float v = FrameStep();
    if (isDead) {
        // A cut cube leaves the music and drifts on, slowing down, while it fades.
        speedMultiplier = 0.875f * speedMultiplier + 0.125f * dt;
        // This tests the threshold left by an earlier frame, so the fully faded state has been set
        // on the materials before the cube goes.
        if (materialThreshold >= 1) engine::Destroy(gameObject());
        transform()->Translate(Vector3(0, 0, -v * speedMultiplier), Transform::Space::World);
    } else {
        Follow();
        if (transform()->position().z <= bm->maxDistance) {
            gm->MissedBeatCube(this);
            engine::Destroy(gameObject());
            return;
        }
    }
    // The fade depends on both time and distance covered. With dt 0.02 and v 0.5 a new cube loses
    // 0.01 a frame and takes about 60 frames from 0.5 to -0.1, where the change is set to 0 and it
    // stays solid. After a cut the change is 4, so the threshold climbs by 0.04 a frame until it
    // is held at 1.
    materialThreshold += dt * thresholdChange * v;
    if (materialThreshold < -0.1f) {
        materialThreshold = -0.1f;
        thresholdChange = 0;
    }
    if (materialThreshold > 1) materialThreshold = 1;
    SetThreshold(renderer.get(), materialThreshold);
    SetThreshold(arrowMarker.get(), materialThreshold);
    SetThreshold(pointMarker.get(), materialThreshold);

    // The cube is turned along the line from the game manager to itself, so its tilt changes as it
    // approaches. The roll is put back from the sub type, or the arrow would lose its direction.
    Vector3 look = (transform()->position() - gm->transform()->position()).normalized();
    Vector3 angles = Quaternion::LookRotation(look).eulerAngles();
    transform()->SetEulerAngles(Vector3(angles.x, angles.y, static_cast<float>(cls->subType) * 45));
}

// A forced destroy skips the direction test and dissolves the cube. Otherwise a zero direction is
// no swipe, and points accept a swipe from any side while arrows ask ArrowAccepts.
void BeatCube::OnPoint(Vector2 direction, bool destroy) {
    if (destroy) {
        Slice(0, true);
        return;
    }
    if (direction.x == 0 && direction.y == 0) return;
    float h = SwipeAngle(direction);
    if (cls->type != Type::Point && cls->type != Type::Bomb && !ArrowAccepts(cls->subType, h)) return;
    Slice(h, false);
}

void BeatCube::Slice(float angle, bool dissolve) {
    if (isDead) return;
    isDead = true;
    gm->BeatCubeSliced(this);
    if (dissolve)
        Detach(cubeDissovleParticleSystem.get(), 0, false);
    else
        Detach(cubeParticleSystem.get(), angle, true);
    thresholdChange = 4;
    if (renderer)
        for (const MaterialPtr& m : renderer->materials()) {
            Color c = m->GetColor(Material::kColor);
            m->SetColor(Material::kColor, Color(c.r / 10, c.g / 10, c.b / 10, 1));
        }
    // The cut cube stays in the scene while it fades, so its collider is switched off to keep it
    // from being hit in the meantime.
    if (auto* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
}

// Takes the same path as a swipe, so it is reported as a cut, with the effect at a random angle.
void BeatCube::Destroy() { Slice(static_cast<float>(Random::Range(0, 360)), false); }

// ----- line -----

void BeatLine::Setup(GameManager* gm_, BeatCubeClass* cls_, float, Spawn::BeatManager* bm_) {
    cls = cls_;
    bm = bm_;
    gm = gm_;
    transform()->SetPosition(SpawnPosition(cls->road));
    // A line with points ends in its own lane and runs straight; one without them may end in
    // another lane.
    secondCapRoadPos = bm->GetPositionByRoad(cls->linePoints.empty() ? cls->lineEndRoad : cls->road);
    auto sign = [] { return Random::value() < 0.5f ? -1.5f : 1.5f; };
    firstCapRotation = Vector3(sign(), sign(), sign());
    secondCapRotation = Vector3(sign(), sign(), sign());
    // An old line with a single point has no end: it is treated as one without a length.
    lineTime = cls->linePoints.size() >= 2 ? cls->linePoints[1].z : cls->linePoints.empty() ? cls->lineLenght : 0.0f;
    if (lineTime == 0) {
        Log::Error("game", "Line end time is zero (beat at " + std::to_string(cls->time) + " s); it lasts 1 s");
        lineTime = 1;
    }
    // The line lasts lineTime seconds of music: its length is what the beat covers in that time.
    lineEndPosition = lineTime * bm->BeatSpeed(*cls);
    Shape();
}

void BeatLine::Follow() {
    if (!bm) return;
    Vector3 p = transform()->position();
    float z = bm->DepthAt(arrivalTime, *cls);
    transform()->SetPosition(Vector3(p.x, p.y, z));
    totalDist = bm->spawnDepth - z;
    // The far end grows out of the spawn depth until the line has its full length, sliding
    // towards its end lane as it grows; the held near end slides the same way.
    float slide = secondCapRoadPos - p.x;
    // Both caps use local depth, and their sideways shift is the same share of the way as their
    // depth. For a line of length 20 that has travelled 5, the far cap is at local depth 5, still
    // at the spawn depth in the world, and a quarter of the way to the end lane. A line without
    // length counts as fully slid, which avoids dividing by zero.
    auto place = [&](Transform* cap, float depth) {
        float along = lineEndPosition > 0 ? depth / lineEndPosition : 1.0f;
        cap->SetLocalPosition(Vector3(slide * along, cap->localPosition().y, depth));
    };
    if (secondCap) place(secondCap.get(), std::clamp(totalDist, 0.0f, lineEndPosition));
    if (firstCap) place(firstCap.get(), std::min(heldDepth, lineEndPosition));
    Shape();
}

void BeatLine::Update() {
    Follow();
    // The near cap is tested, not the line's own position: while the line is held the cap moves
    // back along it as fast as the line advances, so a held line does not count as missed.
    if (firstCap && firstCap->position().z <= bm->maxDistance) {
        gm->MissedBeatCube(this);
        engine::Destroy(gameObject());
        return;
    }
    float dt = Time::deltaTime();
    if (firstAnimCap) firstAnimCap->Rotate(firstCapRotation * (200 * dt));
    if (secondAnimCap) secondAnimCap->Rotate(secondCapRotation * (200 * dt));
}

// Fits the cylinder and the collider between the caps, so it has to run after they move. With caps
// 6 apart and radius 0.5 the cylinder's y scale is 6 / 2 - 0.5 = 2.5 and the capsule's height is
// 7, its round ends reaching 0.5 past the caps.
void BeatLine::Shape() {
    if (!firstCap || !secondCap) return;
    Vector3 a = firstCap->localPosition(), b = secondCap->localPosition();
    float radius = lineCollider ? lineCollider->radius : 0.5f;
    if (cylinder) {
        cylinder->SetLocalPosition((a + b) * 0.5f);
        Vector3 s = cylinder->localScale();
        cylinder->SetLocalScale(Vector3(s.x, std::max(0.0f, (b - a).magnitude() * 0.5f - radius), s.z));
        // Caps at the same spot give no direction to look along, so the old rotation is kept.
        if ((b - a).sqrMagnitude() > 1e-8f) {
            cylinder->LookAt(secondCap.get());
            // The pitch of 90 lays the cylinder's y axis, the one scaled above, along the line;
            // only the yaw found by LookAt is kept.
            cylinder->SetLocalEulerAngles(Vector3(90, cylinder->localEulerAngles().y, 0));
        }
    }
    if (lineCollider) {
        Transform* c = lineCollider->transform();
        c->SetLocalPosition((a + b) * 0.5f);
        if (cylinder) c->SetLocalRotation(cylinder->localRotation());
        lineCollider->center = Vector3(0, 0, 0);
        lineCollider->height = (b - a).magnitude() + 2 * radius;
    }
}

// The direction of the swipe does not matter for a line, touching it is enough. A forced destroy
// removes it without reporting a slice.
void BeatLine::OnPoint(Vector2, bool destroy) {
    if (completed) return;
    if (destroy) {
        completed = true;
        engine::Destroy(gameObject());
        return;
    }
    // A second touch in the same frame would otherwise add the frame's step twice and finish the
    // line too soon.
    if (lastHeldFrame_ == Time::frameCount()) return;
    lastHeldFrame_ = Time::frameCount();
    gm->BeatLineHold();
    if (psystem && !psystem->isPlaying()) psystem->Play();
    // The held end is carried as far as the line moved this frame, so it stays at the saber.
    heldDepth += FrameStep();
    Follow();
    // heldDepth may overshoot the length in the last step; Follow limits the cap to the line's
    // end, and this test still holds.
    if (heldDepth >= lineEndPosition) OnLineSliced();
}

void BeatLine::OnLineSliced() {
    if (completed) return;
    completed = true;
    // The particle system is stopped but outlives the line for a while, so particles already in
    // the air can finish.
    if (psystem) {
        psystem->transform()->SetParent(nullptr);
        psystem->Stop();
        engine::Destroy(psystem->gameObject(), kEffectLifetime);
    }
    gm->BeatLineSliced(this);
    engine::Destroy(gameObject());
}

// ----- bomb -----

void BeatBomb::Setup(GameManager* gm_, BeatCubeClass* cls_, float, Spawn::BeatManager* bm_) {
    cls = cls_;
    bm = bm_;
    gm = gm_;
    speedMultiplier = 1;
    if (cls->road == -1) cls->road = Random::Range(0, 4);
    transform()->SetPosition(SpawnPosition(cls->road));
}

void BeatBomb::Follow() {
    if (isDead || !bm) return;
    Vector3 p = transform()->position();
    transform()->SetPosition(Vector3(p.x, p.y, bm->DepthAt(arrivalTime, *cls)));
}

void BeatBomb::Update() {
    Follow();
    // A bomb that passes goes through the same report as a missed cube; the manager has to tell
    // them apart by the beat it is handed. The isDead test keeps a cut bomb from being reported as
    // passed too.
    if (!isDead && transform()->position().z <= bm->maxDistance) {
        gm->MissedBeatCube(this);
        engine::Destroy(gameObject());
    }
}

// Any movement sets the bomb off, whatever its direction; a touch with zero direction does not.
void BeatBomb::OnPoint(Vector2 direction, bool destroy) {
    if (destroy || direction.x != 0 || direction.y != 0) Slice(0);
}

void BeatBomb::Slice(float angle) {
    if (isDead) return;
    isDead = true;
    gm->BeatCubeSliced(this);
    Detach(bombParticleSystem.get(), angle, true);
    engine::Destroy(gameObject());
}

void BeatBomb::Destroy() { Slice(static_cast<float>(Random::Range(0, 360))); }

// ----- line decoration -----

void BeatLineSphereAnim::Start() {
    auto wholes = [] {
        return Vector3(static_cast<float>(Random::Range(-100, 100)), static_cast<float>(Random::Range(-100, 100)),
                       static_cast<float>(Random::Range(-100, 100)));
    };
    rotation = targetRotation = wholes();
    threshold = targetThreshold = Random::Range(0.2f, 0.7f);
}

// Rotation and threshold close a hundredth of the gap to their targets each frame, so a new target
// causes no jump: from 0 towards 100 the values are 1, then 1.99.
void BeatLineSphereAnim::Update() {
    float dt = Time::deltaTime();
    transform()->Rotate(rotation * dt);
    rotation = rotation + (targetRotation - rotation) / 100.0f;
    threshold += (targetThreshold - threshold) / 100;
    if (sphere && sphere->material()) {
        const MaterialPtr& m = sphere->material();
        m->SetFloat(Material::kThreshold, threshold);
        m->SetFloat("_Offset", m->GetFloat("_Offset") + dt);
    }
    // A chance of 0.02 per frame picks new targets about once in 50 frames on average.
    if (Random::value() < 0.02f) {
        targetRotation =
            Vector3(static_cast<float>(Random::Range(-100, 100)), static_cast<float>(Random::Range(-100, 100)),
                    static_cast<float>(Random::Range(-100, 100)));
        targetThreshold = Random::Range(0.2f, 0.7f);
    }
}

}  // namespace InGame::Game::Beats::Blocks
