// On the software rasteriser a large surface is drawn only in the runs whose boxes meet the
// view (and, in the shadow map, the runs whose shadow can reach the view): the picture must
// be the one every run gives, edges and far-reaching shadows included. So must it be with
// the instances of a multimesh left out by their boxes.

#include <cstdlib>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"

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

} // namespace
