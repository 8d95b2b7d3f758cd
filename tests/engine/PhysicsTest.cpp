/*
 * Checks ray casts against colliders placed in a scene. Each test places objects, casts and
 * compares distances worked out from position and size; between casts it moves, disables or
 * destroys objects to see that the next cast knows. Most casts run without a Step in between, so
 * such changes have to count at once. The last test starts from a screen point and lets the camera
 * make the ray.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

using namespace engine;

namespace {

class PhysicsTest : public testing_support::EngineTest {
protected:
    // The collider keeps its default size, on which the expected distances rest: a box at z = 10
    // is 1 deep and is hit at 9.5.
    template <class T>
    T* Place(const char* name, Vector3 position) {
        GameObject* object = GameObject::Create(name);
        object->transform()->SetPosition(position);
        return object->AddComponent<T>();
    }
};

// A cube, a ball and a hold line one behind the other along the ray.
TEST_F(PhysicsTest, RaycastAllReturnsEveryHitNearestFirstWithPointDistanceAndObject) {
    // Created farthest first, so the nearest-first result cannot come from the order of creation.
    auto* line = Place<CapsuleCollider>("Line", {0, 0, 30});
    line->direction = CapsuleCollider::Axis::Z;
    // The height includes the rounded ends: 10 around z = 30 runs from 25 to 35, so the ray meets
    // it at 25.
    line->height = 10.0f;
    line->radius = 0.5f;
    auto* ball = Place<SphereCollider>("Ball", {0, 0, 20});
    auto* cube = Place<BoxCollider>("Cube", {0, 0, 10});
    Place<BoxCollider>("Aside", {5, 0, 10});

    auto hits = Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), 100.0f);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject()->name, "Cube");
    EXPECT_EQ(hits[0].collider, cube);
    EXPECT_NEAR(hits[0].distance, 9.5f, 1e-4f);
    EXPECT_NEAR(hits[0].point.z, 9.5f, 1e-4f);
    EXPECT_EQ(hits[1].collider, ball);
    EXPECT_NEAR(hits[1].distance, 19.5f, 1e-4f);
    EXPECT_EQ(hits[2].collider, line);
    EXPECT_NEAR(hits[2].distance, 25.0f, 1e-4f);
    EXPECT_EQ(hits[2].transform(), line->transform());

    // The range limit cuts the far ones off; a ray beside everything hits nothing.
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), 19.0f).size(), 1u);
    // Ends at 9, short of the cube's face at 9.5; the range of 19 above still reached the cube but
    // not the ball at 19.5.
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), 9.0f).size(), 0u);
    EXPECT_TRUE(Physics::RaycastAll(Ray({0, 3, 0}, {0, 0, 1}), 100.0f).empty());
    RaycastHit first;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), first, 100.0f));
    EXPECT_EQ(first.collider, cube);
}

TEST_F(PhysicsTest, CollidersFollowTheirObjectsAndLeaveWhenSwitchedOff) {
    auto* cube = Place<BoxCollider>("Cube", {0, 0, 10});
    const Ray ray({0, 0, 0}, {0, 0, 1});
    cube->transform()->SetPosition({0, 0, 4});
    // Scale 2 makes the half depth 1, so the face lies at 4 - 1 = 3.
    cube->transform()->SetLocalScale({2, 2, 2});
    auto hits = Physics::RaycastAll(ray, 100.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 3.0f, 1e-4f);

    cube->SetEnabled(false);
    EXPECT_TRUE(Physics::RaycastAll(ray, 100.0f).empty());
    cube->SetEnabled(true);
    cube->gameObject()->SetActive(false);
    EXPECT_TRUE(Physics::RaycastAll(ray, 100.0f).empty());
    cube->gameObject()->SetActive(true);
    EXPECT_EQ(Physics::RaycastAll(ray, 100.0f).size(), 1u);
    Destroy(cube->gameObject());
    // A destroyed collider is out of the casts at once; the list of colliders is checked only
    // after the frame has ended.
    EXPECT_TRUE(Physics::RaycastAll(ray, 100.0f).empty());
    Step();
    EXPECT_TRUE(Physics::colliders().empty());
}

// A box keeps its inverse placement between casts: moving it, or its parent, within one frame
// must still be seen by the next cast.
TEST_F(PhysicsTest, ABoxMovedBetweenTwoCastsOfOneFrameIsHitWhereItIsNow) {
    GameObject* parent = GameObject::Create("Field");
    auto* cube = Place<BoxCollider>("Cube", {0, 0, 10});
    cube->transform()->SetParent(parent->transform());
    const Ray ray({0, 0, 0}, {0, 0, 1});
    // This cast makes the box store its placement, which each move below has to make stale.
    ASSERT_EQ(Physics::RaycastAll(ray, 100.0f).size(), 1u);
    EXPECT_NEAR(Physics::RaycastAll(ray, 100.0f)[0].distance, 9.5f, 1e-4f);
    cube->transform()->SetPosition({0, 0, 6});
    EXPECT_NEAR(Physics::RaycastAll(ray, 100.0f)[0].distance, 5.5f, 1e-4f);
    // The box follows its parent from 6 to 4, and its face lies at 3.5.
    parent->transform()->SetPosition({0, 0, -2});
    EXPECT_NEAR(Physics::RaycastAll(ray, 100.0f)[0].distance, 3.5f, 1e-4f);
    parent->transform()->SetLocalScale({1, 1, 4});
    // The parent's scale of 4 stretches offset and box: centre at 4 x 6 - 2 = 22, half depth 2,
    // face at 20.
    EXPECT_NEAR(Physics::RaycastAll(ray, 100.0f)[0].distance, 4 * 6 - 2 - 2.0f, 1e-3f);
    // The box now spans x 2.5 to 3.5, beside the ray.
    parent->transform()->SetPosition({3, 0, -2});
    EXPECT_TRUE(Physics::RaycastAll(ray, 100.0f).empty());
}

TEST_F(PhysicsTest, ATouchRayFromTheCameraFindsTheBeatUnderTheFinger) {
    // Set first because the pixel positions below depend on it: the centre is 640, 360.
    Application::SetScreenSize(1280, 720);
    GameObject* eye = GameObject::Create("Main Camera");
    eye->transform()->SetPosition({0, 1, -5});
    auto* camera = eye->AddComponent<Camera>();
    ASSERT_EQ(Camera::main(), camera);
    auto* beat = Place<BoxCollider>("Beat", {2, 1, 20});
    // From world to screen and back to a ray, which must meet the beat at its front face, 20 - 0.5
    // = 19.5.
    const Vector3 screen = camera->WorldToScreenPoint({2, 1, 20});
    auto hits = Physics::RaycastAll(camera->ScreenPointToRay(screen), 100.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, beat);
    EXPECT_NEAR(hits[0].point.z, 19.5f, 1e-3f);
    // Centre of the screen: straight ahead; a corner: past the beat.
    EXPECT_NEAR(camera->ScreenPointToRay({640, 360, 0}).direction.z, 1.0f, 1e-5f);
    EXPECT_TRUE(Physics::RaycastAll(camera->ScreenPointToRay({0, 0, 0}), 100.0f).empty());
}

}  // namespace
