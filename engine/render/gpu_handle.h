#pragma once
// GPU objects that a resource owns once the GL backend has uploaded it. A resource
// never touches GL itself: when it dies its objects are queued, and the backend
// deletes them at its next frame. Headless runs never fill a handle.
//
// GL names belong to the context that made them: a second window, or a window made anew,
// numbers its objects from the start again. So a handle keeps one share of objects per
// context, tagged with the number gpu_context_begin gave that context. When a context
// ends its objects end with it: what is still held for it is forgotten, never deleted
// (nor drawn) in another context. Main thread (the GL thread) only.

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
// yet deleted, in the contexts that are still alive.
struct GpuCounts {
    int64_t buffers = 0;
    int64_t textures = 0;
    int64_t bytes = 0;
    bool operator==(const GpuCounts&) const = default;
};
GpuCounts gpu_live_counts();

// A context's books: opened when the backend starts in a context (a number never given
// before, never 0), closed when the backend leaves it.
uint64_t gpu_context_begin();
void gpu_context_end(uint64_t context);
bool gpu_context_alive(uint64_t context);
// The objects of dead resources made in `context`, taken for its backend to delete.
std::vector<GpuObject> gpu_take_released(uint64_t context);
// The backend's notes: an object was made, its data was (re)uploaded, it was deleted.
void gpu_note_created(uint64_t context, const GpuObject& object);
void gpu_note_upload(uint64_t context, GpuObject& object, int64_t bytes);
void gpu_note_deleted(uint64_t context, const GpuObject& object);

// A resource's objects in one context.
struct GpuShare {
    uint64_t context = 0;
    std::vector<GpuObject> objects;
    uint64_t version = UINT64_MAX; // the resource version these objects hold
    bool empty() const { return objects.empty(); }
    // Queues the objects for deletion in their context (forgets them when it has ended).
    void release();
};

class GpuHandle {
public:
    GpuHandle() = default;
    // Copies of a resource upload their own objects.
    GpuHandle(const GpuHandle&) {}
    GpuHandle& operator=(const GpuHandle&) { return *this; }
    // A moved resource takes its objects along, as its arrays move with it unchanged; without
    // a move that cannot throw, a vector of surfaces that grows would copy every vertex array.
    GpuHandle(GpuHandle&& other) noexcept : shares_(std::move(other.shares_)) { other.shares_.clear(); }
    GpuHandle& operator=(GpuHandle&& other) noexcept {
        if (this != &other) {
            release();
            shares_ = std::move(other.shares_);
            other.shares_.clear();
        }
        return *this;
    }
    ~GpuHandle() { release(); }

    // The objects made in `context`: an empty share the first time that context asks.
    GpuShare& in(uint64_t context);
    // Every context uploads the resource again at its next use.
    void invalidate();
    void release();

private:
    std::vector<GpuShare> shares_;
};

} // namespace kv
