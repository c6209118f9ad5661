// A shader material's flat stage works out, once a face, values its fragment stage reads
// through its own flat variables: the picture is the one the same values worked out at every
// pixel give, and the material stays one whose depth follows from its geometry alone.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/shot_view.h"

namespace {

constexpr glm::ivec2 SHOT{96, 72};

// Each face of a box takes a colour of its own normal: worked out per pixel, or once a face.
const char* const PER_PIXEL = R"(
void fragment_stage(inout SurfaceData s, FragmentData f) {
    s.albedo = abs(f.normal) * 0.75 + 0.125;
}
)";

const char* const PER_FACE = R"(
#ifdef VERTEX_STAGE
#define FACE_VALUE flat out
#else
#define FACE_VALUE flat in
#endif
FACE_VALUE vec3 face_colour;
#ifdef VERTEX_STAGE
void flat_stage(VertexData v) {
    face_colour = abs(v.normal) * 0.75 + 0.125;
}
#endif
void fragment_stage(inout SurfaceData s, FragmentData f) {
    s.albedo = face_colour;
}
)";

class FlatStage : public kv::GlTestContext {
protected:
    kv::Image shoot(const char* code, const std::string& name) {
        kv::Node root("Root");
        const kv::test::ShotView shot = kv::test::add_shot_view(root, SHOT);
        shot.camera->set_position({2.2f, 2.6f, 3.f});
        shot.camera->look_at({0.f, 0.f, 0.f});
        auto m = std::make_shared<kv::ShaderMaterial>(code);
        m->unshaded = true;
        shot.view->add_new_child<kv::MeshInstance3D>("Box", kv::Mesh::box({2.f, 2.f, 2.f}), m);
        return render_shot(*shot.view, name);
    }
};

TEST_F(FlatStage, FacesTakeTheValuesTheirFlatStageWorksOut) {
    const kv::Image per_pixel = shoot(PER_PIXEL, "flat_stage_per_pixel");
    const kv::Image per_face = shoot(PER_FACE, "flat_stage_per_face");
    ASSERT_EQ(per_face.width(), SHOT.x);
    // Three faces in view, each of one colour: not the black of the background.
    const glm::ivec4 top(per_face.pixel(SHOT.x / 2, SHOT.y * 3 / 8));
    EXPECT_GT(top.g, top.r + 60);
    EXPECT_GT(top.g, top.b + 60);
    EXPECT_EQ(per_face.data(), per_pixel.data());
}

TEST(FlatStageMaterial, IsNotTakenForAVertexStageThatMovesVertices) {
    const kv::ShaderMaterial m(PER_FACE);
    EXPECT_TRUE(m.has_flat_stage());
    EXPECT_FALSE(m.has_vertex_stage());
    EXPECT_FALSE(kv::ShaderMaterial(PER_PIXEL).has_flat_stage());
}

} // namespace
