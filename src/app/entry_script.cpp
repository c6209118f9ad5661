// EntryScript: start-up, the choice of run, and the flow between menu, world and summary.

#include "src/app/entry_script.h"

#include <algorithm>
#include <optional>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "src/app/autopilot_check.h"
#include "src/app/entry_links.h"
#include "src/app/soak_run.h"
#include "src/autopilot/autopilot_input.h"
#include "src/core/brand_config.h"
#include "src/core/game_state.h"
#include "src/core/ride_offer.h"
#include "src/core/world_scene.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

// An empty token counts as expired too, so a node that was never created and one that has since
// been destroyed both read as not alive.
bool alive(const std::weak_ptr<void>& token) { return !token.expired(); }

} // namespace

EntryScript::EntryScript(std::string name) : kv::Node(std::move(name)) {}

EntryScript::~EntryScript() = default;

GameState* EntryScript::game_() const { return GameState::instance(); }

// The raw pointer is handed out only while the node's lifetime token holds, so a world destroyed
// elsewhere reads as null instead of dangling. Read the world through here, not through `world_`;
// `menu` and `summary` work the same way.
kv::Node* EntryScript::world() const { return alive(world_alive_) ? world_ : nullptr; }

// Null both when there is no world and when its root does not implement WorldScene, since the cast
// of a null pointer gives null.
WorldScene* EntryScript::world_scene() const { return dynamic_cast<WorldScene*>(world()); }

kv::Node* EntryScript::menu() const { return alive(menu_alive_) ? menu_ : nullptr; }

kv::Node* EntryScript::summary() const { return alive(summary_alive_) ? summary_ : nullptr; }

// The guard keeps a second call from connecting the session signals again and choosing a second
// run.
void EntryScript::_ready() {
    if (started_) return;
    started_ = true;
    start_up_();
}

// --- start-up ---

void EntryScript::start_up_() {
    flags = CliFlags::from_command_line();
    for (const std::string& w : flags.warnings)
        kv::log_warning("boot: " + w);

    // The grid world runs timed shifts only: a service or free drive asked for there is ignored.
    const std::string given_mode = flags.mode;
    // This only prints; `flags.mode` keeps its value and `requested_mode` does the dropping. With
    // "--district=grid --mode=free" the run goes on to the menu, or to a shift under
    // "--autopilot".
    if (!given_mode.empty() && flags.district == CliFlags::DISTRICT_GRID && given_mode != CliFlags::MODE_SHIFT)
        kv::print_line("MODE ignored on grid");

    // The soak needs an autopilot free drive, which the grid world never gives.
    if (flags.soak > 0.0 && !soak_wanted())
        kv::log_warning(kv::str_format("boot: --soak=%.15g needs --autopilot --mode=free on a district world, ignored",
                                       flags.soak));

    // Comes before the window title, which is read from the brand record. On a bad record start-up
    // ends here, with no interface layer, no session handlers and no run.
    if (!apply_brand_override_()) return;

    GameState* game = game_();
    if (game && !game->brand.brand_name.empty()) kv::Platform::current().set_window_title(game->brand.brand_name);

    // The tree derives its step rate from the scale (each step stays 1/60 s of game time).
    if (flags.time_scale > 1.0 && tree()) tree()->set_time_scale(flags.time_scale);
    if (flags.shift_seconds > 0.0 && game) game->shift_duration_s = flags.shift_seconds;

    // The interface layer: the menu and the summary live here, drawn over the world.
    ui_layer_ = add_child(std::make_unique<kv::CanvasLayer>("UiLayer", UI_LAYER));

    // Must precede `choose_run_`, which may start a session at once: `shift_seen_` is set only by
    // the start handler, and `_process` does nothing without it.
    connect_session_();
    set_process(true);
    choose_run_();

    if (flags.print_stats && !add_component_(STATS_PATH, "StatsPrinter"))
        kv::log_warning(
            kv::str_format("boot: --print-stats: %s does not exist yet, nothing will be printed", STATS_PATH));
}

// Plain text joining, with no look at the disk: "b.json" with "/home/u" gives "/home/u/b.json",
// and with "/" gives "/b.json". An absolute path, or an empty `pwd`, leaves the path as it was.
std::string EntryScript::resolve_brand_path(const std::string& path, const std::string& pwd) {
    if (path.empty() || path.front() == '/' || pwd.empty()) return path;
    return pwd.back() == '/' ? pwd + path : pwd + "/" + path;
}

// Returns true when there is nothing to apply or the record was loaded, and false only after the
// quit has been requested.
bool EntryScript::apply_brand_override_() {
    if (flags.brand_path.empty()) return true;
    const std::string pwd = kv::Platform::current().get_env("PWD").value_or("");
    const std::string path = resolve_brand_path(flags.brand_path, pwd);
    std::optional<BrandConfig> record = BrandConfig::load(path);
    if (!record) {
        const std::string reason = kv::str_format("could not load %s as a BrandConfig", flags.brand_path.c_str());
        kv::log_error("boot: --brand: " + reason);
        kv::print_line("SMOKE_FAIL " + reason);
        brand_failed_ = true;
        // Keeps `_process` idle while the tree winds down.
        finished_ = true;
        if (tree()) tree()->quit(EXIT_BRAND);
        return false;
    }
    if (GameState* game = game_()) game->brand = *record;
    return true;
}

void EntryScript::connect_session_() {
    GameState* game = game_();
    if (!game) {
        kv::log_warning("boot: the GameState singleton is missing, sessions cannot run");
        return;
    }
    // The handlers capture `this`, so each connection is given this node's own lifetime.
    const kv::Lifetime& life = lifetime();
    game->shift_started.connect(life, [this](int64_t seed) { on_shift_started_(seed); });
    game->ride_completed.connect(life, [this](std::shared_ptr<RideResult> r) { on_ride_completed_(r); });
    game->shift_ended.connect(life, [this](std::shared_ptr<ShiftSummary> s) { on_shift_ended_(s); });
}

void EntryScript::choose_run_() {
    if (flags.capture) {
        // The world comes first, so that the component can find it in its `setup`; the two screen
        // branches below keep the same order.
        ensure_world();
        if (!add_component_(CAPTURE_PATH, "CaptureDirector")) {
            kv::log_warning(
                kv::str_format("boot: --capture: %s does not exist yet, showing a plain shift", CAPTURE_PATH));
            start_session(CliFlags::MODE_SHIFT, flags.effective_seed());
        }
        return;
    }
    if (flags.ui_screens) {
        ensure_world();
        if (!add_component_(UI_SCREENS_PATH, "UiScreenSet"))
            kv::log_warning(
                kv::str_format("boot: --ui-screens: %s does not exist, showing the world only", UI_SCREENS_PATH));
        return;
    }
    if (flags.ui_sweep) {
        ensure_world();
        if (!add_component_(UI_SWEEP_PATH, "UiSweep"))
            kv::log_warning(
                kv::str_format("boot: --ui-sweep: %s does not exist, showing the world only", UI_SWEEP_PATH));
        return;
    }
    if (flags.autopilot) {
        // With a delay the menu is shown first and the autopilot starts from a coroutine; without
        // one it starts within this call.
        if (flags.start_delay > 0.0) {
            autopilot_check_(); // a run stopped during the delay has no verdict either
            show_menu();
            // The node is passed as a parameter, not captured: parameters are copied into the
            // coroutine frame, while captures would live in this temporary lambda, which is gone
            // by the time the coroutine resumes.
            start([](EntryScript* self) -> kv::Task {
                // Real seconds on the clock: a fixed-rate run ("--fixed-fps=") steps frames as
                // fast as it can, each counted as 1/N s whatever time really passed.
                auto now = [self] {
                    return self->real_clock_s ? self->real_clock_s() : double(kv::ticks_usec()) * 1e-6;
                };
                // A deadline rather than a frame count: a delay of 2.5 s begun at 10.0 waits frame
                // by frame until the clock reads 12.5 or more.
                const double until = now() + self->flags.start_delay;
                while (now() < until) {
                    co_await self->tree()->frames(1);
                    // Anything may have happened during the awaited frame, so the node's state is
                    // checked again before it is used further.
                    if (self->finished_ || !self->is_inside_tree()) co_return;
                }
                if (self->finished_ || !self->is_inside_tree()) co_return;
                // `hide_menu` is not needed here, because `start_autopilot_` itself takes the
                // world out of showcase.
                self->free_menu_();
                self->start_autopilot_();
            }(this));
        } else {
            start_autopilot_();
        }
        return;
    }
    const std::string mode = requested_mode();
    if (!mode.empty()) {
        if (ensure_world()) start_session(mode, flags.effective_seed());
        return;
    }
    show_menu();
}

// Finds the node by name before creating one, so the call made ahead of a start delay and the one
// in `start_autopilot_` share a single verdict. The settings are copied from the flags at the
// first call; later changes to the flags do not reach them.
AutopilotCheck* EntryScript::autopilot_check_() {
    if (auto* check = find_child_as<AutopilotCheck>(AutopilotCheck::NODE_NAME)) return check;
    AutopilotCheck::Settings settings;
    settings.district = flags.district;
    settings.requested_mode = requested_mode();
    settings.end_hold_s = flags.end_hold;
    settings.service_seconds = flags.service_seconds;
    return static_cast<AutopilotCheck*>(add_child(std::make_unique<AutopilotCheck>(settings)));
}

void EntryScript::start_autopilot_() {
    // Fetched before the world is built, so that a failed build has a node to report to.
    AutopilotCheck* check = autopilot_check_();
    // A district run whose world could not be built (or that fell back to the grid town)
    // must not pass for a successful run.
    const bool built = ensure_world();
    GameState* game = game_();
    // The grid is exempt from the district test. For any other district a built world is not
    // enough: the session must also be in district mode, or the run is failed here.
    if (!built || (flags.district != CliFlags::DISTRICT_GRID && !(game && game->district_mode()))) {
        check->fail_world_missing(world_failure_());
        return;
    }
    WorldScene* w = world_scene();
    // The world may already be standing in showcase behind the menu of a start delay.
    if (w->is_showcase()) w->leave_showcase();
    autopilot = std::make_shared<AutopilotInput>();
    // `ensure_world` ran before `autopilot` was set, so this car has to be connected here; cars of
    // worlds built later get the input inside `ensure_world`.
    if (auto* car = dynamic_cast<CarController*>(w->player_car())) car->set_input_source(autopilot);
    // Looks the car up at each call instead of keeping a pointer, so it follows a rebuilt world
    // and gives no position while there is no car.
    check->car_position = [this]() -> std::optional<glm::vec3> {
        WorldScene* scene = world_scene();
        kv::Node3D* car = scene ? scene->player_car() : nullptr;
        if (!car) return std::nullopt;
        return car->global_position();
    };
    // A weak reference, so the check does not keep the input alive; once the input is gone both
    // counters read 0.
    std::weak_ptr<AutopilotInput> weak = autopilot;
    check->route_counters = [weak]() -> std::pair<int64_t, int64_t> {
        if (auto a = weak.lock()) return {a->illegal_route_count(), a->no_route_count()};
        return {0, 0};
    };
    // Started only after the input and both callbacks are in place. The soak follows, because
    // `begin_soak_` requires a session that already exists.
    start_session(requested_mode(), flags.effective_seed());
    if (soak_wanted()) begin_soak_(*check);
}

// Goes by the requested mode, not the raw flag: "--soak=600 --autopilot" alone resolves to a shift
// and gives false, and so does "--mode=free" on the grid, where the mode is dropped.
bool EntryScript::soak_wanted() const {
    return flags.soak > 0.0 && flags.autopilot && requested_mode() == CliFlags::MODE_FREE;
}

SoakRun* EntryScript::soak() const { return find_child_as<SoakRun>(SoakRun::NODE_NAME); }

void EntryScript::begin_soak_(AutopilotCheck& check) {
    GameState* game = game_();
    auto* root = dynamic_cast<WorldRoot*>(world());
    // The soak needs the concrete WorldRoot, not just a WorldScene, and a session that really is a
    // free drive.
    if (!root || !game || !game->shift() || game->mode() != GameState::Mode::FREE) {
        check.set_soak_running(true);
        check.fail(AutopilotCheck::EXIT_SOAK, "the free drive of the soak could not be started");
        return;
    }
    // `remove_child` hands back ownership and the reset destroys the old soak at once, so the
    // lookup by name in `soak` finds the new one.
    if (SoakRun* old = soak()) remove_child(old).reset();
    auto* run = static_cast<SoakRun*>(add_child(std::make_unique<SoakRun>(check, *root, flags.soak)));
    run->begin();
}

// Tests run from the outermost cause inwards, so the last text is reached only when the world
// exists and is built but the session is not in district mode.
std::string EntryScript::world_failure_() const {
    WorldScene* w = world_scene();
    if (!w) return kv::str_format("the world scene %s could not be loaded", world_scene_path().c_str());
    if (!w->is_built()) {
        std::string why = w->build_failure();
        return why.empty() ? "the world could not be built" : why;
    }
    return "the world did not hand a district road graph to the session";
}

bool EntryScript::add_component_(const char* path, const char* name) {
    // An unregistered path is refused silently, as the callers word their own message. A
    // registered path that fails to instantiate is logged below and also returns false.
    if (!tree() || !tree()->registry().has(path)) return false;
    std::unique_ptr<kv::Node> node = tree()->registry().instantiate(path);
    if (!node) {
        kv::log_warning(kv::str_format("boot: %s could not be loaded", path));
        return false;
    }
    node->set_name(name);
    kv::Node* added = add_child(std::move(node));
    // `setup` runs once the component is a child of this node. A component that does not implement
    // HarnessComponent still counts as added.
    if (auto* component = dynamic_cast<HarnessComponent*>(added)) component->setup(*this);
    return true;
}

// --- decisions ---

std::string EntryScript::world_scene_path() const {
    return flags.district == CliFlags::DISTRICT_GRID ? GRID_WORLD_PATH : DISTRICT_WORLD_PATH;
}

// The grid rule comes before the autopilot default, so "--district=grid --mode=service
// --autopilot" first loses its mode and then becomes "shift". Without "--autopilot" the result is
// empty, which `choose_run_` takes as the menu.
std::string EntryScript::requested_mode() const {
    std::string mode = flags.mode;
    // The grid world runs timed shifts only: a service or free drive asked for there is ignored.
    if (flags.district == CliFlags::DISTRICT_GRID && mode != CliFlags::MODE_SHIFT) mode.clear();
    if (mode.empty() && flags.autopilot) mode = CliFlags::MODE_SHIFT;
    return mode;
}

// An explicit "on" or "off" wins over everything else, so "on" gives a live world even on a
// headless display or in an autopilot run. Otherwise it needs a real display and a run with no
// autopilot, capture or mode.
bool EntryScript::menu_world_enabled(const CliFlags* f, const std::string& display_name) {
    if (!f) return false;
    if (f->menu_world == CliFlags::MENU_WORLD_ON) return true;
    if (f->menu_world == CliFlags::MENU_WORLD_OFF) return false;
    if (display_name == "headless") return false;
    return !(f->autopilot || f->capture || !f->mode.empty());
}

// --- world and sessions ---

bool EntryScript::ensure_world() {
    // Only a missing world is created. One that exists but failed to build is kept and gives false
    // again, until `free_world_` removes it.
    if (!world()) {
        // The token is renewed below before `world_` is assigned, so a stale pointer left here
        // would pass for a live world while the new one assembles itself.
        world_ = nullptr;
        const std::string path = world_scene_path();
        std::unique_ptr<kv::Node> scene = tree() ? tree()->registry().instantiate(path) : nullptr;
        if (!scene) {
            kv::log_error(kv::str_format("boot: could not load %s", path.c_str()));
            return false;
        }
        // Taken before the move, which leaves `scene` empty.
        world_alive_ = scene->lifetime().token();
        world_ = add_child(std::move(scene)); // assembles itself here
        // A new car keeps being driven by the run's autopilot.
        if (autopilot) {
            WorldScene* fresh = world_scene();
            if (auto* car = fresh ? dynamic_cast<CarController*>(fresh->player_car()) : nullptr)
                car->set_input_source(autopilot);
        }
    }
    WorldScene* w = world_scene();
    return w && w->is_built();
}

void EntryScript::free_world_() {
    // Destroys the world immediately, unlike the menu and the summary, which are queued. Pointers
    // to it or its car are invalid after this call.
    if (kv::Node* w = world()) {
        remove_child(w).reset();
    }
    world_ = nullptr;
    world_alive_.reset();
}

// Does nothing without a GameState. An empty or unknown kind starts a shift.
void EntryScript::start_session(const std::string& kind, int64_t seed) {
    GameState* game = game_();
    if (!game) return;
    if (kind == CliFlags::MODE_SERVICE)
        game->start_service(seed);
    else if (kind == CliFlags::MODE_FREE)
        game->start_free(seed);
    else
        game->start_shift(seed);
}

// --- menu and summary ---

void EntryScript::show_menu() {
    // The summary goes even when a menu is already up; the menu itself is never created twice.
    free_summary_();
    if (menu()) return;
    // Instantiated before the world is touched, so a missing menu scene does not cause a world to
    // be built for nothing.
    std::unique_ptr<kv::Node> scene = tree() ? tree()->registry().instantiate(MENU_PATH) : nullptr;
    if (!scene) {
        kv::log_error(kv::str_format("boot: could not load %s", MENU_PATH));
        return;
    }
    bool world_prepared = false;
    if (menu_world_enabled(&flags, kv::Platform::current().display_name())) {
        ensure_world();
        WorldScene* w = world_scene();
        if (!w || !w->is_built()) {
            kv::log_warning("boot: the world behind the menu could not be built, the menu keeps its flat background");
            // Drops the unbuilt world, so that the next `ensure_world` tries afresh instead of
            // finding the failed one.
            free_world_();
        } else {
            w->enter_showcase();
            world_prepared = true;
        }
    }
    menu_alive_ = scene->lifetime().token();
    menu_ = ui_layer_ ? ui_layer_->add_child(std::move(scene)) : add_child(std::move(scene));
    if (auto* link = dynamic_cast<MenuLink*>(menu_)) {
        // The menu needs its own backdrop exactly when no showcase world stands behind it.
        link->set_backdrop_needed(!world_prepared);
        link->start_requested().connect(menu_->lifetime(), [this] { on_menu_start_requested_(); });
    }
}

void EntryScript::free_menu_() {
    // Queued rather than destroyed at once, as the call may come from the menu's own start signal.
    // The pointer and token are cleared right away, so `menu` reads null and a new menu can be
    // created before the old one is gone.
    if (kv::Node* m = menu()) m->queue_free();
    menu_ = nullptr;
    menu_alive_.reset();
}

void EntryScript::hide_menu() {
    free_menu_();
    if (WorldScene* w = world_scene(); w && w->is_showcase()) w->leave_showcase();
}

// Starts no session and does not take the world out of showcase; it only removes the menu and sees
// to it that a world exists.
void EntryScript::on_menu_start_requested_() {
    free_menu_();
    ensure_world();
}

void EntryScript::go_to_menu() {
    // `shift_seen_` must be cleared here, or `_process` would find the session gone and call this
    // method again on the following frames.
    shift_running_ = false;
    shift_seen_ = false;
    free_summary_();
    // A world that would not be shown behind the menu is freed. Otherwise it is kept, and
    // `show_menu` puts it back into showcase.
    if (!menu_world_enabled(&flags, kv::Platform::current().display_name())) free_world_();
    if (GameState* game = game_()) game->return_to_menu();
    show_menu();
}

void EntryScript::free_summary_() {
    if (kv::Node* s = summary()) s->queue_free();
    summary_ = nullptr;
    summary_alive_.reset();
}

void EntryScript::show_summary(const std::shared_ptr<ShiftSummary>& summary) {
    // A new session's end replaces any summary still on screen.
    free_summary_();
    std::unique_ptr<kv::Node> scene = tree() ? tree()->registry().instantiate(SUMMARY_PATH) : nullptr;
    if (!scene) {
        kv::log_error(kv::str_format("boot: could not load %s", SUMMARY_PATH));
        return;
    }
    summary_alive_ = scene->lifetime().token();
    summary_ = ui_layer_ ? ui_layer_->add_child(std::move(scene)) : add_child(std::move(scene));
    kv::log_info("boot: the session is over, showing its summary");
    if (auto* link = dynamic_cast<SummaryLink*>(summary_)) {
        link->show_summary(summary, rides_);
        link->replay_requested().connect(summary_->lifetime(), [this] { on_replay_requested_(); });
        link->menu_requested().connect(summary_->lifetime(), [this] {
            // Freeing the summary inside its own emission is deferred to the end of the frame.
            tree()->call_deferred([this, token = lifetime().token()] {
                if (!token.expired()) go_to_menu();
            });
        });
    }
}

void EntryScript::on_replay_requested_() {
    free_summary_();
    if (!ensure_world()) return;
    GameState* game = game_();
    // The kind is read from the mode the game still holds from the ended session, so a service
    // replays as a service; with no GameState it falls to a shift, which `start_session` then
    // ignores.
    const char* kind = game && game->mode() == GameState::Mode::SERVICE ? CliFlags::MODE_SERVICE
                       : game && game->mode() == GameState::Mode::FREE  ? CliFlags::MODE_FREE
                                                                        : CliFlags::MODE_SHIFT;
    start_session(kind, flags.effective_seed());
}

// --- session signals ---

void EntryScript::on_shift_started_(int64_t seed) {
    // Also runs for the restarted session, so each start begins with an empty ride list.
    rides_.clear();
    shift_running_ = true;
    shift_seen_ = true;
    finished_ = false;
    if (!restarts_with_flag_seed(seed)) return;
    // A session started with another seed (the menu's 0, a replay) is restarted once, of
    // the same kind, with the command line's seed, later in this frame.
    tree()->call_deferred([this, token = lifetime().token()] {
        if (token.expired()) return;
        GameState* game = game_();
        // The session may have been dropped between the signal and this deferred call, and then
        // there is nothing to restart.
        if (!game || !game->shift()) return;
        const char* kind = game->mode() == GameState::Mode::SERVICE ? CliFlags::MODE_SERVICE
                           : game->mode() == GameState::Mode::FREE  ? CliFlags::MODE_FREE
                                                                    : CliFlags::MODE_SHIFT;
        start_session(kind, flags.world_seed);
    });
}

void EntryScript::on_ride_completed_(const std::shared_ptr<RideResult>& result) {
    if (!result) return;
    rides_.push_back(result);
    // The RIDE lines of an autopilot run are printed by its AutopilotCheck child.
}

void EntryScript::on_shift_ended_(const std::shared_ptr<ShiftSummary>& summary) {
    // `shift_seen_` stays set, so `_process` keeps watching for a dropped session while the
    // summary is shown.
    shift_running_ = false;
    show_summary(summary);
    // The verdict of an autopilot run follows in its AutopilotCheck child, which listens
    // after this node and so sees the summary screen already created.
}

// With "--seed=42" a session started with 0 gives true and is restarted with 42; that start gives
// false, which ends the cycle. A flag of 0 means no seed was given, so nothing is restarted.
bool EntryScript::restarts_with_flag_seed(int64_t seed) const {
    if (flags.ui_screens || flags.ui_sweep) return false;
    return flags.world_seed != 0 && seed != flags.world_seed;
}

// --- per frame and per step ---

void EntryScript::_process(double) {
    // Watches only after a session has started and while a world exists, so the first menu and a
    // stopped start-up are left alone.
    if (finished_ || !shift_seen_ || !world()) return;
    // The return to the menu is held back while the autopilot's verdict is under way.
    if (auto* check = find_child_as<AutopilotCheck>(AutopilotCheck::NODE_NAME); check && check->verdict_under_way())
        return;
    GameState* game = game_();
    // The session was dropped (the pause menu's return to the menu): show the menu again.
    if (game && !game->shift()) go_to_menu();
}

} // namespace korvane
