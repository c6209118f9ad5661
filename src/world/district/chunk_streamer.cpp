// ChunkStreamer: distances, wanted states and the bookkeeping of applied changes.

#include "src/world/district/chunk_streamer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace korvane {

// Keeps one state per listed chunk and turns a position into a short, ordered list of state
// changes. update only proposes: no state moves until the caller hands the changes it carried out
// to apply, so one left out can be proposed again. After setup, state changes go through
// set_state_, which keeps the active count in step with the map.
void ChunkStreamer::setup(const std::vector<ChunkKey>& keys, double chunk_size_m, ChunkKey origin_index) {
    // key_at divides by this size, so NaN or infinity falls back to 1 m.
    size_ = std::isfinite(chunk_size_m) ? std::max(chunk_size_m, 1.0) : 1.0;
    origin_ = origin_index;
    states_.clear();
    keys_.clear();
    active_ = 0;
    // A key listed twice is refused by emplace the second time, so keys_ holds it once.
    for (const ChunkKey& k : keys)
        if (states_.emplace(k, State::UNLOADED).second) keys_.push_back(k);
    std::sort(keys_.begin(), keys_.end()); // row, then column
}

// Rounds down, not toward zero: with 100 m chunks and an origin column of 2, x = -50 gives
// floor(-0.5) - 2 = -3.
ChunkKey ChunkStreamer::key_at(const glm::vec3& pos) const {
    return {int32_t(std::floor(double(pos.x) / size_)) - origin_.col,
            int32_t(std::floor(double(pos.z) / size_)) - origin_.row};
}

ChunkStreamer::State ChunkStreamer::state_of(const ChunkKey& key) const {
    auto it = states_.find(key);
    return it == states_.end() ? State::UNLOADED : it->second;
}

double ChunkStreamer::distance2_to(const ChunkKey& key, const glm::vec3& pos) const {
    const double x0 = double(key.col + origin_.col) * size_, z0 = double(key.row + origin_.row) * size_;
    // The gap along one axis: for a square from 0 to 100 m, x = 130 gives max(-130, 30, 0) = 30.
    const double dx = std::max({x0 - double(pos.x), double(pos.x) - (x0 + size_), 0.0});
    const double dz = std::max({z0 - double(pos.z), double(pos.z) - (z0 + size_), 0.0});
    return dx * dx + dz * dz;
}

std::vector<ChunkStreamer::Change> ChunkStreamer::update(const glm::vec3& pos) const {
    std::vector<Change> out;
    if (changes_per_frame <= 0 || keys_.empty()) return out;
    struct Candidate {
        double d2;
        ChunkKey key;
        State to;
    };
    std::vector<Candidate> loads, releases;
    const double solid2 = solid_radius_m * solid_radius_m;
    const double keep_solid = solid_radius_m + SOLID_HYSTERESIS_M;
    const double keep_solid2 = keep_solid * keep_solid;
    const double load2 = load_radius_m * load_radius_m;
    const double unload2 = unload_radius_m * unload_radius_m;
    // The state map holds exactly the listed keys, in the same row-then-column order as keys_:
    // walking it spares a lookup per chunk.
    for (const auto& [k, now] : states_) {
        const double d2 = distance2_to(k, pos);
        State want;
        // With a solid radius of 100 m, a chunk 110 m away stays SOLID if it is so already (kept
        // up to 125 m), but is not made SOLID from a lower state.
        if (d2 <= solid2 || (now == State::SOLID && d2 <= keep_solid2))
            want = State::SOLID;
        else if (now == State::UNLOADED)
            want = d2 <= load2 ? State::VISUAL : State::UNLOADED;
        else
            want = d2 > unload2 ? State::UNLOADED : State::VISUAL;
        if (want > now)
            loads.push_back({d2, k, want});
        else if (want < now)
            releases.push_back({d2, k, want});
    }
    auto nearer = [](const Candidate& a, const Candidate& b) {
        return std::tie(a.d2, a.key.row, a.key.col) < std::tie(b.d2, b.key.row, b.key.col);
    };
    std::sort(loads.begin(), loads.end(), nearer);
    std::sort(releases.begin(), releases.end(), nearer);
    for (const auto* list : {&loads, &releases})
        for (const Candidate& c : *list) {
            // The limit covers both lists together, so releases get only what the loads leave of
            // it.
            if (int64_t(out.size()) >= changes_per_frame) return out;
            out.push_back({c.key, c.to});
        }
    return out;
}

void ChunkStreamer::apply(const std::vector<Change>& changes) {
    for (const Change& c : changes)
        set_state_(c.key, c.to);
}

std::vector<ChunkKey> ChunkStreamer::force_solid_at(const glm::vec3& pos) {
    const ChunkKey k = key_at(pos);
    auto it = states_.find(k);
    if (it == states_.end() || it->second == State::SOLID) return {};
    set_state_(k, State::SOLID);
    return {k};
}

void ChunkStreamer::set_state_(const ChunkKey& key, State to) {
    auto it = states_.find(key);
    // Leaving on an equal state keeps the two counter steps below right: a repeated change counts
    // nothing, and VISUAL to SOLID leaves active_ alone.
    if (it == states_.end() || it->second == to) return;
    if (it->second == State::UNLOADED) ++active_;
    if (to == State::UNLOADED) --active_;
    it->second = to;
}

} // namespace korvane
