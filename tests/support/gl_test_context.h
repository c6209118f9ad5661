#pragma once
// The fixture base of tests that draw with the GL backend: one hidden window and its
// renderer for the whole test suite, made before its first test and freed after its last.
// Each test skips when there is no GL 3.3 context; a derived SetUp calls this one first
// and returns when IsSkipped(). Pictures are taken with render_shot.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/gl_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/image.h"
#include "engine/render/viewport.h"

namespace kv {

class GlTestContext : public ::testing::Test {
protected:
    static void SetUpTestSuite() { open(64, 64); }
    // A suite whose main view draws into the window sizes it as its pictures.
    static void open(int width, int height) {
        window_ = GlWindow::create("gl test", width, height, true).release();
        if (window_) renderer_ = GlRenderer::create().release();
    }
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        if (!renderer_) GTEST_SKIP() << "no GL 3.3 context (needs SDL_VIDEODRIVER=offscreen and Mesa)";
    }
    // The view drawn and read back; with KORVANE_SHOT_DIR set, also written there as
    // <name>.png for a look.
    static kv::Image render_shot(kv::Viewport& view, const std::string& name) {
        renderer_->render_viewport(view);
        kv::Image img = view.get_image();
        if (const char* dir = std::getenv("KORVANE_SHOT_DIR")) img.save_png(std::string(dir) + "/" + name + ".png");
        return img;
    }

    inline static GlWindow* window_ = nullptr;
    inline static GlRenderer* renderer_ = nullptr;
};

} // namespace kv
