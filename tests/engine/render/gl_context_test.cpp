// Drawing in more than one GL context in one process: windows made one after the other (a
// window made anew) and two alive at once. The scene, its meshes and textures and the
// process-wide glyph atlas outlive each context and are drawn again in the next.

#include <cstdlib>
#include <memory>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/platform/gl_window.h"
#include "engine/render/camera_3d.h"
#include "engine/render/font.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gpu_handle.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"

namespace {

// A window, its context and the renderer drawing in it; freed with its context current.
struct Seat {
    std::unique_ptr<kv::GlWindow> window;
    std::unique_ptr<kv::GlRenderer> renderer;
    ~Seat() {
        if (window) window->make_current();
        renderer.reset();
    }
};

std::unique_ptr<Seat> open_seat() {
    auto seat = std::make_unique<Seat>();
    seat->window = kv::GlWindow::create("gl context test", 64, 64, true);
    if (seat->window) seat->renderer = kv::GlRenderer::create();
    return seat->renderer ? std::move(seat) : nullptr;
}

kv::Image shot(Seat& seat, kv::Viewport& view) {
    seat.window->make_current();
    seat.renderer->render_viewport(view);
    return view.get_image();
}

std::shared_ptr<kv::StandardMaterial> flat(std::shared_ptr<kv::Texture> texture) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->unshaded = true;
    m->fog = false;
    m->albedo_texture = std::move(texture);
    return m;
}

std::shared_ptr<kv::Texture> checker() {
    kv::Image img(2, 2, {230, 40, 30, 255});
    img.set_pixel(1, 0, {30, 200, 60, 255});
    img.set_pixel(0, 1, {40, 60, 220, 255});
    auto t = kv::Texture::from_image(img, kv::TextureFilter::NEAREST, false);
    t->srgb = false;
    return t;
}

// A textured box, a row of instanced posts with their own colours, and over them a texture
// and a word drawn in 2D.
std::unique_ptr<kv::Viewport> build_view(std::shared_ptr<kv::Font> font) {
    auto view = std::make_unique<kv::Viewport>("View", glm::ivec2(96, 64));
    auto* cam = view->add_new_child<kv::Camera3D>("Camera");
    cam->set_position({0.f, 1.f, 5.f});
    cam->look_at({0.f, 0.f, 0.f});
    const std::shared_ptr<kv::Texture> tex = checker();
    view->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({2.f, 2.f, 2.f}), flat(tex));
    auto mm = std::make_shared<kv::MultiMesh>();
    mm->mesh = kv::Mesh::box({0.3f, 1.f, 0.3f});
    mm->use_colors = true;
    mm->set_instance_count(3);
    for (size_t i = 0; i < 3; ++i) {
        mm->set_instance_transform(i, glm::translate(glm::mat4(1.f), {-2.f + float(i) * 2.f, -1.2f, 1.5f}));
        mm->set_instance_color(i, glm::vec4(float(i) / 2.f, 0.8f, 1.f - float(i) / 2.f, 1.f));
    }
    view->add_new_child<kv::MultiMeshInstance3D>("Posts", mm, flat(nullptr));
    view->draw_2d.connect([tex, font](kv::Canvas& c) {
        c.draw_texture_rect(tex, kv::Rect2(2, 2, 16, 16));
        c.draw_text(*font, "Taxi", 18, {50, 20}, {1.f, 1.f, 1.f, 1.f});
    });
    return view;
}

std::shared_ptr<kv::Font> load_font() {
    const char* root = std::getenv("KORVANE_SOURCE_DIR");
    return kv::Font::load(std::string(root ? root : ".") + "/assets/fonts/IBMPlexSans-Bold.woff2");
}

void expect_same(const kv::Image& shot, const kv::Image& reference) {
    ASSERT_EQ(shot.width(), reference.width());
    ASSERT_EQ(shot.height(), reference.height());
    EXPECT_LT(kv::Image::differing_share(shot, reference, 2), 0.001);
}

} // namespace

TEST(GlContexts, ASceneKeptAcrossContextsDrawsTheSamePictureInEach) {
    auto font = load_font();
    ASSERT_NE(font, nullptr);
    const kv::GpuCounts before = kv::gpu_live_counts();
    auto view = build_view(font);
    auto first = open_seat();
    if (!first) GTEST_SKIP() << "no GL 3.3 context (needs SDL_VIDEODRIVER=offscreen and Mesa)";
    const kv::Image reference = shot(*first, *view);
    ASSERT_FALSE(reference.empty());
    // The box, its checker and the 2D layer all show.
    ASSERT_GT(kv::Image::differing_share(reference, kv::Image(96, 64, reference.pixel(95, 63)), 2), 0.2);
    first.reset();
    // What the first context held went with it.
    EXPECT_EQ(kv::gpu_live_counts(), before);

    // A window made anew.
    auto second = open_seat();
    ASSERT_NE(second, nullptr);
    expect_same(shot(*second, *view), reference);
    // Two alive at once, each drawing in turn; then the newer one goes first.
    auto third = open_seat();
    ASSERT_NE(third, nullptr);
    expect_same(shot(*third, *view), reference);
    expect_same(shot(*second, *view), reference);
    expect_same(shot(*third, *view), reference);
    third.reset();
    expect_same(shot(*second, *view), reference);
}

TEST(GlContexts, AMeshFreedAfterItsContextEndedTakesNothingFromTheNextContext) {
    auto font = load_font();
    ASSERT_NE(font, nullptr);
    auto first = open_seat();
    if (!first) GTEST_SKIP() << "no GL 3.3 context (needs SDL_VIDEODRIVER=offscreen and Mesa)";
    // Drawn first in its context, the early view's objects bear the same names as the ones the
    // next context makes first.
    auto early = build_view(font);
    shot(*first, *early);
    first.reset();

    auto second = open_seat();
    ASSERT_NE(second, nullptr);
    auto view = build_view(font);
    const kv::Image reference = shot(*second, *view);
    early.reset();
    expect_same(shot(*second, *view), reference);
}
