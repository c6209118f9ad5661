#pragma once
// StatsPrinter ("StatsPrinter", made for "--print-stats"): what one running game costs to draw
// and to stream, printed once per run as machine-readable lines. When the session has run a
// little (1 s driven above 2 m/s, or 6 s of session time) it prints "STATS" one drawn frame
// later, "STATS_NOSHADOW" with the sun's shadows off, and "STATS_UI" with what the HUD adds
// (six rounds of a frame pair with and without it); then it only keeps the district counters
// current. It never ends the run. While a picture is being taken (a capture holds the HUD and
// the shadows) it waits, so that it never changes a picture.
//
// Its static operations serve other scripted runs: `sample` of the render counters (with the
// district counters while a printer runs) and `format_line`.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "src/harness/harness_component.h"
#include "src/world/district/chunk_streamer.h"

namespace korvane {

class DistrictBuilder;
class WorldRoot;

// A scripted-run component beside the printer (under the same entry node) that must not be
// disturbed while it works: a capture that is taking pictures with the HUD and the shadows.
class StatsQuiet {
public:
    virtual ~StatsQuiet() = default;
    virtual bool busy() const = 0;
};

class StatsPrinter : public kv::Node, public HarnessComponent {
public:
    static constexpr const char* NODE_NAME = "StatsPrinter";
    static constexpr double DRIVING_S = 1.0;
    static constexpr double DRIVING_MPS = 2.0;
    static constexpr double FALLBACK_S = 6.0;
    static constexpr int SETTLE_FRAMES = 3;
    static constexpr int UI_MEASURE_ROUNDS = 6;
    static constexpr double RATE_WINDOW_S = 5.0;
    static constexpr double SAMPLE_EVERY_S = 0.1;

    // A string-keyed record: "draw_calls", "primitives", "objects", "nodes", "fps", and in a
    // district "chunks", "activations", "buildings", "bundle_load_ms", "activations_per_s",
    // "startup_ms".
    using Sample = std::map<std::string, double>;
    // (monotonic seconds, the builder's running count of chunk activations), oldest first.
    using History = std::vector<std::pair<double, double>>;

    StatsPrinter();

    void setup(HarnessEntry& entry) override;

    // The render counters of the last drawn frame and the nodes of `tree` (none: 0), with the
    // district counters while a district source is set and alive.
    static Sample sample(kv::SceneTree* tree);
    static std::string format_line(const std::string& prefix, const Sample& sample);
    static std::string format_ui_line(double draw_calls_ui, double script_ms_ui);
    static Sample ui_cost(const Sample& with_hud, const Sample& without_hud);
    static Sample district_counters(const std::map<std::string, double>& stats);
    static double activation_rate(const History& history, double window_s = RATE_WINDOW_S);
    static bool is_startup_moment(bool shift_running, bool paused, ChunkStreamer::State chunk_state);
    static void set_district_source(DistrictBuilder* builder);
    static DistrictBuilder* district_source();

    Sample district_sample();
    bool report_started() const { return started_; }

    int64_t startup_ms = -1;

protected:
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    enum class Step { IDLE, FIRST, NOSHADOW, HUD_SHOWN, HUD_HIDDEN, DONE };

    WorldRoot* world_() const;
    DistrictBuilder* builder_() const;
    void record_history_(bool forced);
    void report_step_();
    void finish_report_();
    bool wait_drawn_(int frames);

    bool quiet_busy_() const;

    HarnessEntry* entry_ = nullptr; // the parent: it outlives the printer
    double driving_s_ = 0.0;
    double session_s_ = 0.0;
    bool started_ = false;
    History history_;

    Step step_ = Step::IDLE;
    uint64_t wait_until_drawn_ = 0;
    bool had_shadows_ = false;
    bool shadows_taken_ = false;
    bool hud_was_visible_ = false;
    int round_ = 0;
    Sample with_sum_, without_sum_;
};

} // namespace korvane
