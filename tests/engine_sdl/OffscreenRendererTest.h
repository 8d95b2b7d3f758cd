#pragma once
// A fixture with an offscreen window and the GLES renderer on it, for tests that read back frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "OffscreenWindow.h"
#include "TestSupport.h"
#include "engine/backend/gles3/Renderer.h"

namespace testing_support {

class OffscreenRendererTest : public EngineTest {
protected:
    static constexpr int kWidth = 320, kHeight = 240;

    void SetUp() override {
        EngineTest::SetUp();
        std::string error;
        window = engine::sdl::Window::Open(OffscreenWindowOptions(kWidth, kHeight), &error);
        ASSERT_TRUE(window) << error;
        renderer = engine::gles3::Renderer::Create(*window);
        ASSERT_TRUE(renderer);
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<engine::sdl::Window> window;
    std::unique_ptr<engine::gles3::Renderer> renderer;
};

}  // namespace testing_support
