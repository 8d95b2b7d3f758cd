#include "gameplay/GameScene.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Selectable.h"
#include "gameplay/BeatManager.h"
#include "gameplay/Beats.h"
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

MeshRenderer* AddMesh(GameObject* o, MeshPtr mesh, std::vector<MaterialPtr> materials) {
    o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = o->AddComponent<MeshRenderer>();
    r->setSharedMaterials(std::move(materials));
    return r;
}

MaterialPtr Dissolving(std::string name, Color color) {
    auto m = MakeMaterial(std::move(name), color);
    m->SetFloat(Material::kThreshold, -0.1f);
    m->SetColor(Material::kEmissionColor, color);
    return m;
}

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
    o->transform()->SetLocalScale(Vector3(1.4f, 1.4f, 1.4f));
    auto* cube = o->AddComponent<Blocks::BeatCube>();
    cube->renderer =
        AddMesh(o, meshes::ArrowCube(),
                {Dissolving("CubeBody", Color(0.6f, 0.6f, 0.7f)), Dissolving("CubeArrow", Color(1, 1, 1))});
    cube->filter = o->GetComponent<MeshFilter>();
    cube->pointMesh = meshes::Cube();
    o->AddComponent<BoxCollider>();
    cube->cubeParticleSystem = AddEffect("CutEffect", o->transform(), Color(1, 0.9f, 0.6f), 24);
    cube->cubeDissovleParticleSystem = AddEffect("DissolveEffect", o->transform(), Color(0.5f, 0.7f, 1), 16);
    GameObject* pivot = GameObject::Create("Markers", o->transform());
    cube->markersPivot = pivot->transform();
    GameObject* arrow = GameObject::Create("ArrowMarker", pivot->transform());
    arrow->transform()->SetLocalPosition(Vector3(0, -0.2f, -0.51f));
    arrow->transform()->SetLocalScale(Vector3(0.5f, 0.15f, 1));
    cube->arrowMarker = AddMesh(arrow, meshes::Quad(), {Dissolving("ArrowMarker", Color(1, 1, 1))});
    GameObject* point = GameObject::Create("PointMarker", pivot->transform());
    point->transform()->SetLocalPosition(Vector3(0, 0, -0.5f));
    point->transform()->SetLocalScale(Vector3(0.3f, 0.3f, 0.05f));
    cube->pointMarker = AddMesh(point, meshes::Sphere(), {Dissolving("PointMarker", Color(1, 1, 1))});
    o->SetActive(false);
    return o;
}

GameObject* LineTemplate(Transform* parent) {
    GameObject* o = GameObject::Create("lineTemplate", parent);
    auto* line = o->AddComponent<Blocks::BeatLine>();
    auto cap = [&](const char* name) {
        GameObject* c = GameObject::Create(name, o->transform());
        c->transform()->SetLocalScale(Vector3(0.8f, 0.8f, 0.8f));
        AddMesh(c, meshes::Sphere(), {Dissolving("LineCap", Color(0.9f, 0.9f, 1))});
        GameObject* anim = GameObject::Create(std::string(name) + "Anim", c->transform());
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
    body->transform()->SetLocalScale(Vector3(0.4f, 1, 0.4f));
    AddMesh(body, meshes::Cylinder(), {Dissolving("LineBody", Color(0.5f, 0.7f, 1))});
    line->cylinder = body->transform();
    GameObject* collider = GameObject::Create("Collider", o->transform());
    auto* capsule = collider->AddComponent<CapsuleCollider>();
    capsule->radius = 0.6f;
    capsule->direction = CapsuleCollider::Axis::Y;
    line->lineCollider = capsule;
    line->psystem = AddEffect("HoldEffect", first, Color(0.6f, 0.8f, 1), 8);
    line->psystem->gameObject()->SetActive(true);
    line->psystem->settings().playOnAwake = false;
    o->SetActive(false);
    return o;
}

GameObject* BombTemplate(Transform* parent) {
    GameObject* o = GameObject::Create("bombTemplate", parent);
    o->transform()->SetLocalScale(Vector3(1.2f, 1.2f, 1.2f));
    auto* bomb = o->AddComponent<Blocks::BeatBomb>();
    AddMesh(o, meshes::Sphere(), {Dissolving("Bomb", Color(0.15f, 0.15f, 0.15f))});
    o->AddComponent<SphereCollider>();
    bomb->bombParticleSystem = AddEffect("Explosion", o->transform(), Color(1, 0.4f, 0.1f), 40);
    o->SetActive(false);
    return o;
}

InGame::Game::Sabers::SaberController* Saber(const char* name, Transform* cameraTransform, Camera* cam,
                                             Transform* hand) {
    GameObject* o = GameObject::Create(name, cameraTransform);
    auto* saber = o->AddComponent<InGame::Game::Sabers::SaberController>();
    saber->trail = o->AddComponent<TrailRenderer>();
    saber->cam = cam;
    saber->handPoint = hand;
    return saber;
}

Text* AddText(const char* name, Transform* parent, Vector2 anchor, Vector2 position, float size, TextAnchor align) {
    GameObject* o = CreateUiObject(name, parent);
    RectTransform* r = RectOf(o);
    r->SetAnchors(anchor, anchor);
    r->SetSizeDelta(Vector2(520, 70));
    r->SetAnchoredPosition(position);
    auto* text = o->AddComponent<Text>();
    text->fontSize = size;
    text->alignment = align;
    text->raycastTarget = false;
    return text;
}

Button* AddButton(const char* name, Transform* parent, Vector2 position, const char* label,
                  std::function<void()> click) {
    GameObject* o = CreateUiObject(name, parent);
    RectTransform* r = RectOf(o);
    r->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    r->SetSizeDelta(Vector2(420, 90));
    r->SetAnchoredPosition(position);
    o->AddComponent<Image>()->color = Color(1, 1, 1, 0.12f);
    auto* button = o->AddComponent<Button>();
    button->onClick.AddListener(std::move(click));
    Text* text = AddText("Label", o->transform(), Vector2(0.5f, 0.5f), Vector2(0, 0), 40, TextAnchor::MiddleCenter);
    text->SetText(label);
    return button;
}

void BuildInterface(GameManager* gm, InGame::Game::HP::HPManager* hp) {
    GameObject* canvasObject = CreateUiObject("Game canvas", nullptr);
    canvasObject->AddComponent<Canvas>();
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->referenceResolution = Vector2(1920, 1080);
    scaler->matchWidthOrHeight = 0.5f;
    Transform* root = canvasObject->transform();
    const Vector2 topLeft(0, 1), topRight(1, 1), top(0.5f, 1);
    gm->trackText = AddText("Track", root, top, Vector2(0, -50), 40, TextAnchor::MiddleCenter);
    gm->scoreText = AddText("Score", root, topLeft, Vector2(300, -60), 64, TextAnchor::MiddleLeft);
    gm->missedText = AddText("Missed", root, topLeft, Vector2(300, -130), 40, TextAnchor::MiddleLeft);
    gm->perText = AddText("Accuracy", root, topLeft, Vector2(300, -190), 40, TextAnchor::MiddleLeft);
    gm->comboMultiplierText =
        AddText("ComboMultiplier", root, topRight, Vector2(-300, -60), 64, TextAnchor::MiddleRight);
    gm->comboText = AddText("Combo", root, topRight, Vector2(-300, -130), 36, TextAnchor::MiddleRight);
    gm->gradeText = AddText("Grade", root, topRight, Vector2(-300, -200), 56, TextAnchor::MiddleRight);
    gm->timeInSecondsText = AddText("Time", root, top, Vector2(0, -110), 32, TextAnchor::MiddleCenter);
    gm->fpsText = AddText("Fps", root, Vector2(0, 0), Vector2(300, 40), 28, TextAnchor::MiddleLeft);

    GameObject* bar = CreateUiObject("ComboBar", root);
    RectOf(bar)->SetAnchors(topRight, topRight);
    RectOf(bar)->SetSizeDelta(Vector2(360, 14));
    RectOf(bar)->SetAnchoredPosition(Vector2(-240, -175));
    auto* fill = bar->AddComponent<Image>();
    fill->type = Image::Type::Filled;
    fill->color = Color(0.4f, 0.8f, 1, 1);
    fill->SetFillAmount(0);
    gm->comboValueImg = fill;

    // Health bar at the bottom with the nick; the warning colour, the dark overlay of a dead lobby
    // player and the game-over window over everything.
    GameObject* health = CreateUiObject("HealthBar", root);
    RectOf(health)->SetAnchors(Vector2(0.5f, 0), Vector2(0.5f, 0));
    RectOf(health)->SetSizeDelta(Vector2(700, 20));
    RectOf(health)->SetAnchoredPosition(Vector2(0, 40));
    health->AddComponent<Image>()->color = Color(1, 1, 1, 0.15f);
    GameObject* lowZone = CreateUiObject("LowZone", health->transform());
    RectOf(lowZone)->StretchToParent();
    lowZone->AddComponent<Image>()->color = Color(1, 0.2f, 0.2f, 0.15f);
    GameObject* healthFill = CreateUiObject("Fill", health->transform());
    RectOf(healthFill)->StretchToParent();
    auto* fillImage = healthFill->AddComponent<Image>();
    GameObject* tip = CreateUiObject("Tip", healthFill->transform());
    RectOf(tip)->SetAnchors(Vector2(1, 0), Vector2(1, 1));
    RectOf(tip)->SetSizeDelta(Vector2(8, 0));
    auto* tipImage = tip->AddComponent<Image>();
    auto* slider = health->AddComponent<Slider>();
    slider->fillRect = RectOf(healthFill);
    slider->SetInteractable(false);
    slider->transition = Selectable::Transition::None;
    auto* hpBar = health->AddComponent<InGame::Game::HP::HPBar>();
    hpBar->hpbar = slider;
    hpBar->hpFilling = fillImage;
    hpBar->hpTip = tipImage;
    hpBar->lowHpZone = RectOf(lowZone);
    hpBar->nickText =
        AddText("Nick", health->transform(), Vector2(0.5f, 1), Vector2(0, 30), 30, TextAnchor::MiddleCenter);
    hp->bar = hpBar;

    GameObject* filter = CreateUiObject("ColorFilter", root);
    RectOf(filter)->StretchToParent();
    auto* filterImage = filter->AddComponent<Image>();
    filterImage->color = Color(0, 0, 0, 0);
    filterImage->raycastTarget = false;
    auto* locker = filter->AddComponent<InGame::Game::HP::HPLocker>();
    locker->colorFilterOverlay = filterImage;
    hp->locker = locker;

    GameObject* overlay = CreateUiObject("DeadOverlay", root);
    RectOf(overlay)->StretchToParent();
    overlay->AddComponent<Image>()->color = Color(0, 0, 0, 0.8f);
    auto* overlayGroup = overlay->AddComponent<CanvasGroup>();
    overlayGroup->alpha = 0;
    overlayGroup->blocksRaycasts = false;
    overlay->SetActive(false);
    hp->deadOverlay = overlayGroup;

    Ref<GameManager> ref(gm);
    GameObject* gameOver = CreateUiObject("GameOverWindow", root);
    RectOf(gameOver)->StretchToParent();
    gameOver->AddComponent<Image>()->color = Color(0, 0, 0, 0.5f);
    AddText("Title", gameOver->transform(), Vector2(0.5f, 0.5f), Vector2(0, 200), 72, TextAnchor::MiddleCenter)
        ->SetText("Game over");
    AddButton("Restart", gameOver->transform(), Vector2(0, 0), "Restart", [ref] {
        if (ref) ref->Restart();
    });
    AddButton("Exit", gameOver->transform(), Vector2(0, -120), "Exit", [ref] {
        if (ref) ref->Exit();
    });
    gameOver->SetActive(false);
    locker->gameOverWindow = gameOver;

    GameObject* skip = CreateUiObject("SkipButton", root);
    RectOf(skip)->SetAnchors(Vector2(1, 0), Vector2(1, 0));
    RectOf(skip)->SetSizeDelta(Vector2(240, 90));
    RectOf(skip)->SetAnchoredPosition(Vector2(-160, 160));
    skip->AddComponent<Image>()->color = Color(1, 1, 1, 0.15f);
    skip->AddComponent<Button>()->onClick.AddListener([gm = Ref<GameManager>(gm)] {
        if (gm) gm->OnSkipBtnClick();
    });
    AddText("Label", skip->transform(), Vector2(0.5f, 0.5f), Vector2(0, 0), 36, TextAnchor::MiddleCenter)
        ->SetText("Skip");
    auto* skipGroup = skip->AddComponent<CanvasGroup>();
    skipGroup->alpha = 0;
    skipGroup->blocksRaycasts = false;
    auto* skipAnimator = skip->AddComponent<UiAnimator>();
    for (auto [state, alpha] : {std::pair{"Show", 1.0f}, std::pair{"Hide", 0.0f}}) {
        Tween fade;
        fade.property = Tween::Property::Alpha;
        fade.to = Vector4(alpha, 0, 0, 0);
        fade.duration = 0.2f;
        skipAnimator->AddState(AnimationState{state, {fade}, false});
    }
    gm->skipBtnAnimator = skipAnimator;

    GameObject* pause = CreateUiObject("PausePanel", root);
    RectOf(pause)->StretchToParent();
    pause->AddComponent<Image>()->color = Color(0, 0, 0, 0.6f);
    AddButton("Resume", pause->transform(), Vector2(0, 120), "Resume", [ref] {
        if (ref) ref->Unpause();
    });
    AddButton("Restart", pause->transform(), Vector2(0, 0), "Restart", [ref] {
        if (ref) ref->Restart();
    });
    AddButton("Exit", pause->transform(), Vector2(0, -120), "Exit", [ref] {
        if (ref) ref->Exit();
    });
    pause->SetActive(false);
    gm->pausePanel = pause;

    GameObject* blur = CreateUiObject("Blur", root);
    RectOf(blur)->StretchToParent();
    blur->AddComponent<Image>()->color = Color(0, 0, 0, 0.15f);
    blur->transform()->SetAsFirstSibling();
    blur->SetActive(false);
    gm->blurImage = blur;
}

}  // namespace

void BuildGameScene(const Scene&) {
    // The field comes first: its beat clock steps before the coordinator's spawn cycle reads it.
    GameObject* field = GameObject::Create("BeatManager");
    auto* bm = field->AddComponent<InGame::Game::Spawn::BeatManager>();
    GameObject* cameraParent = GameObject::Create("CameraParent");
    GameObject* coordinator = GameObject::Create("GameManager", cameraParent->transform());
    auto* cam = coordinator->AddComponent<Camera>();
    cam->clearFlags = Camera::ClearFlags::Gradient;
    // The map's music; it fades out on the loading screen when the player leaves.
    auto* music = coordinator->AddComponent<AudioSource>();
    auto* controller = coordinator->AddComponent<SceneController>();
    auto* loadingScreen = InGame::SceneManagement::AddLoadingScreen(coordinator, music);
    controller->Init(loadingScreen);
    auto* spectrum = coordinator->AddComponent<AudioSource>();
    spectrum->setMute(true);
    auto* gm = coordinator->AddComponent<GameManager>();
    gm->cam = cam;
    gm->asource = music;
    gm->spectrumAsource = spectrum;
    gm->cameraParent = cameraParent->transform();
    gm->PostProcessing = coordinator->AddComponent<BloomEffect>();
    gm->finishHandler = coordinator->AddComponent<FinishHandler>();
    gm->UIManager = coordinator->AddComponent<GameUIManager>();
    gm->cheatEngine = coordinator->AddComponent<CheatEngine>();
    gm->tutorial = coordinator->AddComponent<MapTutorial>();
    gm->missAnim = coordinator->AddComponent<MissAnim>();
    gm->analyzer = coordinator->AddComponent<InGame::Game::Analyzer>();
    gm->analyzer->gs = gm;
    gm->modsBar = coordinator->AddComponent<ModsBar>();

    GameObject* scoring = GameObject::Create("Scoring");
    auto* sm = scoring->AddComponent<InGame::Game::ScoringManager>();
    auto* hp = scoring->AddComponent<InGame::Game::HP::HPManager>();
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
        point->transform()->SetLocalPosition(Vector3(kRoadsForSpawnPoints * (road - 1.5f), 0, kSpawnDepth));
        auto* spawn = point->AddComponent<InGame::Game::Spawn::SpawnPointScript>();
        spawn->Setup(road, 1);
        bm->spawnPoints.push_back(spawn);
    }
    bm->cubeTemplate = CubeTemplate(field->transform());
    bm->lineTemplate = LineTemplate(field->transform());
    bm->bombTemplate = BombTemplate(field->transform());

    GameObject* hand = GameObject::Create("HandPoint", coordinator->transform());
    hand->transform()->SetLocalPosition(Vector3(0, -6, 0));
    GameObject* sabers = GameObject::Create("Sabers");
    auto* manager = sabers->AddComponent<InGame::Game::Sabers::SabersManager>();
    manager->cam = cam;
    manager->leftSaber = Saber("LeftSaber", coordinator->transform(), cam, hand->transform());
    manager->rightSaber = Saber("RightSaber", coordinator->transform(), cam, hand->transform());

    BuildInterface(gm, hp);
}

}  // namespace gameplay
