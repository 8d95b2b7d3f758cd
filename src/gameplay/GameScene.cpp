/*
 * Builds the playing scene in code: the camera and its managers, the field with four spawn points,
 * the templates for cubes, lines and bombs, the sabers, the fireworks and the generated sounds.
 * The helpers in the unnamed namespace each assemble one object and hand back a plain pointer to
 * it or to its main component. BuildGameScene creates the owners first and then stores these
 * pointers in each other's fields, since the managers refer to one another in circles. The
 * interface and the finish screen come last because they are handed managers whose links are
 * already set.
 */
#include "gameplay/GameScene.h"

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Selectable.h"
#include "gameplay/BeatManager.h"
#include "gameplay/Beats.h"
#include "gameplay/FinishScreen.h"
#include "gameplay/GameInterface.h"
#include "gameplay/GameManager.h"
#include "gameplay/hp/HPBar.h"
#include "gameplay/hp/HPLocker.h"
#include "gameplay/hp/HPManager.h"
#include "gameplay/Sabers.h"
#include "gameplay/ScoringManager.h"
#include "scenes/LoadingScreen.h"
#include "scenes/SceneController.h"

namespace gameplay {

using namespace engine;
using namespace engine::ui;
using InGame::SceneManagement::SceneController;
namespace Blocks = InGame::Game::Beats::Blocks;

namespace {

constexpr float kRoadsForSpawnPoints = 2.5f;

// The list order of the materials is kept as given, so a caller with a mesh of several parts has
// to pass them in the order of those parts, as the cube does with body first and arrow second.
MeshRenderer* AddMesh(GameObject* o, MeshPtr mesh, std::vector<MaterialPtr> materials) {
    o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = o->AddComponent<MeshRenderer>();
    r->setSharedMaterials(std::move(materials));
    return r;
}

MaterialPtr Dissolving(std::string name, Color color) {
    auto m = MakeMaterial(std::move(name), color);
    // The threshold starts slightly below zero rather than at zero, and the emission takes the
    // base colour, so every part built here starts with the same dissolve state whatever its
    // colour.
    m->SetFloat(Material::kThreshold, -0.1f);
    m->SetColor(Material::kEmissionColor, color);
    return m;
}

// Makes a one-shot effect with a single burst of `burst` particles that live half a second. The
// object is returned switched off, so whoever wants to show the effect has to activate it first;
// LineTemplate does so at once for its hold effect.
ParticleSystem* AddEffect(const char* name, Transform* parent, Color color, int burst) {
    GameObject* o = GameObject::Create(name, parent);
    auto* p = o->AddComponent<ParticleSystem>();
    p->settings().startColor = color;
    p->settings().bursts.push_back(ParticleBurst{0, burst});
    p->settings().startLifetime = 0.5f;
    p->material = MakeMaterial(std::string(name) + " particles", color, BlendMode::Additive);
    o->SetActive(false);
    return p;
}

GameObject* CubeTemplate(Transform* parent) {
    GameObject* o = GameObject::Create("cubeTemplate", parent);
    // Large enough to read at phone size; the lanes leave a small gap between neighbours.
    o->transform()->SetLocalScale(Vector3(2.0f, 2.0f, 2.0f));
    auto* cube = o->AddComponent<Blocks::BeatCube>();
    // The renderer is kept on the cube component, and the filter is fetched below because AddMesh
    // returns only the renderer. With the filter and pointMesh at hand, the cube can exchange its
    // arrow mesh for the plain one.
    cube->renderer =
        AddMesh(o, meshes::ArrowCube(),
                {Dissolving("CubeBody", Color(0.6f, 0.6f, 0.7f)), Dissolving("CubeArrow", Color(1, 1, 1))});
    cube->filter = o->GetComponent<MeshFilter>();
    cube->pointMesh = meshes::Cube();
    o->AddComponent<BoxCollider>();
    cube->cubeParticleSystem = AddEffect("CutEffect", o->transform(), Color(1, 0.9f, 0.6f), 24);
    cube->cubeDissovleParticleSystem = AddEffect("DissolveEffect", o->transform(), Color(0.5f, 0.7f, 1), 16);
    // Both markers hang under one pivot, so moving, turning or hiding the pivot affects them
    // together.
    GameObject* pivot = GameObject::Create("Markers", o->transform());
    cube->markersPivot = pivot->transform();
    GameObject* arrow = GameObject::Create("ArrowMarker", pivot->transform());
    // Offsets of children are in the cube's own units and grow with its scale of 2, so -0.51 lies
    // 1.02 from the centre. That is slightly further out than the point marker at -0.5.
    arrow->transform()->SetLocalPosition(Vector3(0, -0.2f, -0.51f));
    arrow->transform()->SetLocalScale(Vector3(0.5f, 0.15f, 1));
    cube->arrowMarker = AddMesh(arrow, meshes::Quad(), {Dissolving("ArrowMarker", Color(1, 1, 1))});
    GameObject* point = GameObject::Create("PointMarker", pivot->transform());
    point->transform()->SetLocalPosition(Vector3(0, 0, -0.5f));
    point->transform()->SetLocalScale(Vector3(0.3f, 0.3f, 0.05f));
    cube->pointMarker = AddMesh(point, meshes::Sphere(), {Dissolving("PointMarker", Color(1, 1, 1))});
    // Switched off once it is complete, so the template does not show up in the field itself; a
    // beat made from it has to be activated.
    o->SetActive(false);
    return o;
}

// A line is two caps, a cylinder between them and a collider, each on an object of its own so that
// they can be placed and stretched separately. The component on the root keeps their transforms
// for that purpose.
GameObject* LineTemplate(Transform* parent) {
    GameObject* o = GameObject::Create("lineTemplate", parent);
    auto* line = o->AddComponent<Blocks::BeatLine>();
    auto cap = [&](const char* name) {
        GameObject* c = GameObject::Create(name, o->transform());
        c->transform()->SetLocalScale(Vector3(0.8f, 0.8f, 0.8f));
        AddMesh(c, meshes::Sphere(), {Dissolving("LineCap", Color(0.9f, 0.9f, 1))});
        GameObject* anim = GameObject::Create(std::string(name) + "Anim", c->transform());
        // The scale multiplies with the cap's 0.8, giving 1.04 in the line's units, so the
        // half-transparent sphere forms a shell around the cap.
        anim->transform()->SetLocalScale(Vector3(1.3f, 1.3f, 1.3f));
        auto* sphere = anim->AddComponent<Blocks::BeatLineSphereAnim>();
        sphere->sphere = AddMesh(anim, meshes::Sphere(), {Dissolving("LineSphere", Color(0.4f, 0.6f, 1, 0.5f))});
        return std::pair{c->transform(), anim->transform()};
    };
    auto [first, firstAnim] = cap("FirstCap");
    auto [second, secondAnim] = cap("SecondCap");
    line->firstCap = first;
    line->secondCap = second;
    line->firstAnimCap = firstAnim;
    line->secondAnimCap = secondAnim;
    GameObject* body = GameObject::Create("Cylinder", o->transform());
    // Only the thickness is reduced; Y stays at 1 as the long axis, which is why the capsule below
    // also runs along Y.
    body->transform()->SetLocalScale(Vector3(0.4f, 1, 0.4f));
    AddMesh(body, meshes::Cylinder(), {Dissolving("LineBody", Color(0.5f, 0.7f, 1))});
    line->cylinder = body->transform();
    // The collider does not sit under the thin body, so its radius of 0.6 is not shrunk by the
    // body's 0.4 and the line can be hit more generously than it looks.
    GameObject* collider = GameObject::Create("Collider", o->transform());
    auto* capsule = collider->AddComponent<CapsuleCollider>();
    capsule->radius = 0.6f;
    capsule->direction = CapsuleCollider::Axis::Y;
    line->lineCollider = capsule;
    // Being a child of the first cap, the hold effect travels with that end of the line. It is
    // kept active with playOnAwake off, so it is meant to be started by a call and not by
    // activating it, as the other effects are.
    line->psystem = AddEffect("HoldEffect", first, Color(0.6f, 0.8f, 1), 8);
    line->psystem->gameObject()->SetActive(true);
    line->psystem->settings().playOnAwake = false;
    o->SetActive(false);
    return o;
}

GameObject* BombTemplate(Transform* parent) {
    GameObject* o = GameObject::Create("bombTemplate", parent);
    // Mesh and collider share the root here, so this one scale enlarges what is seen and what can
    // be hit alike.
    o->transform()->SetLocalScale(Vector3(1.7f, 1.7f, 1.7f));
    auto* bomb = o->AddComponent<Blocks::BeatBomb>();
    AddMesh(o, meshes::Sphere(), {Dissolving("Bomb", Color(0.15f, 0.15f, 0.15f))});
    o->AddComponent<SphereCollider>();
    bomb->bombParticleSystem = AddEffect("Explosion", o->transform(), Color(1, 0.4f, 0.1f), 40);
    o->SetActive(false);
    return o;
}

// The saber object becomes a child of the given transform and follows it. The camera and the hand
// point are only referenced, so both sabers can share the same ones.
InGame::Game::Sabers::SaberController* Saber(const char* name, Transform* cameraTransform, Camera* cam,
                                             Transform* hand) {
    GameObject* o = GameObject::Create(name, cameraTransform);
    auto* saber = o->AddComponent<InGame::Game::Sabers::SaberController>();
    saber->trail = o->AddComponent<TrailRenderer>();
    saber->cam = cam;
    saber->handPoint = hand;
    return saber;
}

// A short soft click for the interface's buttons.
AudioClipPtr KeyClick() {
    // 44100 / 25 gives 1764 samples, a click of 40 ms.
    constexpr int rate = 44100, length = rate / 25;
    std::vector<float> data(length);
    for (int i = 0; i < length; ++i) {
        float t = static_cast<float>(i) / rate;
        // An 1800 Hz tone under a steep decay. It starts at zero, and by 40 ms the envelope has
        // dropped to exp(-6.4), about 0.002, so the clip ends without an audible edge.
        data[i] = 0.35f * std::sin(2 * 3.14159265f * 1800 * t) * std::exp(-t * 160);
    }
    auto clip = AudioClip::Create("KeyPress", length, 1, rate);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

// Rockets that rise over the field and burst in the sabers' colours (a new record, a top grade).
InGame::Animations::FireworkSSytem* AddFireworks(Transform* parent) {
    GameObject* o = GameObject::Create("Fireworks", parent);
    o->transform()->SetLocalPosition(Vector3(0, 2, 30));
    auto* fireworks = o->AddComponent<InGame::Animations::FireworkSSytem>();
    auto* particles = o->AddComponent<ParticleSystem>();
    particles->settings().startColor = Color(1, 0.8f, 0.5f);
    particles->settings().startLifetime = 1.2f;
    // The system stays still until FireworkSSytem::StartEmitting plays it; that method does
    // nothing while the system is already playing, so starting on its own would defeat it.
    particles->settings().playOnAwake = false;
    particles->material = MakeMaterial("Fireworks particles", Color(1, 0.8f, 0.5f), BlendMode::Additive);
    fireworks->ps = particles;
    fireworks->asource = o->AddComponent<AudioSource>();
    // Two bursts of filtered noise, a near and a far one, from a source of their own so that the
    // game's random sequence is left as it was.
    RandomSource noise(7);
    // Each clip lasts half a second, or 22050 samples. A decay of 9 falls to about 0.01 by the
    // end, a decay of 5 only to about 0.08, so the second one rings longer. The generator runs on
    // from one clip to the next, which gives them different noise.
    for (float decay : {9.0f, 5.0f}) {
        constexpr int rate = 44100, length = rate / 2;
        std::vector<float> data(length);
        float low = 0;
        for (int i = 0; i < length; ++i) {
            float t = static_cast<float>(i) / rate;
            // A one-pole low-pass filter: each sample moves 8% of the way towards a new random
            // value, which dulls what lies above roughly 600 Hz. As a weighted mean of values from
            // -1 to 1 it stays within that range, so the output never exceeds 0.8.
            low += 0.08f * (noise.Range(-1.0f, 1.0f) - low);
            data[i] = 0.8f * low * std::exp(-t * decay);
        }
        auto burst = AudioClip::Create("FireworkBurst", length, 1, rate);
        burst->SetData(data.data(), data.size(), 0);
        fireworks->clip.push_back(burst);
    }
    return fireworks;
}

}  // namespace

void BuildGameScene(const Scene&) {
    // Taps on the pause, skip, skill and window buttons reach them through the scene's event system.
    GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
    // The field comes first: its beat clock steps before the coordinator's spawn cycle reads it.
    GameObject* field = GameObject::Create("BeatManager");
    // Its links are filled in further down, because the game manager and the health manager do not
    // exist yet.
    auto* bm = field->AddComponent<InGame::Game::Spawn::BeatManager>();
    GameObject* cameraParent = GameObject::Create("CameraParent");
    // The coordinator carries the camera and is itself a child, so the view can be shifted through
    // the parent without touching the camera's own local position. The hand point and the sabers
    // hang under the coordinator and follow both movements; the fireworks hang under the parent
    // and follow only its own.
    GameObject* coordinator = GameObject::Create("GameManager", cameraParent->transform());
    auto* cam = coordinator->AddComponent<Camera>();
    cam->clearFlags = Camera::ClearFlags::Gradient;
    // The map's music; it fades out on the loading screen when the player leaves.
    auto* music = coordinator->AddComponent<AudioSource>();
    auto* controller = coordinator->AddComponent<SceneController>();
    auto* loadingScreen = InGame::SceneManagement::AddLoadingScreen(coordinator, music);
    controller->Init(loadingScreen);
    auto* spectrum = coordinator->AddComponent<AudioSource>();
    // Muted because AudioManager plays and pauses this source together with the music; it is there
    // to be analysed, and unmuted it could be heard on top of the music.
    spectrum->setMute(true);
    auto* gm = coordinator->AddComponent<GameManager>();
    gm->cam = cam;
    gm->asource = music;
    gm->spectrumAsource = spectrum;
    gm->cameraParent = cameraParent->transform();
    gm->PostProcessing = coordinator->AddComponent<BloomEffect>();
    gm->scenes = InGame::Game::Stages::StageTemplates();
    gm->finishHandler = coordinator->AddComponent<FinishHandler>();
    gm->UIManager = coordinator->AddComponent<GameUIManager>();
    auto* cheats = coordinator->AddComponent<CheatEngine>();
    cheats->bm = bm;
    cheats->asource = music;
    gm->cheatEngine = cheats;
    gm->tutorial = coordinator->AddComponent<MapTutorial>();
    gm->missAnim = coordinator->AddComponent<InGame::Animations::MissAnim>();
    gm->analyzer = coordinator->AddComponent<InGame::Game::Analyzer>();
    gm->analyzer->gs = gm;
    auto* audio = coordinator->AddComponent<InGame::Game::AudioManager>();
    audio->asource = music;
    audio->spectrumAsource = spectrum;
    // Interface sounds get a third source, so a click does not depend on the music being played or
    // paused.
    audio->uisource = coordinator->AddComponent<AudioSource>();
    audio->keyPressClip = KeyClick();
    audio->menuOpenClip = audio->keyPressClip;
    audio->gm = gm;
    gm->audioManager = audio;
    InGame::Animations::FireworkSSytem* fireworks = AddFireworks(cameraParent->transform());

    GameObject* scoring = GameObject::Create("Scoring");
    auto* sm = scoring->AddComponent<InGame::Game::ScoringManager>();
    auto* hp = scoring->AddComponent<InGame::Game::HP::HPManager>();
    // From here on the game, scoring, health and beat managers are linked to each other in both
    // directions. All of them have to exist by now, and a new manager that takes part in this
    // needs its links set on both sides.
    gm->scoringManager = sm;
    gm->hpManager = hp;
    sm->gm = gm;
    sm->hpManager = hp;
    hp->gm = gm;
    hp->bm = bm;
    hp->sm = sm;

    gm->beatManager = bm;
    bm->gm = gm;
    bm->hp = hp;
    bm->cam = cam;
    bm->asource = music;
    bm->spectrumAsource = spectrum;
    bm->maxDistance = kMaxDistance;
    for (int road = 0; road < 4; ++road) {
        GameObject* point = GameObject::Create("SpawnPoint " + std::to_string(road), field->transform());
        // Centres the four roads on x = 0: road 0 lands at 2.5 * -1.5 = -3.75, then come -1.25,
        // 1.25 and 3.75. A different number of roads needs another offset than 1.5.
        point->transform()->SetLocalPosition(Vector3(kRoadsForSpawnPoints * (road - 1.5f), 0, kSpawnDepth));
        auto* spawn = point->AddComponent<InGame::Game::Spawn::SpawnPointScript>();
        spawn->Setup(road, 1);
        // Pushed in road order, so the index in the list equals the road number.
        bm->spawnPoints.push_back(spawn);
    }
    bm->cubeTemplate = CubeTemplate(field->transform());
    bm->lineTemplate = LineTemplate(field->transform());
    bm->bombTemplate = BombTemplate(field->transform());

    GameObject* hand = GameObject::Create("HandPoint", coordinator->transform());
    // Six units below the camera in its local space, shared by both sabers.
    hand->transform()->SetLocalPosition(Vector3(0, -6, 0));
    GameObject* sabers = GameObject::Create("Sabers");
    auto* manager = sabers->AddComponent<InGame::Game::Sabers::SabersManager>();
    manager->cam = cam;
    // The saber objects hang under the coordinator and not under "Sabers", which carries only
    // their manager.
    manager->leftSaber = Saber("LeftSaber", coordinator->transform(), cam, hand->transform());
    manager->rightSaber = Saber("RightSaber", coordinator->transform(), cam, hand->transform());

    gameplay::BuildInterface(gm, hp);

    // The finish handler was created before the beat manager's links and the fireworks were ready,
    // so it is completed here, ahead of BuildFinishScreen, which receives it.
    FinishHandler* finish = gm->finishHandler.get();
    finish->bm = bm;
    finish->hp = hp;
    finish->fireworkSSytem = fireworks;
    gm->defaultTrackTexture = DefaultCover();
    BuildFinishScreen(gm, finish);
}

}  // namespace gameplay
