// A multimesh with a far level draws each instance once: with its far mesh when the centre of
// the instance's box lies beyond the far distance from the camera, with its mesh otherwise,
// whether or not the instances are culled one by one. The picture must be the one of two plain
// multimeshes holding those instances, at every camera position.

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/shot_view.h"

namespace {

class FarLevel : public kv::GlTestContext {
protected:
    void TearDown() override {
        if (renderer_) renderer_->set_run_culling(true);
    }
};

std::shared_ptr<kv::Mesh> coloured_box(const glm::vec3& size, const glm::vec4& colour) {
    auto mesh = kv::Mesh::box(size);
    auto m = std::make_shared<kv::StandardMaterial>();
    m->albedo = colour;
    mesh->set_surface_material(0, m);
    return mesh;
}

TEST_F(FarLevel, EachInstanceIsDrawnOnceWithTheMeshOfItsDistance) {
    kv::Node root("Root");
    const auto [view, camera] = kv::test::add_shot_view(root, {320, 240}, 1.f);
    camera->fov_deg = 60.f;

    // A red tall box near, a green low one far; the far mesh is smaller, but the instances'
    // boxes (and so their distances) are the near mesh's.
    const auto near_mesh = coloured_box({1.f, 3.f, 1.f}, {1.f, 0.f, 0.f, 1.f});
    const auto far_mesh = coloured_box({1.f, 1.5f, 1.f}, {0.f, 1.f, 0.f, 1.f});
    const float from = 40.f;
    std::vector<glm::mat4> at;
    for (int i = 0; i < 24; ++i) // a zigzag going away from the camera, some beyond the picture's sides
        at.push_back(glm::translate(glm::mat4(1.f), {float(i % 2 ? i : -i) * 1.5f, 0.f, -6.f - 5.f * float(i)}));
    auto levels = std::make_shared<kv::MultiMesh>();
    levels->mesh = near_mesh;
    levels->far_mesh = far_mesh;
    levels->far_from_m = from;
    levels->set_instance_count(at.size());
    for (size_t i = 0; i < at.size(); ++i)
        levels->set_instance_transform(i, at[i]);
    auto* node = view->add_new_child<kv::MultiMeshInstance3D>("Levels", levels);
    node->set_position({0.f, -1.f, 0.f});

    struct Case {
        float camera_z;
        bool culling;
    };
    const std::vector<Case> cases = {{0.f, true}, {0.f, false}, {-37.f, true}, {-70.f, false}, {-100.f, true}};
    for (const Case& c : cases) {
        const std::string shot = "far_level_" + std::to_string(&c - cases.data());
        SCOPED_TRACE(testing::Message() << "camera at z " << c.camera_z << (c.culling ? "" : ", no culling"));
        renderer_->set_run_culling(c.culling);
        camera->set_position({0.f, 1.f, c.camera_z});
        camera->look_at({0.f, 0.f, c.camera_z - 10.f});
        node->set_visible(true);
        const kv::Image drawn = render_shot(*view, shot);
        const int64_t triangles = renderer_->stats().triangles;

        // The same instances split by hand into two plain multimeshes.
        auto near_part = std::make_shared<kv::MultiMesh>(), far_part = std::make_shared<kv::MultiMesh>();
        near_part->mesh = near_mesh;
        far_part->mesh = far_mesh;
        int far_count = 0;
        for (const glm::mat4& t : at) {
            const glm::vec3 centre = glm::vec3(node->transform() * t * glm::vec4(near_mesh->aabb().center(), 1.f));
            const bool far = glm::distance(centre, camera->global_position()) > from;
            kv::MultiMesh& part = far ? *far_part : *near_part;
            far_count += far ? 1 : 0;
            part.set_instance_count(part.instance_count() + 1);
            part.set_instance_transform(part.instance_count() - 1, t);
        }
        node->set_visible(false);
        std::vector<kv::Node*> added;
        for (const auto& part : {near_part, far_part}) {
            auto* n = view->add_new_child<kv::MultiMeshInstance3D>("Part", part);
            n->set_position(node->position());
            added.push_back(n);
        }
        const kv::Image expected = render_shot(*view, shot + "_expected");
        EXPECT_EQ(kv::Image::max_channel_difference(drawn, expected), 0);
        if (!c.culling) {
            EXPECT_EQ(triangles, renderer_->stats().triangles);
        }
        for (kv::Node* n : added)
            view->remove_child(n).reset();
        EXPECT_GT(far_count, 0) << "every case has instances beyond the far distance";
    }
}

} // namespace
