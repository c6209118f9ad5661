#include "engine/render/gpu_handle.h"

namespace kv {

std::vector<GpuObject>& gpu_release_queue() {
    // Never destroyed: resources held in static caches die at exit, after any static queue
    // would already be gone, and still queue their objects here.
    static auto* queue = new std::vector<GpuObject>();
    return *queue;
}

void GpuHandle::release() {
    for (const GpuObject& o : objects)
        if (o.id != 0) gpu_release_queue().push_back(o);
    objects.clear();
    version = UINT64_MAX;
}

} // namespace kv
