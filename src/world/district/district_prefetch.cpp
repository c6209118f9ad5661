#include "src/world/district/district_prefetch.h"

#include "engine/core/worker_pool.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/world/district/district_builder.h"
#include "src/world/district/road_mesh.h"

namespace korvane {

namespace {
DistrictPrefetch* g_installed = nullptr; // set and cleared on the main thread
} // namespace

DistrictPrefetch::DistrictPrefetch(std::string dir) : dir_(std::move(dir)) {
    g_installed = this;
    // The same pieces, made the same way, as DistrictBuilder::build makes them itself.
    worker_ = std::thread([this] {
        made_.data = DistrictData::load_from(dir_, &made_.problem);
        if (!made_.data) return;
        const std::shared_ptr<const DistrictData> data = made_.data;
        kv::WorkerPool pool;
        auto run = [&pool](std::function<void()> fn, const char* what) {
            if (pool.add_task(fn, what) < 0) fn();
        };
        run([this, data] { made_.water = DistrictBuilder::water_mesh(*data); }, "district water");
        run([this, data] { made_.ground = DistrictBuilder::ground_mesh(*data); }, "district ground");
        run([] { RoadMesh::asphalt_texture(); }, "asphalt");
        made_.graph = DistrictGraph::from_data(data);
    }); // the pool waits for its tasks before the thread ends
}

DistrictPrefetch::~DistrictPrefetch() {
    if (worker_.joinable()) worker_.join();
    if (g_installed == this) g_installed = nullptr;
}

std::optional<DistrictPrefetch::Made> DistrictPrefetch::take(const std::string& dir) {
    return g_installed ? g_installed->take_(dir) : std::nullopt;
}

std::optional<DistrictPrefetch::Made> DistrictPrefetch::take_(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (taken_ || dir != dir_) return std::nullopt;
    taken_ = true;
    if (worker_.joinable()) worker_.join();
    return std::move(made_);
}

} // namespace korvane
