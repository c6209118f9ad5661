#include "engine/render/gpu_handle.h"

namespace kv {

std::vector<GpuObject>& gpu_release_queue() {
    // Never destroyed: resources held in static caches die at exit, after any static queue
    // would already be gone, and still queue their objects here.
    static auto* queue = new std::vector<GpuObject>();
    return *queue;
}

namespace {

GpuCounts& live() {
    static GpuCounts counts;
    return counts;
}

} // namespace

GpuCounts gpu_live_counts() { return live(); }

void gpu_note_created(const GpuObject& object) {
    if (object.kind == GpuKind::BUFFER) ++live().buffers;
    if (object.kind == GpuKind::TEXTURE) ++live().textures;
    live().bytes += object.bytes;
}

void gpu_note_upload(GpuObject& object, int64_t bytes) {
    live().bytes += bytes - object.bytes;
    object.bytes = bytes;
}

void gpu_note_deleted(const GpuObject& object) {
    if (object.kind == GpuKind::BUFFER) --live().buffers;
    if (object.kind == GpuKind::TEXTURE) --live().textures;
    live().bytes -= object.bytes;
}

void GpuHandle::release() {
    for (const GpuObject& o : objects)
        if (o.id != 0) gpu_release_queue().push_back(o);
    objects.clear();
    version = UINT64_MAX;
}

} // namespace kv
