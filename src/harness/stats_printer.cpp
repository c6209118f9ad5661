/*
 * Samples rendering and district figures, prints them as lines, and runs a one-time report on what
 * the shadows and the HUD cost. The physics callback starts that report after enough play time;
 * the frame callback then moves it on, waiting for a number of drawn frames after each change to
 * the scene before it reads figures again. While it runs, the report borrows the sun's shadow flag
 * and the HUD's visibility. The static operations reach the district builder through a shared weak
 * source, which the node renews on each frame that has a builder.
 */
#include "src/harness/stats_printer.h"

#include <algorithm>
#include <cmath>

#include "engine/app/frame_monitor.h"
#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/render/light_3d.h"
#include "engine/ui/canvas_layer.h"
#include "src/core/game_state.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

// The district source, shared by every caller of the static operations, held weakly.
DistrictBuilder* source_ = nullptr;
// Expires with the builder's lifetime token. The raw pointer beside it may be used only while this
// one has not expired.
std::weak_ptr<void> source_alive_;

// Counts the node itself and everything below it, so a sample costs a walk over the whole tree.
int64_t node_count(const kv::Node& n) {
    int64_t count = 1;
    for (const auto& child : n.children())
        count += node_count(*child);
    return count;
}

double monotonic_s() { return double(kv::ticks_usec()) / 1e6; }

// Looks up without inserting, so a missing figure reads as 0 and the sample keeps its set of keys.
double value_or_0(const StatsPrinter::Sample& s, const char* key) {
    auto it = s.find(key);
    return it == s.end() ? 0.0 : it->second;
}

} // namespace

StatsPrinter::StatsPrinter() : kv::Node(NODE_NAME) {
    set_process(true);
    set_physics_process(true);
}

void StatsPrinter::setup(HarnessEntry& entry) { entry_ = &entry; }

// --- static operations ---

StatsPrinter::Sample StatsPrinter::sample(kv::SceneTree* tree) {
    const kv::FrameMonitor::Figures& f = kv::FrameMonitor::figures();
    Sample s = {{"draw_calls", f.draw_calls},
                {"primitives", double(f.primitives)},
                {"objects", f.objects},
                {"nodes", tree && tree->root() ? double(node_count(*tree->root())) : 0.0},
                {"fps", f.fps}};
    // Without a live builder the district keys are absent, not 0, and format_line then leaves
    // their fields out.
    if (DistrictBuilder* builder = district_source())
        for (const auto& [key, value] : district_counters(builder->stats()))
            s[key] = value;
    return s;
}

// The first five figures are printed in any case, as 0 when missing; the later ones appear only
// when the sample has their key. The casts make each double match its format specifier.
std::string StatsPrinter::format_line(const std::string& prefix, const Sample& sample) {
    std::string line = kv::str_format("%s draw_calls=%d primitives=%lld objects=%d nodes=%lld fps=%.1f", prefix.c_str(),
                                      int(value_or_0(sample, "draw_calls")),
                                      (long long)value_or_0(sample, "primitives"), int(value_or_0(sample, "objects")),
                                      (long long)value_or_0(sample, "nodes"), value_or_0(sample, "fps"));
    auto has = [&](const char* key) { return sample.count(key) > 0; };
    if (has("chunks")) line += kv::str_format(" chunks=%d", int(sample.at("chunks")));
    if (has("activations")) line += kv::str_format(" activations=%lld", (long long)sample.at("activations"));
    if (has("activations_per_s")) line += kv::str_format(" activations_per_s=%.2f", sample.at("activations_per_s"));
    if (has("buildings")) line += kv::str_format(" buildings=%d", int(sample.at("buildings")));
    if (has("startup_ms")) line += kv::str_format(" startup_ms=%lld", (long long)sample.at("startup_ms"));
    if (has("bundle_load_ms"))
        line += kv::str_format(" bundle_load_ms=%lld", (long long)std::llround(sample.at("bundle_load_ms")));
    return line;
}

std::string StatsPrinter::format_ui_line(double draw_calls_ui, double script_ms_ui) {
    return kv::str_format("STATS_UI draw_calls_ui=%d script_ms_ui=%.2f", int(std::max(draw_calls_ui, 0.0)),
                          std::max(script_ms_ui, 0.0));
}

// Clamped at 0, because the two samples come from different frames and noise can make the one
// without the HUD dearer. 120 against 100 draw calls gives 20; 100 against 120 gives 0.
StatsPrinter::Sample StatsPrinter::ui_cost(const Sample& with_hud, const Sample& without_hud) {
    return {
        {"draw_calls_ui", std::max(value_or_0(with_hud, "draw_calls") - value_or_0(without_hud, "draw_calls"), 0.0)},
        {"script_ms_ui", std::max(value_or_0(with_hud, "script_ms") - value_or_0(without_hud, "script_ms"), 0.0)}};
}

StatsPrinter::Sample StatsPrinter::district_counters(const std::map<std::string, double>& stats) {
    // Returning no keys keeps a builder without figures from printing as a district of zeros.
    if (stats.empty()) return {};
    auto get = [&](const char* key) {
        auto it = stats.find(key);
        return it == stats.end() ? 0.0 : it->second;
    };
    return {{"chunks", get("active_chunks")},
            {"activations", get("chunk_activations")},
            {"buildings", get("buildings")},
            {"bundle_load_ms", get("bundle_load_ms")}};
}

// Goes back from the newest entry to the oldest one still inside the window. For (0 s, 10), (5 s,
// 20), (10 s, 40) and a window of 5 s it starts at 5 s and gives (40 - 20) / 5 = 4 per second.
double StatsPrinter::activation_rate(const History& history, double window_s) {
    if (history.size() < 2) return 0.0;
    const auto& newest = history.back();
    size_t start = history.size() - 1;
    // The test compares before it decrements, so i runs from size - 2 down to 0 and the loop ends
    // before the unsigned index could wrap.
    for (size_t i = history.size() - 1; i-- > 0;) {
        if (newest.first - history[i].first > window_s) break;
        start = i;
    }
    const double span = newest.first - history[start].first;
    // Entries with the same time leave no span to divide by, so the rate is 0.
    return span > 0.0 ? (newest.second - history[start].second) / span : 0.0;
}

bool StatsPrinter::is_startup_moment(bool shift_running, bool paused, ChunkStreamer::State chunk_state) {
    return shift_running && !paused && chunk_state == ChunkStreamer::State::SOLID;
}

void StatsPrinter::set_district_source(DistrictBuilder* builder) {
    source_ = builder;
    // Pointer and token must change together; a null builder gets an empty token, which counts as
    // expired.
    source_alive_ = builder ? builder->lifetime().token() : std::weak_ptr<void>();
}

DistrictBuilder* StatsPrinter::district_source() { return source_alive_.expired() ? nullptr : source_; }

// --- the node ---

WorldRoot* StatsPrinter::world_() const { return entry_ ? dynamic_cast<WorldRoot*>(entry_->world()) : nullptr; }

DistrictBuilder* StatsPrinter::builder_() const {
    WorldRoot* world = world_();
    return world ? world->district_builder : nullptr;
}

// Entries are spaced by SAMPLE_EVERY_S unless forced. A report forces one so that its rate runs up
// to the present moment.
void StatsPrinter::record_history_(bool forced) {
    DistrictBuilder* builder = builder_();
    if (!builder) return;
    const double now = monotonic_s();
    if (!forced && !history_.empty() && now - history_.back().first < SAMPLE_EVERY_S) return;
    history_.emplace_back(now, double(builder->chunk_activations));
    // Keeps twice the rate window, and at least two entries however old, since activation_rate
    // needs two.
    while (history_.size() > 2 && now - history_.front().first > 2.0 * RATE_WINDOW_S)
        history_.erase(history_.begin());
}

StatsPrinter::Sample StatsPrinter::district_sample() {
    DistrictBuilder* builder = builder_();
    if (!builder) return sample(tree());
    // The order matters: sample reads the builder through the shared source, and the rate below
    // needs the entry that record_history_ adds. Without a builder the plain sample above goes
    // out, with no rate or startup time.
    set_district_source(builder);
    record_history_(true);
    Sample s = sample(tree());
    s["activations_per_s"] = activation_rate(history_);
    s["startup_ms"] = double(startup_ms);
    // Replaces the value of the same key that district_counters took from the builder's stats.
    s["bundle_load_ms"] = builder->build_ms;
    return s;
}

void StatsPrinter::_process(double) {
    if (DistrictBuilder* builder = builder_()) {
        set_district_source(builder);
        record_history_(false);
        WorldRoot* world = world_();
        GameState* game = GameState::instance();
        // A negative value means the moment has not come yet, so it is caught once. It needs a
        // running, unpaused shift and solid ground in the chunk under the car.
        if (startup_ms < 0 && builder->streamer && world->car && world->is_inside_tree() && game) {
            const ChunkKey key = builder->streamer->key_at(world->car->global_position());
            const bool running = game->shift() && game->shift()->phase != ShiftModel::Phase::ENDED;
            if (is_startup_moment(running, game->paused(), builder->chunk_state(key)))
                startup_ms = int64_t(kv::ticks_usec() / 1000);
        }
    }
    if (step_ != Step::IDLE && step_ != Step::DONE) report_step_();
}

void StatsPrinter::_physics_process(double delta) {
    // Once started_ is set the report can't start again. Time counts only while there is a world
    // and a shift.
    if (started_ || !entry_ || !world_()) return;
    GameState* game = GameState::instance();
    if (!game || !game->shift()) return;
    session_s_ += delta;
    if (CarController* car = world_()->car; car && car->speed > DRIVING_MPS) driving_s_ += delta;
    // Enough driving starts the report; the session time starts it anyway for a car that hardly
    // moves.
    if (driving_s_ >= DRIVING_S || session_s_ >= FALLBACK_S) {
        started_ = true;
        step_ = Step::FIRST;
        wait_until_drawn_ = kv::FrameMonitor::frames_drawn() + 1;
    }
}

// Looks among the siblings under the same parent for a node that asks for quiet; without a parent
// nothing can be busy.
bool StatsPrinter::quiet_busy_() const {
    const kv::Node* entry = parent();
    if (!entry) return false;
    for (const auto& sibling : entry->children())
        if (auto* quiet = dynamic_cast<const StatsQuiet*>(sibling.get()); quiet && quiet->busy()) return true;
    return false;
}

bool StatsPrinter::wait_drawn_(int frames) {
    // Stores an absolute count: called at 100 drawn frames with 2, it holds report_step_ back
    // until 102.
    wait_until_drawn_ = kv::FrameMonitor::frames_drawn() + uint64_t(frames);
    return false;
}

void StatsPrinter::report_step_() {
    if (kv::FrameMonitor::frames_drawn() < wait_until_drawn_) return;
    // The HUD and the shadows are a capture's while it takes its pictures.
    if (step_ == Step::FIRST && quiet_busy_()) return;
    // World and HUD are looked up again at each step, as either may have gone during the wait. A
    // missing HUD ends the report early.
    WorldRoot* world = world_();
    kv::Node* hud = world ? world->find_child("Hud") : nullptr;
    auto* hud_layer = dynamic_cast<kv::CanvasLayer*>(hud);
    const kv::FrameMonitor::Figures& f = kv::FrameMonitor::figures();
    switch (step_) {
    case Step::FIRST:
        kv::print_line(format_line("STATS", district_sample()));
        // Without a sun there are no shadows to switch off, so the HUD measurement starts in this
        // same call.
        if (world && world->sun) {
            had_shadows_ = world->sun->shadows;
            world->sun->shadows = false;
            shadows_taken_ = true;
            step_ = Step::NOSHADOW;
            wait_drawn_(SETTLE_FRAMES);
            return;
        }
        [[fallthrough]];
    case Step::NOSHADOW:
        // Falling through from the first step leaves step_ at FIRST, so no line without shadows is
        // printed then.
        if (step_ == Step::NOSHADOW) kv::print_line(format_line("STATS_NOSHADOW", district_sample()));
        if (!hud_layer) return finish_report_();
        // The HUD is forced visible for the measurement, so its earlier state is kept for the end.
        // The shadows stay off through all the rounds.
        hud_was_visible_ = hud_layer->visible();
        round_ = 0;
        with_sum_.clear();
        without_sum_.clear();
        hud_layer->set_visible(true);
        step_ = Step::HUD_SHOWN;
        wait_drawn_(2);
        return;
    case Step::HUD_SHOWN:
        if (!hud_layer) return finish_report_();
        with_sum_["draw_calls"] += f.draw_calls;
        with_sum_["script_ms"] += f.process_ms;
        hud_layer->set_visible(false);
        step_ = Step::HUD_HIDDEN;
        wait_drawn_(2);
        return;
    case Step::HUD_HIDDEN:
        if (!hud_layer) return finish_report_();
        without_sum_["draw_calls"] += f.draw_calls;
        without_sum_["script_ms"] += f.process_ms;
        // Shown and hidden frames alternate, so a slow drift in the scene's load weighs on both
        // sums and not on one alone.
        if (++round_ < UI_MEASURE_ROUNDS) {
            hud_layer->set_visible(true);
            step_ = Step::HUD_SHOWN;
            wait_drawn_(2);
            return;
        }
        hud_layer->set_visible(hud_was_visible_);
        {
            const double n = UI_MEASURE_ROUNDS;
            // Draw calls are rounded to whole numbers before the subtraction: averages of 120.6
            // and 100.2 become 121 and 100, a cost of 21. The script time stays fractional.
            Sample with = {{"draw_calls", std::round(with_sum_["draw_calls"] / n)},
                           {"script_ms", with_sum_["script_ms"] / n}};
            Sample without = {{"draw_calls", std::round(without_sum_["draw_calls"] / n)},
                              {"script_ms", without_sum_["script_ms"] / n}};
            Sample cost = ui_cost(with, without);
            kv::print_line(format_ui_line(cost["draw_calls_ui"], cost["script_ms_ui"]));
        }
        return finish_report_();
    default:
        return;
    }
}

// Every way out of the report passes here, with or without a HUD. The shadow flag is put back only
// if it was taken and the sun still exists, and DONE stops further steps.
void StatsPrinter::finish_report_() {
    WorldRoot* world = world_();
    if (shadows_taken_ && world && world->sun) world->sun->shadows = had_shadows_;
    shadows_taken_ = false;
    step_ = Step::DONE;
}

} // namespace korvane
