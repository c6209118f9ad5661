#include "engine/render/surface_runs.h"

#include <algorithm>

namespace kv {

void SurfaceRuns::split(size_t count, std::vector<DrawRange>& out) {
    out.clear();
    for (size_t first = 0; first < count; first += PLAIN_RUN)
        out.push_back({uint32_t(first), uint32_t(std::min<size_t>(PLAIN_RUN, count - first))});
}

} // namespace kv
