/*
 * Drives scene loading frame by frame: immediate and gated background loads, preparation on a
 * worker thread, and abandoned loads. Scene builders registered in SetUp create objects whose
 * components append to the shared `events` list, so a test can compare the order of teardown,
 * build, Awake and Start with an exact list. Nothing switches scenes until Step runs frames, so
 * expectations placed before a Step describe the old scene and those after it the new one.
 */
#include <atomic>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/WorkerPool.h"

using namespace engine;

namespace {

std::vector<std::string> events;

struct Guard {
    int* count;
    ~Guard() { ++*count; }
};

class Loader : public Component {
public:
    std::shared_ptr<AsyncOperation> op;
    int framesAtGate = 0;
    // Must point at a counter before LoadGame runs, because the guard increments through it with
    // no null check.
    int* routineLocalsDestroyed = nullptr;
    Routine LoadGame() {
        Guard guard{routineLocalsDestroyed};
        op = SceneManager::LoadSceneAsync("Game");
        op->allowSceneActivation = false;
        // Frames count only once progress has reached 0.9. If the first check already sees 0.9,
        // the routine suspends with framesAtGate at 1, 2 and 3, and the fourth check opens the
        // gate.
        while (op->progress() < 0.9f || framesAtGate < 3) {
            if (op->progress() >= 0.9f) ++framesAtGate;
            co_await WaitForEndOfFrame{};
        }
        op->allowSceneActivation = true;
        // As this loop has no exit, `guard` can be destroyed only when the suspended coroutine
        // itself is destroyed. That makes the counter proof that the engine freed the routine.
        for (;;) co_await WaitForNextFrame{};  // ends only with the scene
    }
    void OnDestroy() override { events.push_back("Loader.OnDestroy"); }
};

class Coordinator : public Component {
public:
    Ref<GameObject> stage;  // a link the builder sets after AddComponent
    // Tells whether Awake ran before or after the builder filled in `stage`: an Awake run inside
    // AddComponent would record "missing".
    void Awake() override { events.push_back(std::string("Coordinator.Awake stage ") + (stage ? "set" : "missing")); }
    void Start() override { events.push_back("Coordinator.Start"); }
};

class SceneTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list is global and outlives each fixture, so entries from an earlier test would
        // break the exact comparisons.
        events.clear();
        SceneManager::RegisterScene("Menu", [this](const Scene&) {
            auto* loader = GameObject::Create("Menu controller")->AddComponent<Loader>();
            loader->routineLocalsDestroyed = &localsDestroyed;
            // Overwritten by each build of "Menu" and left dangling once that scene is gone, so
            // tests take a Ref before the switch.
            menuLoader = loader;
        });
        SceneManager::RegisterScene("Game", [](const Scene& scene) {
            events.push_back("build " + scene.name);
            auto* gm = GameObject::Create("Game manager")->AddComponent<Coordinator>();
            gm->stage = GameObject::Create("Stage");
        });
    }
    int localsDestroyed = 0;
    Loader* menuLoader = nullptr;
};

TEST_F(SceneTest, BackgroundLoadWaitsForTheGateThenReplacesTheOldScene) {
    SceneManager::LoadScene("Menu");
    Step();
    ASSERT_NE(menuLoader, nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
    EXPECT_EQ(menuLoader->gameObject()->scene().name, "Menu");
    GameObject* kept = GameObject::Create("Connection");
    DontDestroyOnLoad(kept);

    Ref<Loader> loader = menuLoader;
    loader->StartCoroutine(loader->LoadGame());
    Step(2);
    // Prepared, but the gate holds the old scene.
    EXPECT_FLOAT_EQ(loader->op->progress(), 0.9f);
    EXPECT_FALSE(loader->op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
    EXPECT_TRUE(events.empty());

    // The loader owns the other pointer and dies in the switch, so the operation needs a holder of
    // its own to be inspected afterwards.
    std::shared_ptr<AsyncOperation> op = loader->op;
    Step(3);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Game");
    EXPECT_FALSE(loader);
    EXPECT_EQ(localsDestroyed, 1);  // the load routine ended with its scene
    EXPECT_EQ(Routines::runningCount(), 0u);
    EXPECT_EQ(GameObject::Find("Menu controller"), nullptr);
    EXPECT_EQ(GameObject::Find("Connection"), kept);
    EXPECT_EQ(kept->scene().name, "DontDestroyOnLoad");
    ASSERT_NE(GameObject::Find("Game manager"), nullptr);
    EXPECT_EQ(GameObject::Find("Game manager")->scene().name, "Game");
    // The builder's links were in place when the new scene woke; Start came in the switch frame.
    EXPECT_EQ(events, (std::vector<std::string>{"Loader.OnDestroy", "build Game", "Coordinator.Awake stage set",
                                                "Coordinator.Start"}));
}

TEST_F(SceneTest, PreparationRunsOnAWorkerAndReportsProgress) {
    std::atomic<bool> release{false};
    std::atomic<bool> onWorker{false};
    SceneManager::RegisterScene(
        "Heavy", [](const Scene&) { GameObject::Create("Heavy root"); },
        [&](const std::function<void(float)>& report) {
            onWorker = WorkerPool::IsWorkerThread();
            report(0.5f);
            while (!release) std::this_thread::yield();
        });
    auto op = SceneManager::LoadSceneAsync("Heavy");
    Step();
    while (op->progress() < 0.45f) std::this_thread::yield();
    // Preparation fills the first 0.9 of the progress, so a report of 0.5 shows as 0.5 * 0.9 =
    // 0.45.
    EXPECT_FLOAT_EQ(op->progress(), 0.45f);
    Step();
    EXPECT_FALSE(op->isDone());
    release = true;
    WorkerPool::WaitIdle();
    Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(onWorker);
    EXPECT_NE(GameObject::Find("Heavy root"), nullptr);

    // An unknown name yields an operation that is already done, so a caller looping on isDone does
    // not hang.
    auto missing = SceneManager::LoadSceneAsync("Nowhere");
    EXPECT_TRUE(missing->isDone());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Nowhere"));
}

}  // namespace

namespace {
TEST_F(SceneTest, TestsCanBuildAScene) {
    BuildScene("Tiny", [](const Scene&) { GameObject::Create("Camera")->AddComponent<Coordinator>(); });
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Tiny");
    EXPECT_NE(FindObjectOfType<Coordinator>(), nullptr);
    // BuildScene has run Awake and Start by the time it returns, with no Step here. The stage is
    // missing because this builder never links one.
    EXPECT_EQ(events, (std::vector<std::string>{"Coordinator.Awake stage missing", "Coordinator.Start"}));
    EXPECT_EQ(FindObjectsOfType<Coordinator>().size(), 1u);
}
}  // namespace

TEST_F(SceneTest, AnAbandonedLoadLeavesTheSceneAndLetsTheNextLoadThrough) {
    SceneManager::LoadScene("Menu");
    Step();
    auto game = SceneManager::LoadSceneAsync("Game");
    game->allowSceneActivation = false;
    Step(2);
    EXPECT_FLOAT_EQ(game->progress(), 0.9f);

    EXPECT_TRUE(SceneManager::AbandonLoad(game));
    // A load can be abandoned once; the second call finds nothing to drop and returns false.
    EXPECT_FALSE(SceneManager::AbandonLoad(game));
    game->allowSceneActivation = true;
    auto menu = SceneManager::LoadSceneAsync("Menu");
    Ref<Loader> before = menuLoader;
    Step();
    EXPECT_TRUE(menu->isDone());
    // An abandoned operation never becomes done here, even with its gate opened, so code waiting
    // on isDone alone would wait forever.
    EXPECT_FALSE(game->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
    EXPECT_FALSE(before);                                               // a fresh menu, not the old one
    EXPECT_EQ(events, (std::vector<std::string>{"Loader.OnDestroy"}));  // "Game" was never built
}
