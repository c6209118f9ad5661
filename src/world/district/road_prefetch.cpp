// RoadPrefetch: chunks made ahead on workers.

#include "src/world/district/road_prefetch.h"

#include <algorithm>
#include <utility>

namespace korvane {

// Holds a few chunk builds, each in an entry that one worker fills and take hands out once. The
// worker keeps a raw pointer to its entry, so finish_ has to wait for the task before the entry is
// freed.
bool RoadPrefetch::start(Inputs inputs, Make make) {
    if (!make || has(inputs.key) || entries_.size() >= MAX_AHEAD) return false;
    // On the heap, so the entry's address holds while the vector grows or erases.
    auto entry = std::make_unique<Entry>();
    entry->inputs = std::move(inputs);
    Entry* e = entry.get();
    // The worker reads its entry's inputs and writes only what it made.
    e->task = pool_.add_task([e, make = std::move(make)] { e->made = std::make_unique<Made>(make(e->inputs)); },
                             "chunk ahead");
    if (e->task < 0) return false;
    entries_.push_back(std::move(entry));
    return true;
}

bool RoadPrefetch::has(const ChunkKey& key) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->inputs.key == key; });
}

std::optional<RoadPrefetch::Made> RoadPrefetch::take(const ChunkKey& key, bool light_detail) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->inputs.key == key; });
    if (it == entries_.end()) return std::nullopt;
    std::unique_ptr<Entry> e = std::move(*it);
    entries_.erase(it);
    finish_(*e);
    // has and start look at the key alone, so an entry with the other road detail is found, waited
    // for and then dropped here.
    if (!e->made || e->inputs.light_detail != light_detail) return std::nullopt;
    return std::move(*e->made);
}

void RoadPrefetch::drop_unless(const std::function<bool(const ChunkKey&)>& keep) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An unwanted entry still being built stays listed, and counts towards MAX_AHEAD until a
        // later call.
        if (keep((*it)->inputs.key) || !pool_.is_task_completed((*it)->task)) {
            ++it;
            continue;
        }
        finish_(**it);
        it = entries_.erase(it);
    }
}

void RoadPrefetch::clear() {
    for (auto& e : entries_)
        finish_(*e);
    entries_.clear();
}

void RoadPrefetch::finish_(Entry& e) {
    if (e.task >= 0) pool_.wait_for_task_completion(e.task);
    // Clearing the id keeps a second call from waiting on a finished task.
    e.task = -1;
}

} // namespace korvane
