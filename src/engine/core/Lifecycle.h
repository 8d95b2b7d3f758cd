#pragma once
// The engine's bookkeeping of objects and components: roots of every scene, the start queue, the
// flat per-frame list, the destroy queue and the awake batches of scene builds and clones. Used by
// the frame loop and the scene manager; game code goes through GameObject and Component.
#include <functional>
#include <unordered_set>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

namespace detail {
// Instantiate collects the handles copied with the components of a clone here.
void SetClonedRefSink(std::unordered_set<RefBase*>* sink);
}  // namespace detail

class Lifecycle {
public:
    // --- frame phases (FrameLoop) ---
    static void RunStarts();
    static void RunUpdates();
    static void RunLateUpdates();
    static void FreeDestroyed();
    static void RunDelayedDestroys();

    // --- scenes (SceneManager) ---
    static int activeSceneHandle();
    static void SetActiveSceneHandle(int handle);
    // Destroys and frees at once every root of that scene (OnDisable, OnDestroy, routines ended).
    static void UnloadScene(int handle);
    static std::vector<GameObject*> RootsOf(int handle);
    static void MoveToScene(GameObject* root, int handle);
    static const std::vector<GameObject*>& roots();

    // While a batch is open, new objects wait with Awake and OnEnable until the outermost batch
    // closes; then they are awoken in creation order, parents before children.
    static void BeginAwakeBatch();
    static void EndAwakeBatch();

    // Everything gone, as in a fresh process (tests).
    static void ResetForTests();
    static std::size_t liveObjectCount();

    // --- called by GameObject, Component and Transform ---
    static void AddRoot(GameObject* root, int index = -1);
    static void RemoveRoot(GameObject* root);
    static int RootIndex(const GameObject* root);
    static void SetRootIndex(GameObject* root, int index);
    static void OnObjectCreated(GameObject* object);
    static void OnComponentAdded(Component* component);
    // Brings the components of `object`'s subtree in line with its active flags.
    static void RefreshActivation(GameObject* object);
    static void SyncComponent(Component* component);
    static void DestroyObject(Object* object, bool immediate);
    static void DestroyAfter(Object* object, float delaySeconds);
    static void ForgetComponent(Component* component);

private:
    static void AddPerFrame(Component* component);
    static void Compact();
    static void MarkComponentDestroyed(Component* component);
    static void FreeObject(GameObject* root);
    static void FreeComponent(Component* component);
};

class Cloner {
public:
    static GameObject* Clone(const GameObject* original, Transform* parent, const Component* find, Component** found);
};

}  // namespace engine
