#pragma once
// GPU objects that a resource owns once the GL backend has uploaded it. A resource
// never touches GL itself: when it dies its objects are queued, and the backend
// deletes them at its next frame. Headless runs never fill a handle.

#include <cstdint>
#include <utility>
#include <vector>

namespace kv {

enum class GpuKind { BUFFER, TEXTURE, VERTEX_ARRAY, FRAMEBUFFER, RENDERBUFFER };

struct GpuObject {
    GpuKind kind = GpuKind::BUFFER;
    uint32_t id = 0;
    int64_t bytes = 0; // data uploaded into it (buffers and textures)
};

// The GPU buffers and textures the backend holds for resources, and their bytes: made and not
// yet deleted. Main thread (the GL thread) only.
struct GpuCounts {
    int64_t buffers = 0;
    int64_t textures = 0;
    int64_t bytes = 0;
    bool operator==(const GpuCounts&) const = default;
};
GpuCounts gpu_live_counts();
// The backend's notes: an object was made, its data was (re)uploaded, it was deleted.
void gpu_note_created(const GpuObject& object);
void gpu_note_upload(GpuObject& object, int64_t bytes);
void gpu_note_deleted(const GpuObject& object);

class GpuHandle {
public:
    GpuHandle() = default;
    // Copies of a resource upload their own objects.
    GpuHandle(const GpuHandle&) {}
    GpuHandle& operator=(const GpuHandle&) { return *this; }
    ~GpuHandle() { release(); }

    std::vector<GpuObject> objects;
    uint64_t version = UINT64_MAX; // the resource version these objects hold
    void release();
    bool empty() const { return objects.empty(); }
};

// Objects of dead resources, waiting for the backend to delete them.
std::vector<GpuObject>& gpu_release_queue();

} // namespace kv
