// On the software rasteriser a large surface is drawn only in the runs whose boxes meet the
// view (and, in the shadow map, the runs whose shadow can reach the view): the picture must
// be the one every run gives, edges and far-reaching shadows included. So must it be with
// the instances of a multimesh left out by their boxes.

#include <cmath>
#include <cstdlib>
#include <memory>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/shot_view.h"

namespace {

class RunCulling : public kv::GlTestContext {
protected:
    void TearDown() override {
        if (renderer_) renderer_->set_run_culling(true);
    }
};

// Mean brightness of the picture's lower half (the ground).
double ground_brightness(const kv::Image& img) {
    double sum = 0.0;
    int n = 0;
    for (int y = img.height() / 2; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x, ++n) {
            const glm::u8vec4 p = img.pixel(x, y);
            sum += double(p.r) + double(p.g) + double(p.b);
        }
    return n ? sum / (3.0 * n) : 0.0;
}

TEST_F(RunCulling, LeavesOutOnlyRunsThatAddNothingToThePicture) {
    kv::Node root("Root");
    auto* view = root.add_new_child<kv::Viewport>("Shot", glm::ivec2(320, 240));
    view->update_mode = kv::ViewportUpdate::DISABLED;
    auto* env = view->add_new_child<kv::WorldEnvironment>("Env");
    env->environment = std::make_shared<kv::Environment>();
    env->environment->ambient_color = {1.f, 1.f, 1.f};
    env->environment->ambient_energy = 0.1f;
    auto* camera = view->add_new_child<kv::Camera3D>("Camera");
    camera->set_position({0.f, 3.f, 0.f});
    camera->look_at({0.f, 0.f, -40.f});
    camera->current = true;
    auto* sun = view->add_new_child<kv::DirectionalLight3D>("Sun");
    sun->shadows = true;
    sun->aim(30.f, 0.f);
    sun->shadow_max_distance_m = 60.f;
    const glm::vec3 d = sun->direction();
    const glm::vec3 across = glm::normalize(glm::vec3(d.x, 0.f, d.z)); // where shadows fall
    const glm::vec3 side = glm::normalize(glm::cross(across, glm::vec3(0.f, 1.f, 0.f)));
    // Aim the camera along the shadows, so the posts behind it throw them into the picture.
    camera->look_at(across * 40.f);

    auto white = std::make_shared<kv::StandardMaterial>();
    white->albedo = {1.f, 1.f, 1.f, 1.f};
    // The ground: 50 runs in rows, crossing the picture's edges and running behind the camera,
    // turned and moved by its node (the runs' boxes are in the mesh's own space).
    auto* ground = view->add_new_child<kv::MeshInstance3D>("Ground", kv::Mesh::plane({400.f, 400.f}, 79, 79), white);
    ground->set_transform(glm::rotate(glm::translate(glm::mat4(1.f), {60.f, 0.f, -50.f}), 2.8f, {0.f, 1.f, 0.f}));
    // A row of tall posts behind the camera, built a storey at a time across the whole row: a
    // run of the top storeys stands 18 m above the ground its shadow falls on.
    kv::Surface posts;
    for (int storey = 0; storey < 20; ++storey)
        for (int i = -30; i <= 30; ++i) {
            const glm::vec3 at = -across * 12.f + side * (2.f * float(i)) + glm::vec3(0.f, float(storey) + 0.5f, 0.f);
            posts.append(kv::Mesh::box_surface({1.6f, 1.f, 1.6f}), glm::translate(glm::mat4(1.f), at));
        }
    auto posts_mesh = std::make_shared<kv::Mesh>();
    posts_mesh->add_surface(std::move(posts));
    auto* row = view->add_new_child<kv::MeshInstance3D>("Posts", posts_mesh, white);
    row->cast_shadow = kv::ShadowCasting::SHADOWS_ONLY;

    // A line of instanced blocks across the view and behind the camera, casting shadows.
    auto blocks = std::make_shared<kv::MultiMesh>();
    blocks->mesh = kv::Mesh::box({1.f, 3.f, 1.f});
    blocks->set_instance_count(80);
    for (size_t i = 0; i < 80; ++i)
        blocks->set_instance_transform(
            i, glm::translate(glm::mat4(1.f), across * 15.f + side * (3.f * float(i) - 120.f) + glm::vec3(0, 1.5f, 0)));
    view->add_new_child<kv::MultiMeshInstance3D>("Blocks", blocks, white);
    renderer_->set_run_culling(false);
    const kv::Image every_run = render_shot(*view, "runs_every");
    const int64_t every_triangles = renderer_->stats().triangles;
    EXPECT_EQ(renderer_->stats().runs_culled, 0);
    renderer_->set_run_culling(true);
    const kv::Image culled = render_shot(*view, "runs_culled");
    EXPECT_GT(renderer_->stats().runs_culled, 10) << "the ground's rows behind the camera";
    EXPECT_GT(renderer_->stats().shadow_runs_culled, 10) << "the ground out of the map, the posts' far side";
    EXPECT_GT(renderer_->stats().instances_culled, 20) << "the blocks beyond the picture's sides";
    EXPECT_GT(renderer_->stats().shadow_instances_culled, 20) << "the blocks beyond the shadow map";
    EXPECT_LT(renderer_->stats().triangles, every_triangles);
    EXPECT_EQ(kv::Image::max_channel_difference(every_run, culled), 0);

    // The posts' shadows are in the picture, or the comparison says little about them.
    row->set_visible(false);
    const kv::Image no_posts = render_shot(*view, "runs_no_posts");
    EXPECT_GT(ground_brightness(no_posts), ground_brightness(culled) + 5.0);
}

TEST_F(RunCulling, KeepsWhatVertexProgramsMoveIntoViewWithinTheNodesMargin) {
    kv::Node root("Root");
    const auto [view, camera] = kv::test::add_shot_view(root, {320, 240});
    camera->fov_deg = 60.f;
    camera->set_position({0.f, 0.f, 0.f});
    camera->look_at({0.f, 0.f, -1.f});
    // Where the picture's right edge is, this far ahead.
    const float edge_per_m = std::tan(glm::radians(30.f)) * 320.f / 240.f;

    // Blocks standing just beyond the right edge, moved 2.5 m left by their vertex program,
    // which the node's margin says.
    auto moved = std::make_shared<kv::ShaderMaterial>(
        "void vertex_stage(inout VertexData v) { v.position.x -= 2.5; }\n"
        "void fragment_stage(inout SurfaceData s, FragmentData f) { s.albedo = vec3(1.0); }");
    moved->unshaded = true;
    // Wide quads turned edge-on beyond the left edge, faced to the camera by their program.
    auto facing = std::make_shared<kv::StandardMaterial>();
    facing->albedo = {1.f, 0.5f, 0.2f, 1.f};
    facing->unshaded = true;
    facing->billboard = kv::BillboardMode::ENABLED;
    auto blocks = std::make_shared<kv::MultiMesh>();
    blocks->mesh = kv::Mesh::box({1.f, 1.f, 1.f});
    auto quads = std::make_shared<kv::MultiMesh>();
    quads->mesh = kv::Mesh::quad({14.f, 1.f});
    blocks->set_instance_count(11);
    quads->set_instance_count(11);
    for (size_t i = 0; i < 10; ++i) {
        const float z = -12.f - 3.f * float(i);
        const float edge = -z * edge_per_m;
        blocks->set_instance_transform(i, glm::translate(glm::mat4(1.f), {edge + 1.5f, -2.f, z}));
        quads->set_instance_transform(i, glm::rotate(glm::translate(glm::mat4(1.f), {-edge - 6.f, 2.f, z}),
                                                     glm::half_pi<float>(), {0.f, 1.f, 0.f}));
    }
    // One of each in the middle, so that each node is in view.
    blocks->set_instance_transform(10, glm::translate(glm::mat4(1.f), {6.f, -4.f, -20.f}));
    quads->set_instance_transform(10, glm::translate(glm::mat4(1.f), {0.f, 4.f, -20.f}));
    auto* moved_node = view->add_new_child<kv::MultiMeshInstance3D>("Moved", blocks, moved);
    moved_node->extra_cull_margin_m = 3.f;
    view->add_new_child<kv::MultiMeshInstance3D>("Facing", quads, facing);

    renderer_->set_run_culling(false);
    const kv::Image every = render_shot(*view, "margin_every");
    renderer_->set_run_culling(true);
    const kv::Image culled = render_shot(*view, "margin_culled");
    EXPECT_EQ(kv::Image::max_channel_difference(every, culled), 0);
    // Both rows reach into the picture at its edges.
    auto lit_near = [&](int x0, int x1) {
        int lit = 0;
        for (int y = 0; y < culled.height(); ++y)
            for (int x = x0; x < x1; ++x)
                lit += culled.pixel(x, y).r > 100;
        return lit;
    };
    EXPECT_GT(lit_near(300, 320), 50) << "the moved blocks";
    EXPECT_GT(lit_near(0, 20), 50) << "the facing quads";
}

} // namespace
