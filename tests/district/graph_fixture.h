#pragma once
// Small district bundles for graph, place and route tests: nodes, edges, names, labels
// and places set in code, written with the bundle writer and loaded back.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "tests/fixtures/bundle_writer.h"

namespace korvane::test {

inline kv::Json place_json(const std::string& id, int name, const std::string& district, double x, double z, int node,
                           const std::string& kind = "shop") {
    return {{"id", id}, {"name", name}, {"kind", kind},        {"district", district},
            {"x", x},   {"z", z},       {"access_node", node}, {"landmark", ""}};
}

inline kv::Json label_json(const std::string& id, const std::string& name, double x, double z) {
    return {{"id", id}, {"name", name}, {"x", x}, {"z", z}, {"character", "residential"}};
}

struct GraphFixture {
    BundleWriter writer;

    GraphFixture() {
        writer.manifest["places"] = kv::Json::array();
        writer.manifest["labels"] = kv::Json::array();
        writer.nodes.clear();
        writer.edges.clear();
    }
    void set_names(const std::vector<std::string>& names) { writer.manifest["names"] = names; }
    void add_place(const kv::Json& p) { writer.manifest["places"].push_back(p); }
    void add_label(const kv::Json& l) { writer.manifest["labels"].push_back(l); }
    // A straight run of nodes from (x0, 0, z0) in steps of (dx, 0, dz), joined in order.
    std::vector<int32_t> add_line(int count, float x0, float z0, float dx, float dz, BundleEdge proto = {}) {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(int32_t(writer.nodes.size()));
            writer.nodes.emplace_back(x0 + dx * float(i), 0.f, z0 + dz * float(i));
            if (i > 0) {
                proto.a = ids[size_t(i) - 1];
                proto.b = ids[size_t(i)];
                writer.edges.push_back(proto);
            }
        }
        return ids;
    }

    std::shared_ptr<DistrictGraph> load() {
        auto data = DistrictData::load_from(writer.write());
        EXPECT_TRUE(data) << "fixture bundle did not load";
        if (!data) return nullptr;
        return DistrictGraph::from_data(data);
    }
};

} // namespace korvane::test
