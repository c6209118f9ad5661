#pragma once
// SoakRun: a long autopilot free drive through a district that measures whether the game
// leaks memory or leaves holes in the streamed city ("--autopilot --mode=free --soak=N").
// The entry script adds it ("SoakRun") right after the free session has started. It puts the
// car at the westernmost place of Bonabéri, sets free-mode markers one after the other along
// a tour of places (by default the stadium, then back to the start), checks every second that
// the chunks around the car are loaded, samples memory and streaming every minute, can save
// screenshots along the first leg, and at the end prints "SOAK_RESULT" with the memory growth
// and quits. Its failures go through the run's AutopilotCheck ("SOAK_FAIL", code 6).
//
// Memory is the process's resident memory (the system's figure) plus the GPU buffers and
// textures the renderer holds (none headless). Each sample also keeps what the heap allocator
// holds, in live blocks and free, which the result line gives for the last sample: resident
// memory that grows while the live heap does not is free space the allocator keeps (holes left
// by streamed chunks), not data the game keeps.
//
// Screenshots ("SOAK_SHOTS=1") are only ever written inside the game's output folder
// (docs/screens under the game folder): "SOAK_SHOTS_DIR" names a folder in it, and one that
// would leave it is refused with a warning.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/node.h"
#include "src/district/district_records.h"

namespace korvane {

class AutopilotCheck;
class DistrictBuilder;
class PlaceCatalog;
class WorldRoot;

class SoakRun : public kv::Node {
public:
    static constexpr const char* NODE_NAME = "SoakRun";
    static constexpr const char* SOAK_START_DISTRICT = "bonaberi";
    static constexpr const char* SOAK_TOUR = "lm_stade_reunification";
    static constexpr double SOAK_SAMPLE_S = 60.0;
    static constexpr double SOAK_BASELINE_S = 120.0;
    static constexpr double SOAK_EARLY_END_S = 900.0;
    static constexpr double SOAK_LATE_WINDOW_S = 600.0;
    static constexpr double SOAK_HOLE_CHECK_S = 1.0;
    static constexpr double SOAK_SHOT_EVERY_M = 200.0;
    static constexpr int SOAK_HOLE_LINES = 10;
    static constexpr double BYTES_PER_MB = 1048576.0;
    // The game's output folder, under the game folder, and the soak's default folder in it.
    static constexpr const char* OUTPUT_FOLDER = "docs/screens";
    static constexpr const char* SHOTS_FOLDER = "soak";

    struct Sample {
        double t = 0.0;         // nominal time, s
        double static_mb = 0.0; // resident memory of the process
        double vmem_mb = 0.0;   // GPU buffers and textures
        int64_t chunks = 0, activations = 0;
        double max_build_ms = 0.0;
        int64_t objects = 0, nodes = 0, orphans = 0, resources = 0;
        double heap_mb = 0.0;      // the allocator's live blocks
        double heap_free_mb = 0.0; // what it keeps free
        double memory_mb() const { return static_mb + vmem_mb; }
    };
    struct Result {
        double growth_pct = 0.0;
        double max_build_ms = 0.0;
        int64_t legs = 0;
        int64_t holes = 0;
        double heap_mb = 0.0, heap_free_mb = 0.0; // of the last sample
        int64_t traffic_agents = 0;               // agents the district traffic has made (its pool fills up to its cap)
    };

    SoakRun(AutopilotCheck& check, WorldRoot& world, double seconds);
    ~SoakRun() override;

    // Begins the soak (the free session must be running); false after a failure line.
    bool begin();

    // --- pure steps ---
    // The place of the start district with the smallest x (the first on a tie), or "".
    static std::string soak_start_place(const PlaceCatalog* catalog);
    // The tour places then the start place; empty when the catalogue lacks any of them.
    static std::vector<std::string> soak_tour(const PlaceCatalog* catalog, const std::string& start,
                                              const std::vector<std::string>& tour_places);
    // "SOAK_TOUR" split at commas, trimmed, empty parts dropped; the default tour when empty.
    static std::vector<std::string> soak_tour_places(const std::optional<std::string>& env_value);
    // The chunks of the 3 x 3 around pos (row by row) that the bundle has but are unloaded.
    static std::vector<ChunkKey> soak_missing_chunks(const DistrictBuilder* builder, const glm::vec3& pos);
    static double soak_growth_pct(const std::vector<Sample>& samples);
    static std::string soak_line(const Sample& s);
    static std::string soak_counts_suffix(const Sample& s);
    static std::string soak_result_json(const Result& r);
    static std::string key_text(const ChunkKey& key);
    static std::string keys_text(const std::vector<ChunkKey>& keys);
    // The screenshot folder for "SOAK_SHOTS_DIR" (empty or unset: the default) inside
    // `output_root`: a relative folder is taken inside it, an absolute one must lie inside it,
    // and no part may be "..". nullopt, with the reason in `problem`, when refused.
    static std::optional<std::string> shots_folder(const std::optional<std::string>& requested,
                                                   const std::string& output_root, std::string* problem);
    // "leg1_%05dm.png" for a distance on the first leg.
    static std::string shot_name(double distance_m);

    // --- the running soak ---
    Result soak_result() const;
    Sample soak_sample(double t) const;
    const std::vector<Sample>& samples() const { return samples_; }
    const std::vector<std::string>& markers() const { return markers_; }
    const std::string& start_place() const { return start_place_; }
    int64_t legs() const { return legs_; }
    int64_t holes() const { return holes_; }
    const std::string& shots_dir() const { return shots_dir_; }
    bool running() const { return running_; }
    // The soak's length in seconds.
    double seconds() const { return seconds_; }

protected:
    void _physics_process(double delta) override;

private:
    void fail_(const std::string& reason);
    bool set_marker_();
    void on_marker_reached_();
    void check_holes_(double sim_s);
    void take_sample_(double t);
    void track_shots_();
    void save_shot_(double distance_m);
    void finish_();
    glm::vec3 car_position_() const;

    AutopilotCheck& check_;
    WorldRoot& world_;
    std::weak_ptr<void> world_alive_;
    double seconds_ = 0.0;
    bool running_ = false;
    std::vector<std::string> markers_;
    size_t marker_index_ = 0;
    std::string start_place_;
    int64_t legs_ = 0;
    int64_t holes_ = 0;
    int hole_lines_ = 0;
    std::vector<Sample> samples_;
    double next_sample_s_ = SOAK_SAMPLE_S;
    double next_check_s_ = SOAK_HOLE_CHECK_S;
    std::string shots_dir_;
    double leg1_m_ = 0.0;
    double next_shot_m_ = 0.0;
    glm::vec3 last_pos_{0.f};
    bool saving_ = false;
};

} // namespace korvane
