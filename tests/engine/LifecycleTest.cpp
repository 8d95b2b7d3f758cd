/*
 * Checks when component callbacks run as objects are created, switched on and off and destroyed.
 * Recorder components write each callback into one shared list, Step runs frames, and Take hands
 * out the entries gathered since the previous Take, so an expectation covers just the actions
 * between two Takes. A test can also hang an action on a callback to change objects in the middle
 * of a frame. The last two tests leave the trace aside and check delayed destruction and lookup.
 */
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

std::vector<std::string> calls;

// Records its callbacks as "<object>.<callback>" and runs an optional action inside each.
class Recorder : public Component {
public:
    // Empty by default, which Note skips. On an active object AddComponent has already run Awake
    // and OnEnable when it returns, so an action for either of those needs an inactive object
    // first.
    std::function<void(Recorder&)> onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", onStart); }
    void Update() override { Note("Update", onUpdate); }
    void LateUpdate() override { Note("LateUpdate", onLateUpdate); }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }

private:
    // The entry is written before the action runs, so callbacks set off by the action appear after
    // their cause: an Update that deactivates B reads "A.Update", "B.OnDisable".
    void Note(const char* what, const std::function<void(Recorder&)>& action) {
        calls.push_back(gameObject()->name + "." + what);
        if (action) action(*this);
    }
};

using Calls = std::vector<std::string>;

class LifecycleTest : public testing_support::EngineTest {
protected:
    // The list outlives a single test. Clearing it after the base SetUp also drops whatever was
    // recorded while that ran.
    void SetUp() override {
        EngineTest::SetUp();
        calls.clear();
    }
    // Empties the list as it returns it. A call whose result is ignored throws away the entries of
    // the preparation steps.
    Calls Take() { return std::exchange(calls, {}); }
};

TEST_F(LifecycleTest, RunsCallbacksInTheDocumentedOrder) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Calls{"A.Awake", "A.OnEnable"}));

    // Start waits for the first frame and runs once; the second frame has only the two updates.
    Step();
    EXPECT_EQ(Take(), (Calls{"A.Start", "A.Update", "A.LateUpdate"}));
    Step();
    EXPECT_EQ(Take(), (Calls{"A.Update", "A.LateUpdate"}));

    // The frame spent inactive must add nothing, and reactivation must not repeat Start. One Take
    // over both frames shows either mistake.
    a->SetActive(false);
    Step();
    a->SetActive(true);
    Step();
    EXPECT_EQ(Take(), (Calls{"A.OnDisable", "A.OnEnable", "A.Update", "A.LateUpdate"}));

    // A disabled component sits out the frame, and Destroy itself records nothing: OnDestroy waits
    // for the next Step.
    a->GetComponent<Recorder>()->SetEnabled(false);
    Step();
    Destroy(a);
    EXPECT_EQ(Take(), (Calls{"A.OnDisable"}));
    Step();
    EXPECT_EQ(Take(), (Calls{"A.OnDestroy"}));  // disabled already: no second OnDisable
}

TEST_F(LifecycleTest, ComponentsCreatedDuringAFrameStartInTheNextFrame) {
    GameObject* a = GameObject::Create("A");
    auto* r = a->AddComponent<Recorder>();
    // The child count keeps this to a single B; without it every Update of A would create another.
    r->onUpdate = [](Recorder& self) {
        if (!self.gameObject()->transform()->childCount())
            GameObject::Create("B", self.transform())->AddComponent<Recorder>();
    };
    Step();
    // B wakes inside A's Update, hence before A.LateUpdate, but gets no update of its own in this
    // frame.
    EXPECT_EQ(Take(), (Calls{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "B.Awake", "B.OnEnable", "A.LateUpdate"}));
    Step();
    // Each phase passes over all objects before the next begins: Start, then Update of A and B,
    // then LateUpdate of both.
    EXPECT_EQ(Take(), (Calls{"B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectsAreAwokenOnTheirFirstActivation) {
    GameObject* parent = GameObject::Create("P");
    // Switched off before the child exists, so adding the component to C cannot wake it.
    parent->SetActive(false);
    GameObject* child = GameObject::Create("C", parent->transform());
    auto* r = child->AddComponent<Recorder>();
    r->SetEnabled(false);
    Step();
    EXPECT_EQ(Take(), Calls{});
    EXPECT_FALSE(child->activeInHierarchy());
    // activeSelf is the object's own flag, which the inactive parent leaves alone;
    // activeInHierarchy takes the parent into account.
    EXPECT_TRUE(child->activeSelf());

    parent->SetActive(true);  // Awake even though the component is disabled; no OnEnable
    Step();
    EXPECT_EQ(Take(), (Calls{"C.Awake"}));
    r->SetEnabled(true);
    Step();
    EXPECT_EQ(Take(), (Calls{"C.OnEnable", "C.Start", "C.Update", "C.LateUpdate"}));
}

// What one component does inside a callback, and what both components see in that frame.
TEST_F(LifecycleTest, ActivationChangesInsideCallbacksTakeEffectAtOnce) {
    struct Case {
        const char* name;
        // Called after the first frame, to hang the actions on two objects that are already
        // running.
        std::function<void(Recorder& a, GameObject* b)> arrange;
        Calls expected;
    };
    std::vector<Case> cases = {
        {"deactivate a later object in Update",
         [](Recorder& a, GameObject* b) { a.onUpdate = [b](Recorder&) { b->SetActive(false); }; },
         {"A.Update", "B.OnDisable", "A.LateUpdate"}},
        {"destroy a later object in Update",
         [](Recorder& a, GameObject* b) { a.onUpdate = [b](Recorder&) { Destroy(b); }; },
         {"A.Update", "A.LateUpdate", "B.OnDisable", "B.OnDestroy"}},
        {"destroy itself in Update",
         [](Recorder& a, GameObject*) { a.onUpdate = [](Recorder& self) { Destroy(self.gameObject()); }; },
         {"A.Update", "B.Update", "B.LateUpdate", "A.OnDisable", "A.OnDestroy"}},
        {"deactivate itself in LateUpdate, reactivated by the other",
         [](Recorder& a, GameObject* b) {
             // A is switched off within its own LateUpdate and on again within B's. It gets
             // OnEnable at once but no second LateUpdate in that frame.
             a.onLateUpdate = [](Recorder& self) { self.gameObject()->SetActive(false); };
             b->GetComponent<Recorder>()->onLateUpdate = [&a](Recorder&) { a.gameObject()->SetActive(true); };
         },
         {"A.Update", "B.Update", "A.LateUpdate", "A.OnDisable", "B.LateUpdate", "A.OnEnable"}},
        {"disable itself inside OnDisable of the other",
         [](Recorder& a, GameObject* b) {
             // B.OnDisable runs nested inside A.Update and disables A there. A finishes that
             // Update and then misses its LateUpdate, while B misses both updates.
             a.onUpdate = [b](Recorder&) { b->SetActive(false); };
             b->GetComponent<Recorder>()->onDisable = [&a](Recorder&) { a.SetEnabled(false); };
         },
         {"A.Update", "B.OnDisable", "A.OnDisable"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the objects of the previous case, which would otherwise go on recording.
        FrameLoop::ResetForTests();
        auto* a = GameObject::Create("A")->AddComponent<Recorder>();
        GameObject* b = GameObject::Create("B");
        b->AddComponent<Recorder>();
        // This frame uses up Awake, OnEnable and Start; dropping its entries leaves only the frame
        // under test.
        Step();
        Take();
        c.arrange(*a, b);
        Step();
        EXPECT_EQ(Take(), c.expected);
    }
}

TEST_F(LifecycleTest, ObjectsBuiltInADeferredScopeWakeWhenItEnds) {
    {
        // Holds back the callbacks until the closing brace destroys it. Then A gets both Awake and
        // OnEnable before its child B gets either.
        DeferredAwake scope;
        GameObject* a = GameObject::Create("A");
        a->AddComponent<Recorder>();
        GameObject::Create("B", a->transform())->AddComponent<Recorder>();
        EXPECT_EQ(Take(), Calls{});
    }
    EXPECT_EQ(Take(), (Calls{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
}

TEST_F(LifecycleTest, AwakeThatDeactivatesItsObjectGetsNoOnEnable) {
    GameObject* a = GameObject::Create("A");
    // Inactive first, so that onAwake can be set before Awake runs.
    a->SetActive(false);
    auto* r = a->AddComponent<Recorder>();
    // Runs inside the SetActive(true) below and wins over it: the object ends inactive, with
    // neither OnEnable nor Start.
    r->onAwake = [](Recorder& self) { self.gameObject()->SetActive(false); };
    a->SetActive(true);
    Step();
    EXPECT_EQ(Take(), (Calls{"A.Awake"}));
    EXPECT_FALSE(a->activeSelf());
}

TEST_F(LifecycleTest, DestroyDetachesAtOnceAndFreesAtTheEndOfTheFrame) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* child = GameObject::Create("Child", a->transform());
    auto* r = child->AddComponent<Recorder>();
    // A Ref tests false as soon as its object is destroyed, even while the memory still exists.
    Ref<GameObject> aRef = a;
    Ref<Recorder> rRef = r;
    Step();
    Take();

    bool sawSelfGone = false;
    // Captures locals by reference, which works because the action runs only in the Step below,
    // while they are in scope.
    r->onUpdate = [&](Recorder& self) {
        Destroy(a);
        // Gone for everyone at once, yet this very object is still safe to touch.
        sawSelfGone = !rRef && !aRef && self.gameObject()->name == "Child";
    };
    Step();
    EXPECT_TRUE(sawSelfGone);
    EXPECT_EQ(root->transform()->childCount(), 0);
    EXPECT_EQ(GameObject::Find("Child"), nullptr);
    // Destroying the parent takes Child along: it finishes its Update, gets no LateUpdate and is
    // torn down in the same frame.
    EXPECT_EQ(Take(), (Calls{"Child.Update", "Child.OnDisable", "Child.OnDestroy"}));
    EXPECT_EQ(aRef.get(), nullptr);
    EXPECT_EQ(aRef.rawPointer(), nullptr);  // freed

    // Destroying a single component leaves its object.
    auto* other = root->AddComponent<Recorder>();
    // Destroyed before its first frame, so the trace has no Start.
    Destroy(other);
    EXPECT_EQ(root->GetComponent<Recorder>(), nullptr);
    Step();
    EXPECT_EQ(Take(), (Calls{"Root.Awake", "Root.OnEnable", "Root.OnDisable", "Root.OnDestroy"}));
    EXPECT_FALSE(root->destroyed());
}

TEST_F(LifecycleTest, DestroyInsideTeardownCallbacksFreesEachObjectOnce) {
    GameObject* panel = GameObject::Create("Panel");
    auto* a = GameObject::Create("A", panel->transform())->AddComponent<Recorder>();
    GameObject* b = GameObject::Create("B", panel->transform());
    b->AddComponent<Recorder>();
    GameObject* outside = GameObject::Create("Outside");
    outside->AddComponent<Recorder>();
    // B is already going down with the panel when A asks for it again; its callbacks must still
    // come once.
    a->onDisable = [b](Recorder&) { DestroyImmediate(b); };
    // Outside is not part of the panel. Its teardown starts only after B.OnDestroy, so the
    // teardown in progress finishes first.
    a->onDestroy = [outside](Recorder&) { DestroyImmediate(outside); };
    Step();
    Take();
    Destroy(panel);
    Step();
    EXPECT_EQ(Take(), (Calls{"Outside.Update", "Outside.LateUpdate", "A.OnDisable", "B.OnDisable", "A.OnDestroy",
                             "B.OnDestroy", "Outside.OnDisable", "Outside.OnDestroy"}));
    EXPECT_EQ(GameObject::Find("Outside"), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForGameTime) {
    GameObject* a = GameObject::Create("A");
    Ref<GameObject> ref = a;
    Destroy(a, 0.5f);
    // 4 x 0.1 = 0.4 s is short of the 0.5 s delay; two more steps make 0.6 s. Neither check sits
    // on the limit, where rounding would decide.
    Step(4, 0.1);
    EXPECT_TRUE(ref);
    Step(2, 0.1);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, FindsObjectsByNameAndPathAndComponentsInChildren) {
    GameObject* canvas = GameObject::Create("Canvas");
    GameObject* panel = GameObject::Create("Panel", canvas->transform());
    GameObject* button = GameObject::Create("Button", panel->transform());
    button->AddComponent<Recorder>();
    EXPECT_EQ(GameObject::Find("Button"), button);
    EXPECT_EQ(GameObject::Find("Canvas/Panel/Button"), button);
    // A path has to name each level, so leaving out Panel finds nothing.
    EXPECT_EQ(GameObject::Find("Canvas/Button"), nullptr);
    EXPECT_EQ(canvas->transform()->Find("Panel/Button"), button->transform());
    EXPECT_EQ(canvas->GetComponentInChildren<Recorder>(), button->GetComponent<Recorder>());

    // Button's own flag stays on; the inactive parent is enough to hide it from the lookups that
    // skip inactive objects.
    panel->SetActive(false);
    EXPECT_EQ(GameObject::Find("Button"), nullptr);
    EXPECT_EQ(canvas->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_NE(canvas->GetComponentInChildren<Recorder>(true), nullptr);
    EXPECT_EQ(canvas->transform()->Find("Panel/Button"), button->transform());  // inactive included
    // The search begins at the object itself, so it finds Button's own Transform and not Panel's.
    EXPECT_EQ(button->GetComponentInParent<Transform>(), button->transform());
}

}  // namespace
