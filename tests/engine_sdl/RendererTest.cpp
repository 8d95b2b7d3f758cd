#include <gtest/gtest.h>

#include <cstdlib>

#include "OffscreenRendererTest.h"
#include "engine/ui/TextRendering.h"

using namespace engine;

namespace {

using RendererTest = testing_support::OffscreenRendererTest;

}  // namespace

TEST_F(RendererTest, DrawsQuadsTexturesTextAndMasks) {
    auto font = Font::Default();
    ASSERT_TRUE(font);
    auto picture = std::make_shared<Texture>(2, 2);
    picture->SetPixels(std::vector<Color32>(4, Color32(0, 0, 255, 255)));

    ui::DrawList list;
    list.AddRect(nullptr, 10, 10, 110, 60, 0, 0, 1, 1, Color32(255, 0, 0, 255));
    list.AddRect(picture.get(), 200, 10, 260, 60, 0, 0, 1, 1, Color32(255, 255, 255, 255));
    ui::TextSettings settings;
    settings.font = font.get();
    settings.fontSize = 32;
    settings.width = 300;
    settings.height = 40;
    auto layout = ui::LayoutText("Привет", settings);
    ui::AppendText(list, *font, layout, 10, 150, 1.0f, Color32(255, 255, 255, 255));
    // A masked green quad that may show only inside the mask's square.
    list.BeginMask();
    list.AddRect(nullptr, 130, 100, 170, 140, 0, 0, 1, 1, Color32(255, 255, 255, 255));
    list.EndMask();
    list.AddRect(nullptr, 120, 90, 180, 150, 0, 0, 1, 1, Color32(0, 255, 0, 255));
    // A cut-out: white everywhere in its square except where the mask is.
    list.BeginOutsideMask();
    list.AddRect(nullptr, 160, 110, 190, 135, 0, 0, 1, 1, Color32(255, 255, 255, 255));
    list.EndOutsideMask();
    list.PopMask();
    list.PushClip({250, 100, 270, 120});
    list.AddRect(nullptr, 240, 90, 300, 130, 0, 0, 1, 1, Color32(255, 255, 0, 255));
    list.PopClip();

    renderer->BeginFrame(Color(0, 0, 0, 1));
    renderer->DrawUi(list);
    auto frame = renderer->ReadFrame();
    renderer->EndFrame();
    ASSERT_EQ(frame->width(), 320);

    EXPECT_EQ(frame->GetPixel(50, 30), Color32(255, 0, 0, 255));
    EXPECT_EQ(frame->GetPixel(5, 5), Color32(0, 0, 0, 255));
    EXPECT_EQ(frame->GetPixel(230, 30), Color32(0, 0, 255, 255));
    EXPECT_EQ(frame->GetPixel(150, 120), Color32(0, 255, 0, 255));
    EXPECT_EQ(frame->GetPixel(125, 95), Color32(0, 0, 0, 255));         // outside the mask
    EXPECT_EQ(frame->GetPixel(185, 120), Color32(255, 255, 255, 255));  // cut-out, outside the mask
    EXPECT_EQ(frame->GetPixel(165, 120), Color32(0, 255, 0, 255));      // cut-out, inside the mask
    EXPECT_EQ(frame->GetPixel(260, 110), Color32(255, 255, 0, 255));
    EXPECT_EQ(frame->GetPixel(245, 95), Color32(0, 0, 0, 255));  // outside the clip
    // The text lights pixels inside its measured box and none beyond it.
    int lit = 0, outside = 0;
    for (int y = 140; y < 195; ++y)
        for (int x = 0; x < 320; ++x) {
            bool on = frame->GetPixel(x, y).r > 128;
            if (!on) continue;
            if (x >= 9 && x <= 11 + layout.preferredWidth)
                ++lit;
            else
                ++outside;
        }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(outside, 0);
    // Quads, texture and text share batches: far fewer draw calls than quads.
    EXPECT_LT(renderer->lastUiStats().drawCalls, 8);
    EXPECT_GT(renderer->lastUiStats().quads, 9u);
}
