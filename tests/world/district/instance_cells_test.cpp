// InstanceCells: an instanced node cut into ground cells keeps every copy (in order, with its
// colour and custom data) in the cell of its origin, and what the node drew them with (its far
// mesh too).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/world/district/instance_cells.h"

namespace korvane {
namespace {

TEST(InstanceCells, CopiesGoToTheCellOfTheirOriginWithWhatTheNodeDrewThemWith) {
    kv::Node3D parent("StreetLife");
    parent.add_new_child<kv::Node3D>("Before");
    // Copy i stands at xs[i], zs[i]; its colour and custom data carry i.
    const std::vector<glm::vec2> at = {{10, 10}, {150, 20}, {20, 90}, {-30, 5}, {60, 60}, {199, 101}};
    auto mm = std::make_shared<kv::MultiMesh>();
    mm->mesh = kv::Mesh::box({1.f, 2.f, 1.f});
    mm->far_mesh = kv::Mesh::box({1.f, 1.f, 1.f});
    mm->far_from_m = 120.f;
    mm->use_colors = mm->use_custom_data = true;
    mm->set_instance_count(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        mm->set_instance_transform(i, glm::translate(glm::mat4(1.f), {at[i].x, 0.f, at[i].y}));
        mm->set_instance_color(i, {float(i), 0, 0, 1});
        mm->set_instance_custom_data(i, {0, float(i), 0, 0});
    }
    auto material = std::make_shared<kv::StandardMaterial>();
    auto* source = parent.add_new_child<kv::MultiMeshInstance3D>("Poles", mm, material);
    source->cast_shadow = kv::ShadowCasting::OFF;
    source->extra_cull_margin_m = 3.f;
    source->visibility_range_end_m = 200.f;
    source->add_to_group("street");
    source->set_meta("model", std::string("utility_pole"));

    EXPECT_EQ(InstanceCells::split(parent, "Missing", 100.f), nullptr);
    EXPECT_EQ(InstanceCells::split(parent, "Before", 100.f), nullptr); // not instanced
    kv::Node3D* holder = InstanceCells::split(parent, "Poles", 100.f);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(parent.find_child("Poles"), holder);
    EXPECT_EQ(parent.children().size(), 2u);
    ASSERT_NE(holder->get_meta("model"), nullptr);

    // Rows by z, and columns by x within a row; copies keep their order within a cell.
    struct Want {
        const char* name;
        std::vector<int> copies;
    };
    const std::vector<Want> want = {{"Cell_-1_0", {3}}, {"Cell_0_0", {0, 2, 4}}, {"Cell_1_0", {1}}, {"Cell_1_1", {5}}};
    ASSERT_EQ(holder->children().size(), want.size());
    for (size_t c = 0; c < want.size(); ++c) {
        auto* cell = dynamic_cast<kv::MultiMeshInstance3D*>(holder->child(c));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->name(), want[c].name);
        EXPECT_EQ(cell->multimesh()->mesh, mm->mesh);
        EXPECT_EQ(cell->multimesh()->far_mesh, mm->far_mesh);
        EXPECT_EQ(cell->multimesh()->far_from_m, 120.f);
        EXPECT_EQ(cell->material_override, material);
        EXPECT_EQ(cell->cast_shadow, kv::ShadowCasting::OFF);
        EXPECT_EQ(cell->extra_cull_margin_m, 3.f);
        EXPECT_TRUE(cell->is_in_group("street"));
        // The draw distance is measured to the cell's own copies.
        EXPECT_EQ(cell->visibility_range_end_m, 200.f);
        const glm::vec3 size = cell->local_aabb().size();
        EXPECT_FLOAT_EQ(cell->visibility_range_end_margin_m, 0.5f * glm::length(glm::vec2(size.x, size.z)));
        const kv::MultiMesh& part = *cell->multimesh();
        ASSERT_EQ(part.instance_count(), want[c].copies.size()) << want[c].name;
        for (size_t k = 0; k < part.instance_count(); ++k) {
            const int i = want[c].copies[k];
            EXPECT_EQ(glm::vec3(part.instance_transform(k)[3]), glm::vec3(at[size_t(i)].x, 0.f, at[size_t(i)].y));
            EXPECT_EQ(part.instance_color(k).r, float(i));
            EXPECT_EQ(part.instance_custom_data(k).y, float(i));
        }
    }
}

} // namespace
} // namespace korvane
