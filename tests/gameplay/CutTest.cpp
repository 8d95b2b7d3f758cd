// Cut judging and the touch sabers: arrow directions, which saber may cut which beat, the nearer
// of two beats, the bomb depth rule, touch-down frames and the saber side from where a touch began.
#include <cmath>

#include "PlaySceneFixture.h"

namespace play_test {
namespace {

using InGame::Game::Beats::IBeat;
using InGame::Game::Beats::Blocks::ArrowAccepts;
using InGame::Game::Beats::Blocks::SwipeAngle;

TEST(ArrowCutTest, AnArrowIsCutWithin45DegreesOfItsDirectionInclusive) {
    struct Case {
        Sub arrow;
        float swipeAngle;  // from straight up, anticlockwise
        bool cut;
    };
    const Case cases[] = {
        {Sub::Right, 270, true},     {Sub::Right, 225, true},   {Sub::Right, 315, true}, {Sub::Right, 224, false},
        {Sub::Right, 316, false},    {Sub::Right, 90, false},   {Sub::Down, 180, true},  {Sub::Down, 135, true},
        {Sub::Down, 225, true},      {Sub::Down, 134, false},   {Sub::Down, 0, false},   {Sub::Up, 0, true},
        {Sub::Up, 45, true},         {Sub::Up, 315, true},      {Sub::Up, 46, false},    {Sub::Up, 314, false},
        {Sub::UpLeft, 45, true},     {Sub::UpLeft, 91, false},  {Sub::Left, 90, true},   {Sub::DownLeft, 135, true},
        {Sub::DownRight, 225, true}, {Sub::UpRight, 315, true}, {Sub::UpRight, 0, true}, {Sub::UpRight, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArrowAccepts(c.arrow, c.swipeAngle), c.cut) << int(c.arrow) << " at " << c.swipeAngle;
}

TEST(ArrowCutTest, SwipeAnglesCountFromUpAnticlockwise) {
    EXPECT_FLOAT_EQ(SwipeAngle({0, 1}), 0);
    EXPECT_FLOAT_EQ(SwipeAngle({-1, 0}), 90);
    EXPECT_FLOAT_EQ(SwipeAngle({0, -1}), 180);
    EXPECT_FLOAT_EQ(SwipeAngle({1, 0}), 270);
    // 40 degrees above the horizontal to the right cuts a Right arrow, 50 below it does not.
    float r = 0.01745329f;
    EXPECT_TRUE(ArrowAccepts(Sub::Right, SwipeAngle({std::cos(40 * r), std::sin(40 * r)})));
    EXPECT_FALSE(ArrowAccepts(Sub::Right, SwipeAngle({std::cos(50 * r), -std::sin(50 * r)})));
}

class CutTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        Play({});
        ASSERT_TRUE(gm()->ready());
    }

    // A beat of this record placed in front of the camera at (x, y, depth), flying on from there.
    IBeat* Place(BeatCubeClass record, engine::Vector3 where) {
        records_.push_back(std::make_unique<BeatCubeClass>(record));
        bm()->SpawnBeatCube(records_.back().get());
        IBeat* beat = bm()->ActiveBeats.back();
        beat->Placement()->SetPosition(where);
        beat->SetArrivalTime(bm()->ArrivalForDepth(where.z, *beat->GetClass()));
        return beat;
    }
    engine::Vector2 ScreenOf(engine::Vector3 world) const {
        engine::Vector3 s = gm()->cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // A finger goes down at `from` (one frame), then moves to `to` (one frame).
    void Swipe(int finger, engine::Vector2 from, engine::Vector2 to) {
        engine::Input::FingerDown(finger, from);
        Step();
        engine::Input::FingerMove(finger, to);
        Step();
    }
    int cuts() const { return replay().CubesSliced; }
    float area() const { return bm()->playAreaZ; }
    float eye() const { return gm()->cam->transform()->position().y; }

    std::vector<std::unique_ptr<BeatCubeClass>> records_;
};

TEST_F(CutTest, ALeftFingerNeverCutsARightBeatAndEitherFingerCutsAnEitherBeat) {
    struct Case {
        int saberType;
        bool leftFinger;
        bool cut;
    };
    const Case cases[] = {{1, true, false},   {-1, true, true}, {0, true, true},
                          {-1, false, false}, {1, false, true}, {0, false, true}};
    int finger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "saber " << c.saberType << (c.leftFinger ? " left" : " right"));
        float x = c.leftFinger ? -2.0f : 2.0f;
        IBeat* beat = Place(Beat(0, 1, Type::Point, c.saberType), engine::Vector3(x, eye(), area()));
        int before = cuts();
        engine::Vector2 at = ScreenOf(beat->Placement()->position());
        Swipe(finger, at + engine::Vector2(0, 70), at);
        EXPECT_EQ(cuts() - before, c.cut ? 1 : 0);
        engine::Input::FingerUp(finger, at);
        Step();
        ++finger;
        if (!beat->IsGone()) beat->Destroy();
        Step();
    }
}

TEST_F(CutTest, TheSaberSideIsTakenFromWhereTheTouchBegan) {
    // A finger that starts on the right half and crosses into the left half drives the right saber.
    IBeat* right = Place(Beat(0, 0, Type::Point, 1), engine::Vector3(-2.5f, eye(), area()));
    engine::Vector2 at = ScreenOf(right->Placement()->position());
    engine::Vector2 start(engine::Application::screenWidth() * 0.8f, at.y);
    Swipe(1, start, at);
    EXPECT_EQ(cuts(), 1);
    EXPECT_EQ(sabers()->inputTouchesStartPoses.at(1).x, start.x);
}

TEST_F(CutTest, ATouchDownFrameCutsNothing) {
    IBeat* beat = Place(Beat(0, 1), engine::Vector3(-1, eye(), area()));
    engine::Input::FingerDown(1, ScreenOf(beat->Placement()->position()));
    Step();
    EXPECT_EQ(cuts(), 0);
    EXPECT_FALSE(beat->IsGone());
}

TEST_F(CutTest, TheNearerOfTwoBeatsIsCut) {
    IBeat* far = Place(Beat(0, 1), engine::Vector3(0, eye(), area() + 6));
    IBeat* near = Place(Beat(0, 1), engine::Vector3(0, eye(), area() - 2));
    engine::Vector2 at = ScreenOf(near->Placement()->position());
    Swipe(1, at + engine::Vector2(0, 80), at);
    EXPECT_EQ(cuts(), 1);
    EXPECT_TRUE(static_cast<InGame::Game::Beats::Blocks::BeatCube*>(near)->isDead);
    EXPECT_FALSE(static_cast<InGame::Game::Beats::Blocks::BeatCube*>(far)->isDead);
}

TEST_F(CutTest, ABombBehindThePlayAreaIsNotHitWhileACubeUpTo10BehindIs) {
    struct Case {
        Type type;
        float behind;
        bool hit;
    };
    const Case cases[] = {
        {Type::Bomb, 3.0f, false}, {Type::Bomb, -1.5f, true}, {Type::Point, 8.0f, true}, {Type::Point, 13.0f, false}};
    int finger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " at +" << c.behind);
        IBeat* beat = Place(Beat(0, 1, c.type), engine::Vector3(-1.5f, eye(), area() + c.behind));
        // A hit bomb is freed at the end of its frame: look at it afterwards through a handle only.
        engine::Ref<engine::Component> alive(dynamic_cast<engine::Component*>(beat));
        int judged = replay().CubesSliced + replay().Missed;
        engine::Vector2 at = ScreenOf(beat->Placement()->position());
        Swipe(finger, at + engine::Vector2(0, 60), at);
        EXPECT_EQ(replay().CubesSliced + replay().Missed - judged, c.hit ? 1 : 0);
        engine::Input::FingerUp(finger++, at);
        Step();
        if (alive && !beat->IsGone()) beat->Destroy();
        Step();
    }
}

TEST_F(CutTest, ASecondFingerOnTheSameHalfIsIgnoredWhileTheFirstIsHeld) {
    engine::Vector2 rest(300, 200);
    engine::Input::FingerDown(1, rest);
    Step();
    IBeat* beat = Place(Beat(0, 1), engine::Vector3(-2, eye(), area()));
    engine::Vector2 at = ScreenOf(beat->Placement()->position());
    engine::Input::FingerMove(1, rest + engine::Vector2(1, 0));
    Swipe(2, at + engine::Vector2(0, 60), at);
    EXPECT_EQ(cuts(), 0);
}

TEST_F(CutTest, ACutCubeFadesAndIsNeverCountedAsPassed) {
    // Cut two frames after it is placed, a frame short of the miss depth, so that it drifts past
    // the miss depth as it fades.
    float v = bm()->BeatSpeed(Beat(0, 1)) / 60;
    IBeat* beat = Place(Beat(0, 1), engine::Vector3(-1, eye(), bm()->maxDistance + 2.5f * v));
    // Once its fade ends the cube is freed: look at it afterwards through a handle only.
    engine::Ref<engine::Component> alive(dynamic_cast<engine::Component*>(beat));
    engine::Vector2 at = ScreenOf(beat->Placement()->position());
    Swipe(1, at + engine::Vector2(0, 60), at);
    ASSERT_EQ(cuts(), 1);
    ASSERT_TRUE(alive);
    ASSERT_GT(beat->Placement()->position().z, bm()->maxDistance);
    bool passedTheMissDepth = false;
    for (int i = 0; i < 200 && alive; ++i) {
        Step();
        if (alive) passedTheMissDepth |= beat->Placement()->position().z <= bm()->maxDistance;
    }
    EXPECT_TRUE(passedTheMissDepth);
    EXPECT_FALSE(alive) << "freed once faded";
    EXPECT_EQ(replay().Missed, 0);
    EXPECT_EQ(cuts(), 1);
}

}  // namespace
}  // namespace play_test
