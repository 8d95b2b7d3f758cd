// A small playing field on the engine alone, run headless: a beat flies down a lane in step with
// the music, a touch ray finds it, the cut plays a hit sound from the pool.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundPool.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/BuiltinMeshes.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

namespace {

// Moves its object from depth 100 towards the camera so that it reaches `arrivalDepth` when the
// music reaches `beatTime` (1.5 s of travel).
class FlyingBeat : public Component {
public:
    AudioSource* music = nullptr;
    float beatTime = 2.0f;
    float arrivalDepth = 26.0f;
    void Update() override {
        const float speed = (100.0f - arrivalDepth) / 1.5f;
        const float z = arrivalDepth + (beatTime - music->time()) * speed;
        transform()->SetPosition({1.5f, 0.8f, z});
    }
};

class PlayingFieldTest : public testing_support::EngineTest {};

TEST_F(PlayingFieldTest, ABeatArrivesWithTheMusicAndATouchRayCutsIt) {
    Application::SetScreenSize(1280, 720);
    auto* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();

    auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
    music->setClip(AudioClip::LoadFromFile(testing_support::FixturePath("audio/tone440.ogg")));
    music->Play();

    GameObject* beat = GameObject::Create("Beat");
    beat->AddComponent<MeshFilter>()->mesh = meshes::Cube();
    beat->AddComponent<MeshRenderer>()->setSharedMaterial(MakeMaterial("Body", Color::red()));
    beat->AddComponent<BoxCollider>();
    auto* flight = beat->AddComponent<FlyingBeat>();
    flight->music = music;

    SoundPool pool(20);
    const int hit = pool.Load(Application::assetsPath() + "/ShortHits/HitShort4.ogg");
    ASSERT_GT(hit, 0);

    // 2 s of music at 60 frames per second: the beat is at the play area now.
    Step(120);
    EXPECT_NEAR(music->time(), 2.0f, 1e-4f);
    EXPECT_NEAR(beat->transform()->position().z, 26.0f, 1e-3f);

    const Vector3 finger = camera->WorldToScreenPoint(beat->transform()->position());
    auto hits = Physics::RaycastAll(camera->ScreenPointToRay(finger), 100.0f);
    ASSERT_EQ(hits.size(), 1u);
    ASSERT_EQ(hits[0].gameObject(), beat);
    EXPECT_NEAR(hits[0].point.z, 25.5f, 1e-3f);
    EXPECT_GT(pool.Play(hit, 0.5f), 0);
    beat->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_TRUE(Physics::RaycastAll(camera->ScreenPointToRay(finger), 100.0f).empty());

    // The music's own spectrum shows its tone: 440 Hz at 48 kHz output lies in bin 1 of 64.
    std::vector<float> spectrum(64);
    music->GetSpectrumData(spectrum, 0, FFTWindow::Triangle);
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 1);
    Step();
    EXPECT_EQ(pool.activeStreams(), 1);
}

}  // namespace
