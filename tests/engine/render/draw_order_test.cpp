// The opaque pass draws the surfaces of one node in the mesh's order: a surface listed first
// wins where another of the node lies at the same depth, and hides from the shading what it
// covers of the surfaces after it.

#include <memory>
#include <string>
#include <vector>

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

constexpr glm::ivec2 SHOT{40, 30};

class DrawOrder : public kv::GlTestContext {};

TEST_F(DrawOrder, DrawsTheSurfacesOfOneNodeInTheMeshsOrder) {
    // Enough surfaces of one node for a sort that mixes equal keys to reorder them, all the same
    // square wider than the view at the same depth, in one order and then in the other.
    constexpr int SURFACES = 40;
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        kv::Node root("Root");
        const kv::test::ShotView shot = kv::test::add_shot_view(root, SHOT);
        shot.camera->set_position({0.f, 0.f, 5.f});
        shot.camera->look_at({0.f, 0.f, 0.f});
        auto mesh = std::make_shared<kv::Mesh>();
        for (int k = 0; k < SURFACES; ++k) {
            const int i = reversed ? SURFACES - 1 - k : k;
            kv::Surface s = kv::Mesh::quad({40.f, 40.f})->surface(0);
            auto m = std::make_shared<kv::StandardMaterial>();
            m->name = "square_" + std::to_string(i);
            m->albedo = glm::vec4(float(i) / SURFACES, 1.f - float(i) / SURFACES, 0.5f, 1.f);
            m->unshaded = true;
            s.material = m;
            mesh->add_surface(std::move(s));
        }
        shot.view->add_new_child<kv::MeshInstance3D>("Squares", mesh);

        renderer_->set_pixel_census(true);
        render_shot(*shot.view, reversed ? "draw_order_reversed" : "draw_order");
        renderer_->set_pixel_census(false);
        const auto& census = renderer_->pixel_census();
        const std::string first = "square_" + std::to_string(reversed ? SURFACES - 1 : 0);
        ASSERT_TRUE(census.count(first));
        EXPECT_EQ(census.at(first), int64_t(SHOT.x) * SHOT.y);
        for (const auto& [name, pixels] : census)
            EXPECT_TRUE(name == first || pixels == 0) << name << " shaded " << pixels;
    }
}

} // namespace
