/*
 * Keeps one active scene and a queue of loads that replace it. LoadSceneAsync only queues an
 * operation; ProcessPendingLoads works on the front entry alone, so one held back by
 * allowSceneActivation also holds back those behind it. Preparation runs on a worker, which
 * reports through the operation's atomics, while unloading, building and notifying happen inside
 * ProcessPendingLoads.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <mutex>

#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"

namespace engine {
namespace {

struct Registered {
    SceneManager::Builder builder;
    SceneManager::Preparation prepare;
};

struct State {
    // Guards the registry alone. The fields below are used without a lock, so calls that touch
    // them belong on one thread.
    std::mutex registryMutex;
    std::map<std::string, Registered> registry;
    std::deque<std::shared_ptr<AsyncOperation>> pending;
    Scene active{1, ""};
    int nextHandle = 2;
    std::vector<std::function<void(const Scene&)>> loadedListeners;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

void SceneManager::RegisterScene(const std::string& name, Builder builder, Preparation prepare) {
    std::lock_guard lock(S().registryMutex);
    S().registry[name] = Registered{std::move(builder), std::move(prepare)};
}

bool SceneManager::IsRegistered(const std::string& name) {
    std::lock_guard lock(S().registryMutex);
    return S().registry.count(name) != 0;
}

Scene SceneManager::GetActiveScene() { return S().active; }

std::vector<GameObject*> SceneManager::GetRootObjects() { return Lifecycle::RootsOf(S().active.handle); }

void SceneManager::LoadScene(const std::string& name) { LoadSceneAsync(name); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName_ = name;
    if (!IsRegistered(name)) {
        Log::Error("engine", "Scene \"" + name + "\" cannot be loaded: no such scene");
        // Done at once and never queued, so a waiter does not hang; progress stays 0.
        op->done_ = true;
        return op;
    }
    S().pending.push_back(op);
    return op;
}

bool SceneManager::AbandonLoad(const std::shared_ptr<AsyncOperation>& operation) {
    auto& pending = S().pending;
    auto it = std::find(pending.begin(), pending.end(), operation);
    if (it == pending.end()) return false;
    pending.erase(it);
    return true;
}

void SceneManager::AddSceneLoadedListener(std::function<void(const Scene&)> listener) {
    S().loadedListeners.push_back(std::move(listener));
}

void SceneManager::ProcessPendingLoads() {
    State& s = S();
    if (s.pending.empty()) return;
    std::shared_ptr<AsyncOperation> op = s.pending.front();
    Registered scene;
    {
        std::lock_guard lock(s.registryMutex);
        // Copied so that the builder runs without the lock and may itself call RegisterScene or
        // LoadScene.
        scene = s.registry[op->sceneName_];
    }
    if (!op->prepared_) {
        if (!scene.prepare) {
            op->progress_ = 0.9f;
            op->prepared_ = true;
        } else if (!op->preparing_) {
            op->preparing_ = true;
            WorkerPool::Post([op, prepare = scene.prepare] {
                try {
                    // A reported 0.5 shows as 0.45, and 1.5 is clamped to give 0.9.
                    prepare([&op](float p) { op->progress_ = 0.9f * std::clamp(p, 0.0f, 1.0f); });
                } catch (const std::exception& e) {
                    Log::Error("engine", "Preparing scene \"" + op->sceneName_ + "\" failed: " + e.what());
                }
                op->progress_ = 0.9f;
                // Set last: once it is seen, the switch may write progress 1, which a later 0.9
                // would overwrite.
                op->prepared_ = true;
            });
            return;
        } else {
            return;
        }
    }
    if (!op->allowSceneActivation) return;
    // Off the queue before the old scene is unloaded, so AbandonLoad returns false from here on.
    s.pending.pop_front();

    Lifecycle::UnloadScene(s.active.handle);
    Scene next{s.nextHandle++, op->sceneName_};
    s.active = next;
    Lifecycle::SetActiveSceneHandle(next.handle);
    Lifecycle::BeginAwakeBatch();
    try {
        if (scene.builder) scene.builder(next);
    } catch (const std::exception& e) {
        // A failed build still counts as a switch: the old scene is already unloaded, the
        // operation becomes done and the listeners are called.
        Log::Error("engine", "Building scene \"" + next.name + "\" failed: " + e.what());
    }
    Lifecycle::EndAwakeBatch();
    op->progress_ = 1.0f;
    op->done_ = true;
    // Iterates a copy, because a listener may add another and so reallocate the vector; the added
    // one first hears the next switch.
    auto listeners = s.loadedListeners;
    for (auto& listener : listeners) listener(next);
}

void SceneManager::ResetForTests() {
    State& s = S();
    s.pending.clear();
    s.active = Scene{1, ""};
    s.nextHandle = 2;
    s.loadedListeners.clear();
    std::lock_guard lock(s.registryMutex);
    s.registry.clear();
}

}  // namespace engine
