#pragma once
// Scenes are built in code: a builder registered under the scene's name creates its objects and
// sets their links. Loading a scene replaces the active one at the start of a frame: the old
// scene's objects are destroyed (their routines end with them), objects kept with
// DontDestroyOnLoad stay, then the builder runs and the new objects are awoken once it is done.
//
// A background load first runs the scene's optional preparation on a worker thread (progress
// 0 → 0.9), then waits while allowSceneActivation is false, then switches (progress 1, isDone).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"

namespace engine {

class AsyncOperation {
public:
    float progress() const { return progress_.load(); }
    bool isDone() const { return done_.load(); }
    // While false the load stops at 0.9 and the old scene stays; set it true to switch.
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return sceneName_; }

private:
    friend class SceneManager;
    std::string sceneName_;
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> done_{false};
    std::atomic<bool> prepared_{false};
    bool preparing_ = false;
};

class SceneManager {
public:
    using Builder = std::function<void(const Scene& scene)>;
    // Runs on a worker thread; reports its progress from 0 to 1. It must not touch scene objects.
    using Preparation = std::function<void(const std::function<void(float)>& reportProgress)>;

    static void RegisterScene(const std::string& name, Builder builder, Preparation prepare = {});
    static bool IsRegistered(const std::string& name);

    static Scene GetActiveScene();
    // Switches at the start of the next frame.
    static void LoadScene(const std::string& name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    // Drops a load that has not switched yet: the current scene stays and the operation never
    // becomes done. False when the load had already switched or was never pending.
    static bool AbandonLoad(const std::shared_ptr<AsyncOperation>& operation);

    // Every root object of the active scene, in order.
    static std::vector<GameObject*> GetRootObjects();

    // Listeners hear each switch after the new scene has been built and awoken.
    static void AddSceneLoadedListener(std::function<void(const Scene&)> listener);

    // Called by the frame loop at the start of each frame.
    static void ProcessPendingLoads();
    // Forgets pending loads, the active scene and the registered builders.
    static void ResetForTests();
};

}  // namespace engine
