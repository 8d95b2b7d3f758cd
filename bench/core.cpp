// Engine core costs: the per-frame update of many live components and the cloning of templates.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

// The work in Update is one read and one add, so the time measured is mostly what the engine
// spends on reaching each component.
class Spinner : public Component {
public:
    float angle = 0;
    void Update() override { angle += Time::deltaTime(); }
};

// A component with nothing to do every frame: it must cost nothing after its first frame.
class Idle : public Component {};

class RowLink : public Component {
public:
    // In the template both references point inside the cloned tree: label at the Transform of the
    // row above, spinner at a component on the same cell.
    Ref<Transform> label;
    Ref<Spinner> spinner;
};

void UpdateTenThousandComponents(benchmark::State& state) {
    // The benchmarks here share the engine's static frame state, so each one resets it before
    // building its objects and again at the end.
    FrameLoop::ResetForTests();
    constexpr int kComponents = 10000;
    constexpr int kFrames = 1000;
    for (int i = 0; i < kComponents; ++i) {
        GameObject* o = GameObject::Create("o");
        o->AddComponent<Spinner>();
        o->AddComponent<Idle>();
    }
    FrameLoop::RunFrame(1.0 / 60);  // Start for all, and the idle ones drop out of the frame list
    // One iteration is 1000 frames, so it holds 10000 * 1000 = 10 million Spinner updates. The
    // Idle components are not in that divisor. An iteration of 50 ms would show as 5 ns per
    // update.
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f) FrameLoop::RunFrame(1.0 / 60);
    // Shown as time per component update.
    state.counters["per_update"] =
        benchmark::Counter(static_cast<double>(kComponents) * kFrames,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FrameLoop::ResetForTests();
}

void UpdatePassOnly(benchmark::State& state) {
    FrameLoop::ResetForTests();
    constexpr int kComponents = 10000;
    for (int i = 0; i < kComponents; ++i) GameObject::Create("o")->AddComponent<Spinner>();
    // One whole frame runs untimed first, so the loop below times settled update passes without
    // the other work of RunFrame.
    FrameLoop::RunFrame(1.0 / 60);
    for (auto _ : state) Lifecycle::RunUpdates();
    state.counters["per_update"] = benchmark::Counter(
        static_cast<double>(kComponents), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FrameLoop::ResetForTests();
}

// 200 objects: a root, 19 rows of 10 objects each under it and 10 more below the first row.
GameObject* MakeTemplate() {
    GameObject* root = GameObject::Create("rowTemplate");
    root->SetActive(false);
    // Counts the root as 1. Each row adds itself and nine cells, which gives 1 + 19 * 10 = 191,
    // and the last loop fills up to 200.
    int made = 1;
    for (int r = 0; r < 19; ++r) {
        GameObject* row = GameObject::Create("row", root->transform());
        ++made;
        for (int c = 0; c < 9; ++c, ++made) {
            GameObject* cell = GameObject::Create("cell", row->transform());
            auto* link = cell->AddComponent<RowLink>();
            link->label = row->transform();
            link->spinner = cell->AddComponent<Spinner>();
        }
    }
    GameObject* first = root->transform()->GetChild(0)->gameObject();
    for (; made < 200; ++made) GameObject::Create("extra", first->transform());
    return root;
}

void CloneTwoHundredObjectTemplate(benchmark::State& state) {
    FrameLoop::ResetForTests();
    GameObject* tmpl = MakeTemplate();
    GameObject* parent = GameObject::Create("list");
    constexpr int kClones = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kClones; ++i) benchmark::DoNotOptimize(Instantiate(tmpl, parent->transform()));
        state.PauseTiming();
        // Walks a copy of the child list, because destroying objects may change the list itself.
        // The clean-up runs with the timer paused, and the next batch starts without the last
        // thousand clones.
        for (Transform* child : std::vector<Transform*>(parent->transform()->children())) Destroy(child->gameObject());
        Lifecycle::FreeDestroyed();
        state.ResumeTiming();
    }
    // An iteration of 20 ms would show as 20 us per clone of the whole 200-object tree.
    state.counters["per_clone"] = benchmark::Counter(
        static_cast<double>(kClones), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    FrameLoop::ResetForTests();
}

}  // namespace

BENCHMARK(UpdateTenThousandComponents)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdatePassOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(CloneTwoHundredObjectTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
