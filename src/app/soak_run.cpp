/*
 * Measures memory and streaming while the car is driven round a loop of places for a set simulated
 * time. begin() must come first: it picks the route, places the car, zeroes the counters and sets
 * the first marker. After that each physics step places a marker when none is set, follows the
 * first leg's screenshots, looks for holes, takes samples and at the end calls finish_(); the
 * marker signal only counts the leg and moves the index on. running_ gates all of this, and the
 * verdict goes out through check_.
 */
#include "src/app/soak_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "engine/app/screen_grab.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/output_folder.h"
#include "engine/io/paths.h"
#include "engine/platform/platform.h"
#include "engine/platform/process_memory.h"
#include "engine/render/gpu_handle.h"
#include "engine/scene/scene_tree.h"
#include "src/app/autopilot_check.h"
#include "src/core/game_state.h"
#include "src/district/district_data.h"
#include "src/district/place_catalog.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"
#include "src/world/district_traffic.h"
#include "src/world/traffic_manager.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

// Counts the node itself and everything below it by recursion, so the cost of a sample grows with
// the tree.
int64_t tree_node_count(const kv::Node& node) {
    int64_t n = 1;
    for (const auto& child : node.children())
        n += tree_node_count(*child);
    return n;
}

std::string joined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? sep : "") + parts[i];
    return out;
}

} // namespace

// Physics steps are on from construction, but they return at once until begin() sets running_.
// world_ does not keep the world alive, so code that may run after the world has gone must test
// world_alive_ first.
SoakRun::SoakRun(AutopilotCheck& check, WorldRoot& world, double seconds)
    : kv::Node(NODE_NAME), check_(check), world_(world), world_alive_(world.lifetime().token()), seconds_(seconds) {
    set_physics_process(true);
}

SoakRun::~SoakRun() = default;

// --- pure steps ---

std::string SoakRun::soak_start_place(const PlaceCatalog* catalog) {
    if (!catalog) return {};
    PlacePtr best;
    for (const PlacePtr& p : catalog->by_district(SOAK_START_DISTRICT))
        if (p && (!best || p->x < best->x)) best = p;
    return best ? best->id : std::string();
}

std::vector<std::string> SoakRun::soak_tour(const PlaceCatalog* catalog, const std::string& start,
                                            const std::vector<std::string>& tour_places) {
    if (!catalog || start.empty() || !catalog->has_place(start)) return {};
    // One unknown place rejects the whole tour, which begin() reports as a failure instead of
    // driving a shorter loop.
    for (const std::string& id : tour_places)
        if (!catalog->has_place(id)) return {};
    std::vector<std::string> markers = tour_places;
    // The car already stands at the start, so the start comes last: start a with tour b,c gives
    // b,c,a, and the index then wraps round to b.
    markers.push_back(start);
    return markers;
}

std::vector<std::string> SoakRun::soak_tour_places(const std::optional<std::string>& env_value) {
    std::vector<std::string> places;
    // " a,,b " gives a and b; an unset variable, or one with only commas and blanks, leaves the
    // list empty and falls to the default tour below.
    if (env_value)
        for (const std::string& part : kv::split(*env_value, ','))
            if (std::string_view id = kv::trim(part); !id.empty()) places.emplace_back(id);
    if (places.empty()) places.emplace_back(SOAK_TOUR);
    return places;
}

std::vector<ChunkKey> SoakRun::soak_missing_chunks(const DistrictBuilder* builder, const glm::vec3& pos) {
    std::vector<ChunkKey> missing;
    if (!builder || !builder->streamer || !builder->data) return missing;
    const ChunkKey at = builder->streamer->key_at(pos);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const ChunkKey k{at.col + dc, at.row + dr};
            // Cells the district has no data for are not holes, nor are chunks in any state other
            // than UNLOADED, so one still on its way does not count.
            if (builder->data->has_chunk(k.col, k.row) && builder->chunk_state(k) == ChunkStreamer::State::UNLOADED)
                missing.push_back(k);
        }
    return missing;
}

// Compares peaks rather than single samples, so that one low or high moment matters less. For a
// last sample at 1800 s, the early peak is taken over 120 to 900 s and the late one over 1200 to
// 1800 s; 400 MB against 420 MB gives 5.0. A late window that would reach back past 900 s is cut
// there, so no sample counts on both sides.
double SoakRun::soak_growth_pct(const std::vector<Sample>& samples) {
    if (samples.size() < 2) return 0.0;
    const Sample& last = samples.back();
    if (last.t > SOAK_EARLY_END_S) {
        double early = 0.0, late = 0.0;
        for (const Sample& s : samples) {
            if (s.t >= SOAK_BASELINE_S && s.t <= SOAK_EARLY_END_S) early = std::max(early, s.memory_mb());
            if (s.t > SOAK_EARLY_END_S && s.t >= last.t - SOAK_LATE_WINDOW_S) late = std::max(late, s.memory_mb());
        }
        if (early > 0.0 && late > 0.0) return (late / early - 1.0) * 100.0;
    }
    // Runs of 900 s or less compare the first sample from 120 s on with the last one: 500 MB then
    // 510 MB gives 2.0. If that first sample is also the last, there is nothing to compare and the
    // result is 0.
    auto base = std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.t >= SOAK_BASELINE_S; });
    if (base == samples.end() || !(base->t < last.t) || base->memory_mb() <= 0.0) return 0.0;
    return (last.memory_mb() / base->memory_mb() - 1.0) * 100.0;
}

std::string SoakRun::soak_line(const Sample& s) {
    return kv::str_format("SOAK t=%lld static_mb=%.1f vmem_mb=%.1f chunks=%lld activations=%lld max_build_ms=%.1f",
                          (long long)std::llround(s.t), s.static_mb, s.vmem_mb, (long long)s.chunks,
                          (long long)s.activations, s.max_build_ms);
}

// Starts with a space because take_sample_() appends it straight to soak_line().
std::string SoakRun::soak_counts_suffix(const Sample& s) {
    return kv::str_format(" objects=%lld nodes=%lld orphans=%lld resources=%lld", (long long)s.objects,
                          (long long)s.nodes, (long long)s.orphans, (long long)s.resources);
}

std::string SoakRun::soak_result_json(const Result& r) {
    // Rounded first, so that a tiny negative figure does not print as "-0.00".
    const double growth = std::round(r.growth_pct * 100.0) / 100.0 + 0.0;
    // Rounding -0.04 gives -0.0, which would still print its sign; adding 0.0 turns it into plain
    // zero.
    const double build = std::round(r.max_build_ms * 10.0) / 10.0 + 0.0;
    // JSON has no NaN or infinity, so a figure that is not finite is written as 0.
    return kv::str_format("{\"growth_pct\":%.2f,\"max_build_ms\":%.1f,\"legs\":%lld,\"holes\":%lld,\"heap_mb\":%.1f,"
                          "\"heap_free_mb\":%.1f,\"traffic_agents\":%lld}",
                          std::isfinite(growth) ? growth : 0.0, std::isfinite(build) ? build : 0.0, (long long)r.legs,
                          (long long)r.holes, std::isfinite(r.heap_mb) ? r.heap_mb : 0.0,
                          std::isfinite(r.heap_free_mb) ? r.heap_free_mb : 0.0, (long long)r.traffic_agents);
}

std::string SoakRun::key_text(const ChunkKey& key) { return kv::str_format("(%d, %d)", key.col, key.row); }

std::string SoakRun::keys_text(const std::vector<ChunkKey>& keys) {
    std::vector<std::string> parts;
    for (const ChunkKey& k : keys)
        parts.push_back(key_text(k));
    return "[" + joined(parts, ", ") + "]";
}

std::optional<std::string> SoakRun::shots_folder(const std::optional<std::string>& requested,
                                                 const std::string& output_root, std::string* problem) {
    return kv::OutputFolder::resolve(requested, output_root, SHOTS_FOLDER, problem);
}

std::string SoakRun::shot_name(double distance_m) {
    return kv::str_format("leg1_%05lldm.png", (long long)std::llround(distance_m));
}

// --- beginning ---

void SoakRun::fail_(const std::string& reason) {
    // Cleared before the verdict is given, so that later physics steps and marker signals do
    // nothing.
    running_ = false;
    check_.fail(AutopilotCheck::EXIT_SOAK, reason);
}

bool SoakRun::begin() {
    running_ = true;
    check_.set_soak_running(true);
    legs_ = holes_ = 0;
    hole_lines_ = 0;
    samples_.clear();
    marker_index_ = 0;
    next_sample_s_ = SOAK_SAMPLE_S;
    next_check_s_ = SOAK_HOLE_CHECK_S;
    leg1_m_ = next_shot_m_ = 0.0;
    saving_ = false;

    GameState* game = GameState::instance();
    const std::shared_ptr<const PlaceCatalog> catalog = game ? game->place_catalog() : nullptr;
    const kv::Platform& platform = kv::Platform::current();
    const std::vector<std::string> tour = soak_tour_places(platform.get_env("SOAK_TOUR"));
    start_place_ = soak_start_place(catalog.get());
    markers_ = soak_tour(catalog.get(), start_place_, tour);
    // Empty when there is no catalogue, no start place, or any tour place is unknown. Past this
    // point markers_ has at least two entries, which the indexing and the modulo on its size rely
    // on.
    if (markers_.empty()) {
        fail_(kv::str_format("the district has no place in %s or lacks one of %s (start place '%s')",
                             SOAK_START_DISTRICT, joined(tour, ", ").c_str(), start_place_.c_str()));
        return false;
    }

    DistrictBuilder* builder = world_.district_builder;
    // A negative access node means the place has no pose to use, so this is tested before
    // place_pose() is called.
    if (!builder || !world_.car || builder->place_access_node(start_place_) < 0) {
        fail_(kv::str_format("the car could not be put at %s", start_place_.c_str()));
        return false;
    }
    const DistrictBuilder::Pose pose = builder->place_pose(start_place_);
    // Comes before the car is moved, so that the place is made solid by the time the car stands on
    // it.
    builder->force_solid_at(pose.position);
    world_.car->reset_to(pose.position, pose.yaw);
    builder->load_around(pose.position);
    builder->max_build_ms = 0.0; // the forced loading is not measured
    if (world_.camera_rig && world_.camera_rig->target()) world_.camera_rig->snap_to_target();
    // The shot distance is counted from here; otherwise the jump to the start place would be added
    // to the first leg.
    last_pos_ = pose.position;

    if (game) {
        game->free_marker_reached.connect(lifetime(), [this](FreeMarker) { on_marker_reached_(); });
        // A new shift ends the watch without a verdict from here.
        game->shift_started.connect(lifetime(), [this](int64_t) { running_ = false; });
    }

    shots_dir_.clear();
    // Only the exact value "1" turns screenshots on. A refused folder, or one that cannot be made,
    // costs the pictures but not the soak: shots_dir_ stays empty and track_shots_() then does
    // nothing.
    if (platform.get_env("SOAK_SHOTS").value_or("") == "1") {
        std::string problem;
        const std::string output_root = kv::path_join(kv::resource_root(), OUTPUT_FOLDER);
        const std::optional<std::string> folder =
            shots_folder(platform.get_env("SOAK_SHOTS_DIR"), output_root, &problem);
        if (!folder) {
            kv::log_warning(kv::escape_control(
                kv::str_format("boot: SOAK_SHOTS_DIR '%s' is refused (%s), no screenshot is saved",
                               platform.get_env("SOAK_SHOTS_DIR").value_or("").c_str(), problem.c_str())));
        } else if (std::string made; !kv::OutputFolder::make_within(*folder, output_root, &made)) {
            kv::log_warning(
                kv::escape_control(kv::str_format("boot: SOAK_SHOTS_DIR: %s, no screenshot is saved", made.c_str())));
        } else {
            shots_dir_ = *folder;
        }
    }

    if (!set_marker_()) return false;
    check_.print(kv::str_format("SOAK start place=%s tour=%s seconds=%.0f", start_place_.c_str(),
                                joined(markers_, ",").c_str(), seconds_));
    return true;
}

bool SoakRun::set_marker_() {
    GameState* game = GameState::instance();
    const std::string& id = markers_[marker_index_];
    if (!game || !game->set_free_marker_place(id)) {
        fail_(kv::str_format("the Free marker could not be set at %s", id.c_str()));
        return false;
    }
    return true;
}

// --- the watch ---

glm::vec3 SoakRun::car_position_() const {
    // Without a world or a car the position is the origin, which callers cannot tell from a real
    // one.
    return !world_alive_.expired() && world_.car ? world_.car->global_position() : glm::vec3(0.f);
}

void SoakRun::on_marker_reached_() {
    if (!running_) return;
    ++legs_;
    // Only the index moves here; the marker itself is placed by a later physics step, once it
    // finds no finite target.
    marker_index_ = (marker_index_ + 1) % markers_.size();
    check_.print(kv::str_format("SOAK_LEG %lld t=%.0f next=%s", (long long)legs_, check_.sim_seconds(),
                                markers_[marker_index_].c_str()));
}

void SoakRun::_physics_process(double) {
    GameState* game = GameState::instance();
    if (!running_ || check_.verdict_under_way() || world_alive_.expired() || !game || !game->shift() ||
        game->mode() != GameState::Mode::FREE)
        return;
    const glm::vec3 target = game->target_position();
    // A target whose x is not finite means that no marker is set. If placing one fails,
    // set_marker_() has already reported it, so the step just ends.
    if (!std::isfinite(target.x) && !set_marker_()) return;
    track_shots_();
    const double sim_s = check_.sim_seconds();
    // At most one check a step: after a long step the missed checks follow one by one in the next
    // steps.
    if (sim_s >= next_check_s_) {
        next_check_s_ += SOAK_HOLE_CHECK_S;
        check_holes_(sim_s);
    }
    // Unlike the hole check, this catches up in one step, and each sample carries its nominal
    // time, not the clock's. A 150 s soak samples at 60 and 120 here, and finish_() adds the one
    // at 150. The 0.001 keeps a sample due exactly at the end from being lost to rounding.
    while (sim_s >= next_sample_s_ && next_sample_s_ <= seconds_ + 0.001) {
        take_sample_(next_sample_s_);
        next_sample_s_ += SOAK_SAMPLE_S;
    }
    if (sim_s >= seconds_) finish_();
}

void SoakRun::check_holes_(double sim_s) {
    DistrictBuilder* builder = world_.district_builder;
    const glm::vec3 pos = car_position_();
    const std::vector<ChunkKey> missing = soak_missing_chunks(builder, pos);
    if (missing.empty()) return;
    // Counts checks that found a hole, not chunks: three chunks missing through five checks add 5.
    // Counting goes on after the printed lines reach their limit.
    ++holes_;
    if (hole_lines_ >= SOAK_HOLE_LINES) return;
    ++hole_lines_;
    // builder and its streamer cannot be null here, since soak_missing_chunks() returns an empty
    // list without them.
    const ChunkKey at = builder->streamer->key_at(pos);
    check_.print(kv::str_format("SOAK_HOLE t=%.0f car=(%.0f,%.0f) chunk=%s missing=%s", sim_s, pos.x, pos.z,
                                key_text(at).c_str(), keys_text(missing).c_str()));
}

SoakRun::Sample SoakRun::soak_sample(double t) const {
    Sample s;
    s.t = t;
    s.static_mb = double(kv::ProcessMemory::resident_bytes()) / BYTES_PER_MB;
    const kv::GpuCounts gpu = kv::gpu_live_counts();
    s.vmem_mb = double(gpu.bytes) / BYTES_PER_MB;
    s.resources = gpu.buffers + gpu.textures;
    const kv::ProcessMemory::Heap heap = kv::ProcessMemory::heap();
    s.heap_mb = double(heap.in_use) / BYTES_PER_MB;
    s.heap_free_mb = double(heap.free) / BYTES_PER_MB;
    if (DistrictBuilder* b = world_alive_.expired() ? nullptr : world_.district_builder) {
        s.chunks = b->active_chunk_count();
        s.activations = b->chunk_activations;
        // The builder's running maximum since begin() cleared it, so the figure does not fall from
        // one sample to the next.
        s.max_build_ms = b->max_build_ms;
    }
    s.objects = kv::Node::live_count();
    s.nodes = tree() ? tree_node_count(*tree()->root()) : 0;
    // Live nodes that are not under the root. Without a tree the node count is 0 and every live
    // node counts as an orphan.
    s.orphans = std::max<int64_t>(0, s.objects - s.nodes);
    return s;
}

void SoakRun::take_sample_(double t) {
    samples_.push_back(soak_sample(t));
    check_.print(soak_line(samples_.back()) + soak_counts_suffix(samples_.back()));
}

SoakRun::Result SoakRun::soak_result() const {
    Result r;
    r.growth_pct = soak_growth_pct(samples_);
    DistrictBuilder* b = world_alive_.expired() ? nullptr : world_.district_builder;
    r.max_build_ms = b ? b->max_build_ms : 0.0;
    r.legs = legs_;
    r.holes = holes_;
    if (!samples_.empty()) {
        r.heap_mb = samples_.back().heap_mb;
        r.heap_free_mb = samples_.back().heap_free_mb;
    }
    const TrafficManager* traffic = world_alive_.expired() ? nullptr : world_.traffic;
    if (const DistrictTraffic* district = traffic ? traffic->district_traffic() : nullptr)
        for (const DistrictTraffic::Slot& slot : district->slots())
            if (slot.agent) ++r.traffic_agents;
    return r;
}

void SoakRun::finish_() {
    running_ = false;
    // Makes sure there is a sample at the very end. It is skipped when the loop has just taken one
    // there, as in a 120 s soak.
    if (samples_.empty() || samples_.back().t < seconds_ - 0.01) take_sample_(seconds_);
    // Holes and memory growth do not decide the verdict, they are only reported. A drive that
    // reached no marker fails, because its figures would describe a car that got nowhere.
    if (legs_ == 0) {
        check_.fail(AutopilotCheck::EXIT_SOAK,
                    kv::str_format("no leg was completed in %.0f simulated seconds (marker %s, car at %s, %lld holes)",
                                   seconds_, markers_[marker_index_].c_str(),
                                   AutopilotCheck::position_text(car_position_()).c_str(), (long long)holes_));
        return;
    }
    check_.pass("SOAK_RESULT " + soak_result_json(soak_result()));
}

// --- first-leg screenshots ---

void SoakRun::track_shots_() {
    if (shots_dir_.empty() || legs_ > 0) return;
    const glm::vec3 pos = car_position_();
    // Distance over the ground only, summed step by step, so height changes do not count and a
    // winding road counts in full.
    leg1_m_ += std::hypot(double(pos.x - last_pos_.x), double(pos.z - last_pos_.z));
    last_pos_ = pos;
    // The first shot is due at 0 m, then one every 200 m. While one is being saved the next waits,
    // and it is still named after the distance at which it was due.
    if (leg1_m_ >= next_shot_m_ && !saving_) {
        save_shot_(next_shot_m_);
        next_shot_m_ += SOAK_SHOT_EVERY_M;
    }
}

void SoakRun::save_shot_(double distance_m) {
    saving_ = true;
    // The lambda captures nothing and takes its values as parameters: parameters are copied into
    // the coroutine's frame, while captures would be gone once the lambda object is destroyed,
    // before the wait ends.
    start([](SoakRun* self, double distance) -> kv::Task {
        kv::ScreenGrab::request();
        // The picture is delivered by a later draw, so the task has to let frames pass between
        // asking and taking.
        co_await self->tree()->frames(2);
        std::optional<kv::Image> image = kv::ScreenGrab::take();
        if (!kv::ScreenGrab::available() || !image || image->empty()) {
            kv::log_warning("boot: SOAK_SHOTS: the viewport has no image (headless display?), no screenshot is saved");
            // An empty folder makes track_shots_() return at once, so the warning is given once
            // and not every 200 m.
            self->shots_dir_.clear();
        } else {
            const std::string path = kv::path_join(self->shots_dir_, shot_name(distance));
            // Cleared so that the warning cannot show an error left by an earlier call.
            errno = 0;
            if (image->save_png(path))
                self->check_.print("SOAK_SHOT " + path);
            else
                kv::log_warning(kv::escape_control(
                    kv::str_format("boot: SOAK_SHOTS: could not save %s (error %d)", path.c_str(), errno)));
        }
        // Reached on both branches; if it stayed set, no further shot would be started.
        self->saving_ = false;
    }(this, distance_m));
}

} // namespace korvane
