#include "gameplay/stages/SkyboxEnvironment.h"

#include <algorithm>
#include <cmath>

#include "gameplay/GameManager.h"
#include "gameplay/stages/StageKit.h"

using namespace engine;

namespace InGame::Game::Stages {

void SkyboxEnvironment::Start() {
    if (!playerCamera) playerCamera = Camera::main();
    if (isScaling) ScaleToCamRect();
}

void SkyboxEnvironment::ScaleToCamRect() {
    if (!sky || !playerCamera) return;
    const float z = sky->position().z;
    const float v = std::tan(playerCamera->fieldOfView * 0.5f * Mathf::Deg2Rad);
    // The picture is 10 units across, so a scale of 1 covers a half extent of 5.
    const float horizontal = z * v * playerCamera->aspect() / 5.0f;
    const float vertical = z * v / 5.0f;
    const float scale = std::max(horizontal, vertical) * scaleMultiplier;
    const Vector3 current = sky->localScale();
    sky->SetLocalScale(Vector3(scale, scale, current.z));
}

GameObject* AddSky(Transform* parent, StageMeshes::Sky style, float distance) {
    GameObject* sky = GameObject::Create("Sky", parent);
    auto* skybox = sky->AddComponent<SkyboxEnvironment>();
    GameObject* picture = GameObject::Create("SkyPicture", sky->transform());
    picture->transform()->SetLocalPosition(Vector3(0, 2, distance));
    // The lit shader dims a surface facing the camera to 0.73; the picture is meant at full strength.
    auto material = MakeMaterial("Sky", Color(1.37f, 1.37f, 1.37f, 1));
    material->mainTexture = StageMeshes::SkyPicture(style);
    AddRenderer(picture, StageMeshes::SkyPlane(), {material});
    skybox->sky = picture->transform();
    if (GameManager* gm = GameManager::instance.get()) skybox->playerCamera = gm->cam;
    // A little more than the view, so that the camera's height and tilt settings never show an edge.
    skybox->scaleMultiplier = 1.15f;
    return sky;
}

}  // namespace InGame::Game::Stages
