#pragma once
// ChunkStreamer: the rule that decides which chunks of a district exist and in which form,
// from the ground distance between the tracked point (the player car) and each chunk's
// square. It keeps one state per chunk and proposes the next changes, loads nearest first
// before any release, a few per frame; the district builder carries them out and then
// applies them here. It builds nothing itself.
//
// Loads happen within the load radius and releases beyond the unload radius, so the band
// between the two keeps loaded chunks loaded. The solid radius has a small band of its
// own (SOLID_HYSTERESIS_M): a chunk becomes solid within the solid radius and only drops
// its collision beyond the radius plus the band, so a car going back and forth across
// the radius does not free and rebuild a chunk's collision each time.

#include <cstdint>
#include <map>
#include <vector>

#include <glm/vec3.hpp>

#include "src/core/tunables.h"
#include "src/district/district_records.h"

namespace korvane {

class ChunkStreamer {
public:
    // Ordered: a wanted state above the current one is a load, below it a release.
    enum class State { UNLOADED = 0, VISUAL = 1, SOLID = 2 };

    struct Change {
        ChunkKey key;
        State to = State::UNLOADED;
        bool operator==(const Change&) const = default;
    };

    static constexpr double SOLID_HYSTERESIS_M = 25.0;

    double load_radius_m = Tunables::CHUNK_LOAD_RADIUS_M;
    double unload_radius_m = Tunables::CHUNK_UNLOAD_RADIUS_M;
    double solid_radius_m = Tunables::CHUNK_SOLID_RADIUS_M;
    int64_t changes_per_frame = Tunables::CHUNK_CHANGES_PER_FRAME;

    // Takes every key once, all UNLOADED; the chunk size is at least 1 m.
    void setup(const std::vector<ChunkKey>& keys, double chunk_size_m, ChunkKey origin_index);

    // The arithmetic key of a position; it may name no listed chunk.
    ChunkKey key_at(const glm::vec3& pos) const;
    State state_of(const ChunkKey& key) const;
    int64_t active_count() const { return active_; }
    // Listed keys, by row then column.
    const std::vector<ChunkKey>& keys() const { return keys_; }
    double chunk_size_m() const { return size_; }
    ChunkKey origin_index() const { return origin_; }
    // The squared ground distance from pos to the key's square (0 inside it).
    double distance2_to(const ChunkKey& key, const glm::vec3& pos) const;

    // The wanted changes at pos, nearest loads first, then nearest releases, at most
    // changes_per_frame of them. Changes nothing: the caller applies what it carried out.
    std::vector<Change> update(const glm::vec3& pos) const;
    // Sets each listed key to its "to"; keys that are not listed are ignored.
    void apply(const std::vector<Change>& changes);
    // The key under pos, set SOLID at once, when it is listed and not SOLID yet; else nothing.
    std::vector<ChunkKey> force_solid_at(const glm::vec3& pos);

private:
    void set_state_(const ChunkKey& key, State to);

    double size_ = Tunables::CHUNK_SIZE_M;
    ChunkKey origin_;
    std::vector<ChunkKey> keys_;
    std::map<ChunkKey, State> states_;
    int64_t active_ = 0;
};

} // namespace korvane
