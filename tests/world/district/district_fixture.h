#pragma once
// A small district for the district builder's tests: 3 x 3 chunks of 400 m (x and z from 0
// to 1200) with a road grid every 200 m, a roundabout at the centre, a river across the first
// row of chunks with an island, the roads over it flagged as bridges, two landmarks, and
// square buildings: 150 in the centre chunk (three batches), 70 in chunk (0, 0) (two), none
// in chunk (2, 0) and 10 in every other chunk. The spawn stands at the grid node (100, 100)
// facing +x, on a road whose width byte is 0.
//
// Test stages stand in for the chunk generators: the roads give each bridge edge a deck
// face, the buildings give each batch a mesh and one collision face per building, and the
// landmarks add a "Crowd" under the chunk when the preset has crowds.
//
// Uses the bundle writer (JSON): include from test sources only.

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/format.h"
#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/multi_mesh_instance_3d.h"
#include "src/district/district_data.h"
#include "src/world/district/chunk_stages.h"
#include "src/world/district/quality_settings.h"
#include "tests/fixtures/bundle_writer.h"

namespace korvane::test {

struct SmallDistrict {
    static constexpr int GRID = 6; // 6 x 6 grid nodes, 200 m apart, from (100, 100)
    static constexpr int ROUNDABOUT_FIRST = GRID * GRID;
    static constexpr int ROUNDABOUT_NODES = 8;
    static constexpr int LONELY_NODE = ROUNDABOUT_FIRST + ROUNDABOUT_NODES; // no edge at all
    static int grid_node(int i, int j) { return j * GRID + i; }
    static glm::vec3 grid_pos(int i, int j) { return {100.f + 200.f * float(i), 0.f, 100.f + 200.f * float(j)}; }
    static int buildings_in(int col, int row) {
        if (col == 1 && row == 1) return 150;
        if (col == 0 && row == 0) return 70;
        if (col == 2 && row == 0) return 0;
        return 10;
    }

    BundleWriter w;

    SmallDistrict() {
        w.nodes.clear();
        w.edges.clear();
        for (int j = 0; j < GRID; ++j)
            for (int i = 0; i < GRID; ++i)
                w.nodes.push_back(grid_pos(i, j));
        for (int k = 0; k < ROUNDABOUT_NODES; ++k) {
            const float a = float(k) * 6.2831853f / ROUNDABOUT_NODES;
            w.nodes.emplace_back(600.f + 30.f * std::cos(a), 0.f, 600.f + 30.f * std::sin(a));
        }
        w.nodes.emplace_back(50.f, 0.f, 1150.f); // the lonely node
        // Rows (row 0: class 0 with width byte 0, the class default), then columns; the columns cross
        // the river between z 150 and 250 as bridges.
        for (int j = 0; j < GRID; ++j)
            for (int i = 0; i + 1 < GRID; ++i)
                w.edges.push_back(BundleEdge{grid_node(i, j), grid_node(i + 1, j), uint8_t(j == 0 ? 0 : 2), 3,
                                             uint8_t(j == 0 ? 0 : 20), 0});
        for (int i = 0; i < GRID; ++i)
            for (int j = 0; j + 1 < GRID; ++j)
                w.edges.push_back(
                    BundleEdge{grid_node(i, j), grid_node(i, j + 1), 3, uint8_t(j == 0 ? 3 | 4 : 3), 16, 0});
        for (int k = 0; k < ROUNDABOUT_NODES; ++k)
            w.edges.push_back(
                BundleEdge{ROUNDABOUT_FIRST + k, ROUNDABOUT_FIRST + (k + 1) % ROUNDABOUT_NODES, 3, 1, 14, 0});

        kv::Json& m = w.manifest;
        m["outline_local"] = kv::Json::array({{0, 0}, {1200, 0}, {1200, 1200}, {0, 1200}});
        m["spawn"] = {{"x", 100}, {"z", 100}, {"yaw_deg", -90}, {"node", grid_node(0, 0)}};
        m["water"] = kv::Json::array(
            {{{"ring", kv::Json::array({{0, 150}, {1200, 150}, {1200, 250}, {0, 250}})},
              {"holes", kv::Json::array({kv::Json::array({{600, 190}, {650, 190}, {650, 210}, {600, 210}})})}}});
        m["landmarks"] = kv::Json::array({{{"id", "lm_marche"},
                                           {"name", "Marché"},
                                           {"tier", 1},
                                           {"model", "composition:marche"},
                                           {"x", 500},
                                           {"z", 500},
                                           {"yaw_deg", 0},
                                           {"size_x", 40},
                                           {"size_z", 30},
                                           {"height_m", 0},
                                           {"building", ""}},
                                          {{"id", "lm_phare"},
                                           {"name", "Phare"},
                                           {"tier", 1},
                                           {"model", "phare"},
                                           {"x", 1000},
                                           {"z", 1000},
                                           {"yaw_deg", 0},
                                           {"size_x", 0},
                                           {"size_z", 0},
                                           {"height_m", 20},
                                           {"building", ""}}});
        m["places"].push_back({{"id", "p_marche"},
                               {"name", 0},
                               {"kind", "market"},
                               {"district", "centre"},
                               {"x", 500},
                               {"z", 480},
                               {"access_node", grid_node(2, 2)},
                               {"landmark", "lm_marche"}});
        m["places"].push_back({{"id", "p_lonely"},
                               {"name", 0},
                               {"kind", "shop"},
                               {"district", "centre"},
                               {"x", 50},
                               {"z", 1150},
                               {"access_node", LONELY_NODE},
                               {"landmark", ""}});
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                BundleChunk c;
                c.col = col;
                c.row = row;
                c.file = kv::str_format("chunks/c_%d_%d.bin", col, row);
                for (int b = 0; b < buildings_in(col, row); ++b)
                    c.add_square(float(col) * 400.f + 20.f + float(b % 15) * 24.f,
                                 float(row) * 400.f + 270.f + float(b / 15) * 12.f);
                for (size_t e = 0; e < w.edges.size(); ++e) {
                    const glm::vec3 mid = (w.nodes[size_t(w.edges[e].a)] + w.nodes[size_t(w.edges[e].b)]) * 0.5f;
                    if (int(mid.x / 400.f) == col && int(mid.z / 400.f) == row) c.edge_refs.push_back(int32_t(e));
                }
                w.chunks.push_back(std::move(c));
            }
        w.write();
    }
    const std::string& dir() const { return w.dir(); }
};

// Each bridge edge of the chunk gives one deck triangle; the light-detail flag is noted.
struct TestRoads : RoadStage {
    std::vector<bool>* light_flags = nullptr;
    ChunkRoads build(const ChunkContext& ctx, const std::vector<int32_t>&, bool light_detail) override {
        if (light_flags) light_flags->push_back(light_detail);
        ChunkRoads out;
        out.roads = kv::Mesh::box({1.f, 0.1f, 1.f});
        for (int32_t e : ctx.chunk.edge_refs) {
            if (!(ctx.data.edge_flags[size_t(e)] & 4)) continue;
            const glm::vec3 a = ctx.data.node_positions[size_t(ctx.data.edge_a[size_t(e)])];
            const glm::vec3 b = ctx.data.node_positions[size_t(ctx.data.edge_b[size_t(e)])];
            out.bridge_deck_faces.insert(out.bridge_deck_faces.end(),
                                         {a + glm::vec3(-4, 0, 0), b + glm::vec3(4, 0, 0), b + glm::vec3(-4, 0, 0)});
        }
        return out;
    }
};

// A mesh per batch and one upright collision triangle per building footprint.
struct TestBuildings : BuildingStage {
    BuildingBatch build(const std::vector<BuildingRecord>& batch, const std::vector<LabelRecord>&) override {
        BuildingBatch out;
        out.mesh = kv::Mesh::box({1.f, 1.f, 1.f});
        for (const BuildingRecord& b : batch) {
            if (b.ring.size() < 2) continue;
            const glm::vec2 p = b.ring[0], q = b.ring[1];
            out.collision_faces.insert(out.collision_faces.end(),
                                       {{p.x, 0.f, p.y}, {q.x, 0.f, q.y}, {q.x, float(b.height_m), q.y}});
        }
        return out;
    }
};

// A "Crowd" under "Landmarks" in every chunk built with crowds.
struct TestLandmarks : LandmarkStage {
    void place(ChunkContext& ctx) override {
        auto* holder = ctx.node.add_new_child<kv::Node3D>("Landmarks");
        if (!ctx.quality.crowd) return;
        auto mm = std::make_shared<kv::MultiMesh>();
        mm->mesh = kv::Mesh::box({0.5f, 1.8f, 0.5f});
        holder->add_new_child<kv::MultiMeshInstance3D>("Crowd", mm, nullptr);
    }
};

inline ChunkStages test_stages(std::vector<bool>* light_flags = nullptr) {
    ChunkStages s;
    auto roads = std::make_unique<TestRoads>();
    roads->light_flags = light_flags;
    s.roads = std::move(roads);
    s.buildings = std::make_unique<TestBuildings>();
    s.landmarks = std::make_unique<TestLandmarks>();
    return s;
}

} // namespace korvane::test
