// The UI's per-frame cost on a long list: a scroll view of 200 rows (a picture and two texts
// each), laid out and batched every frame, headless and drawn with the GLES renderer.
#include <benchmark/benchmark.h>

// The window options the SDL tests use.
#include "../tests/engine_sdl/OffscreenWindow.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/WorkerPool.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Builds Canvas > Scroll View > Content > rows, each row holding a picture, a title and an author
// line. The reference resolution equals the 720 x 1280 screen both benchmarks use, so sizes here
// can be read as pixels. The returned ScrollRect is what the benchmarks move each frame.
ScrollRect* BuildList(int rows) {
    GameObject* root = CreateUiObject("Canvas", nullptr);
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>()->referenceResolution = {720, 1280};
    GameObject* view = CreateUiObject("Scroll View", root->transform());
    RectOf(view)->StretchToParent();
    view->AddComponent<Image>()->color = Color(0.1f, 0.1f, 0.1f, 1);
    view->AddComponent<RectMask>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    GameObject* content = CreateUiObject("Content", view->transform());
    RectTransform* c = RectOf(content);
    // Anchored along the view's top edge with the pivot on that edge, so the content is as wide as
    // the view and grows downwards as rows are added.
    c->SetAnchors({0, 1}, {1, 1});
    c->SetPivot({0.5f, 1});
    c->SetSizeDelta({0, 0});
    auto* column = content->AddComponent<VerticalLayoutGroup>();
    column->childForceExpandHeight = false;
    column->spacing = 4;
    // The content's height comes from the column: 200 rows of 96 with 199 gaps of 4 make 19996,
    // against a view 1280 high, so about 13 rows show at a time.
    content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = c;

    // One texture and one sprite serve all the rows, so the row count doesn't add textures.
    auto cover = std::make_shared<Texture>(64, 64);
    cover->SetPixels(std::vector<Color32>(64 * 64, Color32(200, 80, 40, 255)));
    auto sprite = Sprite::Create(cover);
    for (int i = 0; i < rows; ++i) {
        GameObject* row = CreateUiObject("Row", content->transform());
        row->AddComponent<LayoutElement>()->preferredHeightValue = 96;
        row->AddComponent<Image>()->color = Color(0.2f, 0.2f, 0.25f, 1);
        GameObject* picture = CreateUiObject("Cover", row->transform());
        RectTransform* p = RectOf(picture);
        p->SetAnchors({0, 0.5f}, {0, 0.5f});
        p->SetSizeDelta({80, 80});
        p->SetAnchoredPosition({50, 0});
        picture->AddComponent<Image>()->sprite = sprite;
        GameObject* title = CreateUiObject("Title", row->transform());
        RectTransform* t = RectOf(title);
        // The title takes the row's upper half and the author the lower; with 8 cut from each,
        // both are 40 high in a row of 96. Both start at x 100, right of the picture.
        t->SetAnchors({0, 0.5f}, {1, 1});
        t->SetOffsetMin({100, 0});
        t->SetOffsetMax({-10, -8});
        auto* titleText = title->AddComponent<Text>();
        // The row number makes each string different, and the Cyrillic word needs glyphs beyond
        // ASCII.
        titleText->SetText("Track number " + std::to_string(i) + " — Трек");
        titleText->fontSize = 28;
        GameObject* author = CreateUiObject("Author", row->transform());
        RectTransform* a = RectOf(author);
        a->SetAnchors({0, 0}, {1, 0.5f});
        a->SetOffsetMin({100, 8});
        a->SetOffsetMax({-10, 0});
        auto* authorText = author->AddComponent<Text>();
        // The tags bring rich text into the measured cost.
        authorText->SetText("<color=#AAAAAA>mapper</color> <b>" + std::to_string(i * 7) + "</b>");
        authorText->fontSize = 20;
    }
    return scroll;
}

// The library may call a benchmark function several times while it settles the iteration count,
// and each call builds its own list, so each ends by clearing the engine's state.
void Reset() { FrameLoop::ResetForTests(); }

void BM_ListLayoutAndBatchHeadless(benchmark::State& state) {
    MainThread::SetCurrentThreadAsMain();
    Application::SetScreenSize(720, 1280);
    ScrollRect* scroll = BuildList(200);
    DrawList list;
    // Runs from 1 down by 0.01 a frame and jumps back to 1 once it reaches 0, about 100 frames a
    // pass. A step is some 187 units, nearly two rows, so the visible rows keep changing.
    float position = 1;
    for (auto _ : state) {
        // Scrolling a little each frame, as a player does.
        position = position <= 0 ? 1 : position - 0.01f;
        scroll->SetVerticalNormalizedPosition(position);
        // The same list is reused for each frame, so it is emptied before being filled again.
        list.Clear();
        UiSystem::BuildDrawList(list);
        benchmark::DoNotOptimize(list.indices().data());
    }
    // These counters describe the last frame, not an average.
    state.counters["batches"] = static_cast<double>(list.batches().size());
    state.counters["quads"] = static_cast<double>(list.quadCount());
    Reset();
}
BENCHMARK(BM_ListLayoutAndBatchHeadless)->Unit(benchmark::kMillisecond);

void BM_ListFrameGl(benchmark::State& state) {
    MainThread::SetCurrentThreadAsMain();
    sdl::SdlBackend backend(testing_support::OffscreenWindowOptions(720, 1280));
    backend.openAudio = false;
    // Leaves before the list is built, so there is nothing to reset on this path.
    if (!backend.Open()) {
        state.SkipWithError("no GL context");
        return;
    }
    ScrollRect* scroll = BuildList(200);
    float position = 1;
    for (auto _ : state) {
        position = position <= 0 ? 1 : position - 0.01f;
        scroll->SetVerticalNormalizedPosition(position);
        backend.Draw();
    }
    // Finishing the GPU work is part of a frame.
    backend.renderer()->ReadFrame();
    state.counters["drawCalls"] = backend.renderer()->lastUiStats().drawCalls;
    state.counters["quads"] = static_cast<double>(backend.renderer()->lastUiStats().quads);
    // The scene is reset while the backend is still open, and only then is the backend closed.
    Reset();
    backend.Close();
}
BENCHMARK(BM_ListFrameGl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
