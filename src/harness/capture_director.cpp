/*
 * Runs one capture scenario as a chain of coroutines on the scene tree, while a per-frame check
 * holds the whole run to a wall-clock limit. Setup reads the environment, fixes the output folder
 * and then starts the chain. Each step waits in frames or fixed-rate ticks, acts on the game
 * through the menu or its state, and saves a picture. Steps report through the shared flags ok_
 * (the last wait or save) and failed_ (the whole run), so a caller has to test one of them after
 * each awaited step before going on.
 */
#include "src/harness/capture_director.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app/screen_grab.h"
#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/io/file_io.h"
#include "engine/io/output_folder.h"
#include "engine/io/paths.h"
#include "engine/platform/platform.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "src/autopilot/autopilot_input.h"
#include "src/core/day_curve.h"
#include "src/core/game_state.h"
#include "src/ui/menus/main_menu.h"
#include "src/ui/menus/summary_screen.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"

namespace korvane {

// The names finish_ looks for in saved_ before it reports success. The far beacon pictures 08 and
// 09 and the market picture 10 are left out: a ride that never offers the far view still passes.
const std::vector<std::string> CaptureDirector::REQUIRED = {
    "01_menu.png",    "02_driving.png",        "03_pickup.png",   "04_dropoff.png",
    "05_summary.png", "06_start_of_shift.png", "07_dusk_rain.png"};
// Without the ride there is no driving, pickup, drop-off or summary picture to ask for.
const std::vector<std::string> CaptureDirector::REQUIRED_SKIP_RIDE = {"01_menu.png", "06_start_of_shift.png",
                                                                      "07_dusk_rain.png"};

namespace {

constexpr double PI = 3.14159265358979323846;

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

CaptureDirector::CaptureDirector() : kv::Node(NODE_NAME) {
    // The scenario goes on while the game is paused: its waits count frames and ticks.
    set_pause_mode(kv::PauseMode::ALWAYS);
}

// --- scenario choice ---

std::string CaptureDirector::env_(const char* name) { return kv::Platform::current().get_env(name).value_or(""); }

// Blank text counts as unset, so a variable holding just spaces still leads to the default
// scenario.
bool CaptureDirector::is_district_request(const std::string& text) { return !kv::trim(text).empty(); }

bool CaptureDirector::is_story_request(const std::string& text) { return kv::ascii_lower(kv::trim(text)) == "story"; }

// Both words choose the same scenario here; case and outer spaces are ignored, so " Modes_NAV "
// matches too.
bool CaptureDirector::is_modes_request(const std::string& text) {
    const std::string t = kv::ascii_lower(kv::trim(text));
    return t == "modes" || t == "modes_nav";
}

// The district decides first: "story" or "modes" without a district still gives DEFAULT. With a
// district, any other scenario text, a misspelt one included, falls through to PLACES.
CaptureDirector::Scenario CaptureDirector::choose_scenario(const std::string& district, const std::string& scenario) {
    if (!is_district_request(district)) return Scenario::DEFAULT;
    if (is_modes_request(scenario)) return Scenario::MODES;
    if (is_story_request(scenario)) return Scenario::STORY;
    return Scenario::PLACES;
}

// The limit in real seconds. PLACES grows with its list: 3 places give 120 + 3 * 150 = 570 s, and
// an empty list is counted as one place, 270 s.
double CaptureDirector::wall_limit_s(Scenario scenario, size_t place_count) {
    switch (scenario) {
    case Scenario::MODES:
        return MODES_WALL_S;
    case Scenario::STORY:
        return STORY_WALL_S;
    case Scenario::PLACES:
        return DISTRICT_WALL_BASE_S + DISTRICT_WALL_PER_PLACE_S * double(std::max<size_t>(place_count, 1));
    case Scenario::DEFAULT:
        break;
    }
    return WALL_LIMIT_S;
}

// Rounds up, so a wait is never cut short by a whole tick: 0.25 s gives 15 ticks and 0.01 s gives
// 1. The 1e-9 keeps a product that lands a hair above a whole number from costing an extra tick.
// Zero, negative, infinite and NaN times give 0.
int64_t CaptureDirector::ticks_for(double game_s) {
    if (!std::isfinite(game_s) || game_s <= 0.0) return 0;
    // Every fixed-rate tick is 1/60 s of game time at any time scale.
    return int64_t(std::ceil(game_s * 60.0 - 1e-9));
}

std::optional<std::string> CaptureDirector::resolve_output(const std::optional<std::string>& requested,
                                                           const std::string& root, std::string* problem) {
    // An unset variable stays nullopt, distinct from one that is set but blank, and the resolver
    // gets to tell the two apart.
    std::optional<std::string> asked;
    if (requested) asked = std::string(kv::trim(*requested));
    return kv::OutputFolder::resolve(asked, kv::path_join(root, OUTPUT_ROOT), ".", problem);
}

// In a district both poses share the spawn position and differ by half a turn. In the grid town a
// yaw of -PI/2 makes forward (-sin yaw, 0, -cos yaw) = (1, 0, 0).
CaptureDirector::FixedPoses CaptureDirector::fixed_poses(const std::optional<Pose>& district_spawn) {
    if (district_spawn) return {*district_spawn, {district_spawn->position, district_spawn->yaw + PI}};
    return {{{-135.f, 0.05f, -97.5f}, -PI / 2.0}, {{-140.f, 0.05f, 102.5f}, -PI / 2.0}};
}

// --- the frame ---

void CaptureDirector::setup(HarnessEntry& entry) {
    entry_ = &entry;
    // The wall clock starts here, so the frame waited at the head of run_ counts towards the
    // limit.
    start_usec_ = kv::ticks_usec();
    skip_ride_ = env_("CAPTURE_SKIP_RIDE") == "1";
    scenario_ = choose_scenario(env_("SCREENSHOT_DISTRICT"), env_("SCREENSHOT_SCENARIO"));
    wall_limit_s_ = wall_limit_s(scenario_, parse_places(env_("SCREENSHOT_PLACES")).size());
    set_process(true);
    std::string problem;
    const std::string root = kv::resource_root();
    std::optional<std::string> folder =
        resolve_output(kv::Platform::current().get_env("SCREENSHOT_DIR"), root, &problem);
    // After a refusal run_ is never started, so running_ stays false and busy() does not hold the
    // harness up.
    if (!folder) {
        fail_("SCREENSHOT_DIR is refused: " + problem);
        return;
    }
    out_dir_ = *folder;
    // A folder that cannot be made is not reported here: the first save fails instead.
    kv::OutputFolder::make_within(out_dir_, kv::path_join(root, OUTPUT_ROOT), &problem);
    // Started last, because the scenario relies on out_dir_, scenario_ and skip_ride_ being set.
    start(run_());
}

// Counts frames even after a failure, then enforces the real-time limit. This is what ends a run
// whose tick waits advance too slowly to reach their own timeouts.
void CaptureDirector::_process(double) {
    ++frame_counter_;
    if (failed_) return;
    const double real_s = double(kv::ticks_usec() - start_usec_) * 1e-6;
    if (real_s > wall_limit_s_) {
        fail_(kv::str_format("wall-clock limit of %.0f s reached after %s", wall_limit_s_, joined(saved_).c_str()));
        return;
    }
    // Samples one frame in 20, and not before tracking is switched on, so the peaks are the
    // highest sampled values and a shorter spike can be missed. A key absent from the sample
    // counts as 0.
    if (peak_tracking_ && frame_counter_ % 20 == 0) {
        const StatsPrinter::Sample s = StatsPrinter::sample(tree());
        auto at = [&s](const char* key) {
            auto it = s.find(key);
            return it == s.end() ? int64_t(0) : int64_t(it->second);
        };
        peak_draw_calls_ = std::max(peak_draw_calls_, at("draw_calls"));
        peak_primitives_ = std::max(peak_primitives_, at("primitives"));
    }
}

kv::Task CaptureDirector::run_() {
    co_await tree()->frames(1); // the scenario starts at the end of the setup frame
    // Set after the first wait, so busy() is still false during the setup frame.
    running_ = true;
    switch (scenario_) {
    case Scenario::DEFAULT:
        co_await run_default_();
        break;
    case Scenario::PLACES:
        co_await run_places_();
        break;
    case Scenario::STORY:
        co_await run_story_();
        break;
    case Scenario::MODES:
        co_await run_modes_();
        break;
    }
    running_ = false;
}

kv::Task CaptureDirector::frames_(int n) {
    if (n > 0) co_await tree()->frames(n);
}

kv::Task CaptureDirector::sim_(double game_s) {
    const int64_t ticks = ticks_for(game_s);
    if (ticks > 0) co_await tree()->physics_frames(int(ticks));
}

// Tests the condition before waiting, so one that already holds costs no tick. A timeout of 5 s
// allows 300 ticks and fails on the 301st. The arguments are taken by value, so the coroutine owns
// them across its suspensions.
kv::Task CaptureDirector::wait_until_(std::function<bool()> cond, double timeout_s, std::string what) {
    ok_ = true;
    const int64_t limit = int64_t(timeout_s * 60.0);
    int64_t counted = 0;
    while (!cond()) {
        co_await tree()->physics_frames(1);
        // The wall-clock check can fail the run while this coroutine is suspended; leaving here
        // keeps the wait from running on to its own timeout.
        if (failed_) {
            ok_ = false;
            co_return;
        }
        if (++counted > limit) {
            fail_(kv::str_format("timed out after %.0f simulated seconds waiting for %s", timeout_s, what.c_str()));
            ok_ = false;
            co_return;
        }
    }
}

// ok_ starts false and turns true at the very end, so each early return reads as "not saved" to
// the caller. failed_ is tested again after each wait because _process may have set it meanwhile.
kv::Task CaptureDirector::save_(std::string name) {
    ok_ = false;
    if (failed_) co_return;
    co_await tree()->frames(2); // two more drawn frames: the game keeps running
    if (failed_) co_return;
    // The grab is asked for first and collected one frame later; taking it without that frame
    // between would leave no drawn image to read.
    kv::ScreenGrab::request();
    co_await tree()->frames(1);
    if (failed_) co_return;
    std::optional<kv::Image> image = kv::ScreenGrab::take();
    if (!kv::ScreenGrab::available() || !image || image->empty()) {
        fail_(kv::str_format("could not read the viewport for %s", name.c_str()));
        co_return;
    }
    const std::string path = kv::path_join(out_dir_, name);
    // Cleared so that the number in the message does not come from some earlier call.
    errno = 0;
    if (!image->save_png(path)) {
        fail_(kv::str_format("could not save %s (error %d)", path.c_str(), errno));
        co_return;
    }
    // in_view_ builds its projection from the shape of the last saved picture; until there is one,
    // the 16:9 default applies.
    aspect_ = float(image->width()) / float(std::max(image->height(), 1));
    saved_.push_back(name);
    kv::print_line(
        StatsPrinter::format_line(kv::str_format("STATS_VIEW name=%s", name.c_str()), StatsPrinter::sample(tree())));
    kv::print_line(kv::str_format("CAPTURE saved %s (%dx%d)", path.c_str(), image->width(), image->height()));
    ok_ = true;
}

// The first reason wins: later calls return at once, so one CAPTURE_FAIL line is printed and
// callers may call this again without checking.
void CaptureDirector::fail_(const std::string& reason) {
    if (failed_) return;
    failed_ = true;
    running_ = false;
    kv::print_line("CAPTURE_FAIL " + reason);
    if (tree()) tree()->quit(EXIT_CAPTURE_FAIL);
}

// Success needs the required names, while `count` is just the number printed. A missing name goes
// through fail_, so the run ends with the failure code and prints no CAPTURE_OK line.
void CaptureDirector::finish_(const std::vector<std::string>& required, size_t count) {
    if (failed_) return;
    for (const std::string& name : required)
        if (std::find(saved_.begin(), saved_.end(), name) == saved_.end()) {
            fail_(name + " was never saved");
            return;
        }
    running_ = false;
    kv::print_line(kv::str_format("STATS_PEAK draw_calls=%lld primitives=%lld", (long long)peak_draw_calls_,
                                  (long long)peak_primitives_));
    kv::print_line(kv::str_format("CAPTURE_OK %zu screenshots in %s", count, out_dir_.c_str()));
    if (tree()) tree()->quit(0);
}

WorldRoot* CaptureDirector::world_() const { return entry_ ? dynamic_cast<WorldRoot*>(entry_->world()) : nullptr; }

bool CaptureDirector::is_district_world_() const {
    const WorldRoot* w = world_();
    return w && w->district_builder;
}

// --- default scenario ---

double CaptureDirector::time_left_() const {
    const GameState* game = GameState::instance();
    return game && game->shift() ? game->shift()->time_left : 0.0;
}

// Looks at the direct children of the UI layer and returns the first menu, or null.
kv::Node* CaptureDirector::main_menu_() const {
    kv::Node* layer = entry_ ? entry_->ui_layer() : nullptr;
    if (!layer) return nullptr;
    for (const auto& child : layer->children())
        if (dynamic_cast<MainMenu*>(child.get())) return child.get();
    return nullptr;
}

bool CaptureDirector::start_shift_from_menu_() {
    auto* menu = dynamic_cast<MainMenu*>(main_menu_());
    if (!menu) {
        fail_("the menu scene was not found in the UI layer");
        return false;
    }
    // Switched on before the entry is activated, so the load of starting the shift can count
    // towards the peaks.
    peak_tracking_ = true;
    bool has_start = false;
    for (const auto& [id, button] : menu->entry_buttons())
        has_start = has_start || id == "start";
    // A menu with a "start" entry needs one step. Otherwise "quick" has to succeed first, and
    // "shift" is not tried if it fails.
    const bool started =
        has_start ? menu->activate_entry("start") : menu->activate_entry("quick") && menu->activate_entry("shift");
    if (!started) {
        fail_("the menu has no entry that starts the timed shift");
        return false;
    }
    show_hud_(world_(), true); // the menu made sure a world exists
    GameState* game = GameState::instance();
    if (!game || !game->shift() || game->mode() != GameState::Mode::SHIFT) {
        fail_("GameState.start_shift() did not start a timed shift");
        return false;
    }
    return true;
}

// True when the target is 30 to 48 m away over the ground and a point 6 m above it is in the
// picture. An offset of 24 m in x and 32 m in z is 40 m and passes; height does not enter the
// distance.
bool CaptureDirector::beacon_in_far_view_() const {
    const GameState* game = GameState::instance();
    const WorldRoot* world = world_();
    if (!game || !world || !world->car || !world->camera_rig || !world->camera_rig->camera()) return false;
    const glm::vec3 target = game->target_position();
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return false;
    const glm::vec3 car = world->car->global_position();
    const double ground = std::hypot(double(target.x - car.x), double(target.z - car.z));
    if (ground < FAR_MIN_M || ground > FAR_MAX_M) return false;
    return in_view_(world->camera_rig->camera(), target + glm::vec3(0.f, float(BEACON_LOOK_UP_M), 0.f));
}

// Tests the point in clip space, before the division by w: each coordinate must lie within -w to
// w. A w of zero or less, meaning at or behind the eye, is rejected first, and so is NaN.
bool CaptureDirector::in_view_(const kv::Camera3D* camera, const glm::vec3& point) const {
    if (!camera) return false;
    const glm::vec4 clip = camera->projection_matrix(aspect_) * camera->view_matrix() * glm::vec4(point, 1.f);
    if (!(clip.w > 0.f)) return false;
    return std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w && clip.z >= -clip.w && clip.z <= clip.w;
}

void CaptureDirector::show_hud_(WorldRoot* world, bool shown) {
    if (auto* layer = dynamic_cast<kv::CanvasLayer*>(world ? world->hud : nullptr)) layer->set_visible(shown);
}

// Moves the car first and snaps the camera rig after it, so that the snap works from the new pose.
void CaptureDirector::put_car_(const glm::vec3& pos, double yaw) {
    WorldRoot* world = world_();
    if (!world || !world->car) return;
    world->car->reset_to(pos, yaw);
    if (world->camera_rig) world->camera_rig->snap_to_target();
}

kv::Task CaptureDirector::run_default_() {
    WorldRoot* world = world_();
    if (!world) {
        fail_("boot has no world");
        co_return;
    }
    // One autopilot object is shared by the harness entry and the car.
    auto autopilot = std::make_shared<AutopilotInput>();
    entry_->set_autopilot(autopilot);
    if (world->car) world->car->set_input_source(std::shared_ptr<CarInputReader>(autopilot));
    co_await frames_(8);

    show_hud_(world, false);
    entry_->show_menu();
    co_await frames_(24);
    co_await save_("01_menu.png");
    if (!ok_) co_return;

    if (!start_shift_from_menu_()) co_return;
    world = world_();
    GameState* game = GameState::instance();

    if (!skip_ride_) {
        co_await first_ride_();
        if (failed_) co_return;
        // Ends the shift at once instead of playing out its remaining time, which brings up the
        // summary.
        game->debug_force_time_left(0.0);
        co_await wait_until_([this] { return entry_->summary() != nullptr; }, 5.0, "the summary screen");
        if (!ok_) co_return;
        co_await sim_(1.4);
        co_await save_("05_summary.png");
        if (!ok_) co_return;
        auto* summary = dynamic_cast<SummaryScreen*>(entry_->summary());
        if (summary && summary->replay_button()) summary->replay_button()->pressed.emit();
    }

    if (!game->shift()) {
        fail_("the second shift did not start");
        co_return;
    }
    // The old countdown was forced to 0, so a value within 0.5 s of the full length shows that a
    // fresh one is running. After a skipped ride this is the shift started from the menu.
    co_await wait_until_([this, game] { return game->shift() && time_left_() >= game->shift_duration_s - 0.5; }, 5.0,
                         "the second shift");
    if (!ok_) co_return;
    co_await sim_(0.4);
    co_await save_("06_start_of_shift.png");
    if (!ok_) co_return;

    std::optional<Pose> spawn;
    if (WorldRoot* w = world_(); w && w->district_builder) spawn = Pose{w->spawn_pose().position, w->spawn_pose().yaw};
    const FixedPoses poses = fixed_poses(spawn);
    put_car_(poses.market.position, poses.market.yaw);
    co_await sim_(0.25);
    co_await save_("10_market.png");
    if (!ok_) co_return;

    put_car_(poses.dusk.position, poses.dusk.yaw);
    // Sets the share of the shift already played to DUSK_AT_S / DURATION_S, so the same point of
    // the day curve is reached whatever the length of the shift.
    game->debug_force_time_left(game->shift_duration_s * (1.0 - DUSK_AT_S / DayCurve::DURATION_S));
    co_await sim_(3.0);
    co_await save_("07_dusk_rain.png");
    if (!ok_) co_return;
    finish_(skip_ride_ ? REQUIRED_SKIP_RIDE : REQUIRED, saved_.size());
}

// Follows one ride by polling the state name each tick, saving pictures on the way. It does not
// return a result: the caller reads failed_.
kv::Task CaptureDirector::first_ride_() {
    GameState* game = GameState::instance();
    co_await wait_until_([game] { return game->state_name() == "TO_PICKUP"; }, OFFER_TIMEOUT_S, "an accepted offer");
    if (!ok_) co_return;
    bool driving_saved = false, far_saved = false;
    int64_t ticks = 0;
    while (game->state_name() == "TO_PICKUP") {
        // The limit is 150 * 60 = 9000 ticks per leg. Frames spent inside save_ are not counted.
        if (failed_ || ++ticks > int64_t(LEG_TIMEOUT_S * 60.0)) {
            fail_(kv::str_format("the pickup was not reached within %.0f s", LEG_TIMEOUT_S));
            co_return;
        }
        const WorldRoot* world = world_();
        const double elapsed = game->shift_duration_s - time_left_();
        // Needs both 5 s of shift time and 8 m/s, so a car that is still standing is not pictured.
        // 02_driving.png is required: if the pickup comes before this moment, finish_ fails the
        // run.
        if (!driving_saved && world && world->car && elapsed >= DRIVING_SHOT_AFTER_S &&
            world->car->speed >= DRIVING_SHOT_MIN_MPS) {
            driving_saved = true;
            co_await save_("02_driving.png");
            if (!ok_) co_return;
        }
        if (!far_saved && beacon_in_far_view_()) {
            far_saved = true;
            co_await save_("08_beacon_pickup_far.png");
            if (!ok_) co_return;
        }
        co_await tree()->physics_frames(1);
    }
    // The loop ends on any change of state, so a cancelled or expired ride is told apart here from
    // a boarded passenger.
    if (game->state_name() != "ON_BOARD") {
        fail_(kv::str_format("the ride ended in state %s before the passenger boarded", game->state_name().c_str()));
        co_return;
    }
    co_await sim_(0.5);
    co_await save_("03_pickup.png");
    if (!ok_) co_return;
    // Both are reset so that the second leg gets its own far picture and its own full time limit.
    far_saved = false;
    ticks = 0;
    while (game->state_name() == "ON_BOARD") {
        if (failed_ || ++ticks > int64_t(LEG_TIMEOUT_S * 60.0)) {
            fail_(kv::str_format("the destination was not reached within %.0f s", LEG_TIMEOUT_S));
            co_return;
        }
        if (!far_saved && beacon_in_far_view_()) {
            far_saved = true;
            co_await save_("09_beacon_dest_far.png");
            if (!ok_) co_return;
        }
        co_await tree()->physics_frames(1);
    }
    if (game->state_name() != "COMPLETED") {
        fail_(kv::str_format("the ride ended in state %s without a result card", game->state_name().c_str()));
        co_return;
    }
    co_await sim_(1.4);
    co_await save_("04_dropoff.png");
}

} // namespace korvane
