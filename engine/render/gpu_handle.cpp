/*
 * Keeps, for each live context, the running counts of its GPU objects and a queue of those waiting
 * to be deleted. GpuHandle holds one share per context, and releasing a share moves its objects
 * into that context's queue, which gpu_take_released hands over. The counts change only through
 * the gpu_note functions, so a queued object still counts until its deletion is noted. Once a
 * context's books are erased, notes and releases for it leave the books alone.
 */
#include "engine/render/gpu_handle.h"

#include <unordered_map>

namespace kv {

namespace {

struct ContextBooks {
    GpuCounts counts;
    std::vector<GpuObject> released;
};

std::unordered_map<uint64_t, ContextBooks>& books() {
    // Never destroyed: resources held in static caches die at exit, after any static map
    // would already be gone, and still release their objects here.
    static auto* open = new std::unordered_map<uint64_t, ContextBooks>();
    return *open;
}

ContextBooks* books_of(uint64_t context) {
    auto it = books().find(context);
    return it == books().end() ? nullptr : &it->second;
}

} // namespace

GpuCounts gpu_live_counts() {
    GpuCounts sum;
    for (const auto& [context, b] : books()) {
        sum.buffers += b.counts.buffers;
        sum.textures += b.counts.textures;
        sum.bytes += b.counts.bytes;
    }
    return sum;
}

uint64_t gpu_context_begin() {
    static uint64_t last = 0;
    // Indexing creates the empty books that make the context count as alive. Incrementing first
    // makes the first number 1.
    books()[++last];
    return last;
}

void gpu_context_end(uint64_t context) { books().erase(context); }

bool gpu_context_alive(uint64_t context) { return books_of(context) != nullptr; }

std::vector<GpuObject> gpu_take_released(uint64_t context) {
    ContextBooks* b = books_of(context);
    // The exchange leaves an empty queue behind, so each queued object is handed out once.
    return b ? std::exchange(b->released, {}) : std::vector<GpuObject>();
}

void gpu_note_created(uint64_t context, const GpuObject& object) {
    ContextBooks* b = books_of(context);
    if (!b) return;
    if (object.kind == GpuKind::BUFFER) ++b->counts.buffers;
    if (object.kind == GpuKind::TEXTURE) ++b->counts.textures;
    b->counts.bytes += object.bytes;
}

void gpu_note_upload(uint64_t context, GpuObject& object, int64_t bytes) {
    // Only the difference is added: replacing 100 bytes with 40 changes the sum by -60. The object
    // then remembers 40, which is what gpu_note_deleted subtracts.
    if (ContextBooks* b = books_of(context)) b->counts.bytes += bytes - object.bytes;
    object.bytes = bytes;
}

void gpu_note_deleted(uint64_t context, const GpuObject& object) {
    ContextBooks* b = books_of(context);
    if (!b) return;
    if (object.kind == GpuKind::BUFFER) --b->counts.buffers;
    if (object.kind == GpuKind::TEXTURE) --b->counts.textures;
    b->counts.bytes -= object.bytes;
}

void GpuShare::release() {
    if (ContextBooks* b = books_of(context))
        for (const GpuObject& o : objects)
            if (o.id != 0) b->released.push_back(o);
    objects.clear();
    version = UINT64_MAX;
}

GpuShare& GpuHandle::in(uint64_t context) {
    for (GpuShare& s : shares_)
        if (s.context == context) return s;
    // Shares of contexts that ended hold only names that mean nothing now.
    std::erase_if(shares_, [](const GpuShare& s) { return !gpu_context_alive(s.context); });
    // Adding or erasing shares can move the others, so a reference from an earlier call must not
    // be kept across a call for a new context.
    shares_.push_back(GpuShare{context, {}, UINT64_MAX});
    return shares_.back();
}

void GpuHandle::invalidate() {
    for (GpuShare& s : shares_)
        s.version = UINT64_MAX;
}

void GpuHandle::release() {
    for (GpuShare& s : shares_)
        s.release();
    shares_.clear();
}

} // namespace kv
