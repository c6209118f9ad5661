#include "engine/render/gpu_handle.h"

namespace kv {

std::vector<GpuObject>& gpu_release_queue() {
    static std::vector<GpuObject> queue;
    return queue;
}

void GpuHandle::release() {
    for (const GpuObject& o : objects)
        if (o.id != 0) gpu_release_queue().push_back(o);
    objects.clear();
    version = UINT64_MAX;
}

} // namespace kv
