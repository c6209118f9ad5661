/*
 * Keeps one process-wide factory, which set_factory replaces and open calls with a road graph,
 * giving null when either the graph or the factory is missing.
 */
#include "src/core/district_link.h"

#include <utility>

namespace korvane {

namespace {
DistrictLink::Factory& factory_store() {
    static DistrictLink::Factory factory;
    return factory;
}
} // namespace

void DistrictLink::set_factory(Factory factory) { factory_store() = std::move(factory); }

std::shared_ptr<DistrictLink> DistrictLink::open(const std::shared_ptr<RoadGraph>& graph) {
    const Factory& factory = factory_store();
    if (!graph || !factory) return nullptr;
    return factory(graph);
}

} // namespace korvane
