// The pixel census counts, by material, the pixels each shades in a frame: a box in front of a
// wall shades its own pixels of the picture, and the wall those the box leaves it.

#include <memory>

#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/shot_view.h"

namespace {

constexpr glm::ivec2 SHOT{80, 60};

std::shared_ptr<kv::StandardMaterial> plain(const char* name, glm::vec3 colour) {
    auto m = std::make_shared<kv::StandardMaterial>();
    m->name = name;
    m->albedo = glm::vec4(colour, 1.f);
    m->unshaded = true;
    return m;
}

class PixelCensus : public kv::GlTestContext {};

TEST_F(PixelCensus, CountsThePixelsEachMaterialShadesInTheFrame) {
    kv::Node root("Root");
    const kv::test::ShotView shot = kv::test::add_shot_view(root, SHOT);
    shot.camera->set_position({0.f, 0.f, 6.f});
    shot.camera->look_at({0.f, 0.f, 0.f});
    // A wall wider than the view behind a box that covers part of it.
    shot.view->add_new_child<kv::MeshInstance3D>("Wall", kv::Mesh::box({40.f, 40.f, 1.f}), plain("wall", {0, 0, 1}))
        ->set_position({0.f, 0.f, -4.f});
    shot.view->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({2.f, 2.f, 2.f}), plain("box", {1, 0, 0}));

    renderer_->set_pixel_census(true);
    const kv::Image picture = render_shot(*shot.view, "pixel_census");
    renderer_->set_pixel_census(false);
    ASSERT_EQ(picture.width(), SHOT.x);
    int64_t red = 0;
    for (int y = 0; y < SHOT.y; ++y)
        for (int x = 0; x < SHOT.x; ++x)
            red += picture.pixel(x, y).r > 128 ? 1 : 0;
    const auto& census = renderer_->pixel_census();
    ASSERT_TRUE(census.count("box") && census.count("wall"));
    EXPECT_GT(red, 100);
    EXPECT_EQ(census.at("box"), red);
    // Drawn front to back: the wall shades only what the box leaves of the picture.
    EXPECT_EQ(census.at("wall"), int64_t(SHOT.x) * SHOT.y - red);

    // Off, the next frame counts nothing.
    renderer_->render_viewport(*shot.view);
    EXPECT_TRUE(renderer_->pixel_census().empty());
}

} // namespace
