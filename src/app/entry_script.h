#pragma once
// EntryScript: the game's main node ("Main"), added by main.cpp after the GameState
// singleton. At start-up it reads the command line, applies the "--brand=" record and the
// window title, the time scale and the shift length, creates the interface layer, listens
// to the session, and chooses the one run of this process, first match first:
//   1. "--capture", 2. "--ui-screens", 3. "--ui-sweep" (optional harness components),
//   4. "--autopilot", 5. a session named by "--mode=", 6. the main menu.
// Afterwards it moves the player between the menu, the world with its session and the
// end-of-session summary, and owns the world, the menu and the summary.
//
// Screens, worlds and harness components are created by path from the tree's scene
// registry; a path nobody registered is simply missing (see the messages below).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "src/app/cli_flags.h"
#include "src/core/ride.h"
#include "src/core/ride_result.h"
#include "src/core/shift_summary.h"
#include "src/harness/harness_component.h"

namespace korvane {

class AutopilotCheck;
class AutopilotInput;
class GameState;
class MenuLink;
class SoakRun;
class SummaryLink;
class WorldScene;

class EntryScript : public kv::Node, public HarnessEntry {
public:
    static constexpr const char* NODE_NAME = "Main";
    static constexpr int UI_LAYER = 50;
    static constexpr double SHIFT_END_GRACE_S = 60.0;
    static constexpr int EXIT_BRAND = 5;

    static constexpr const char* MENU_PATH = "scenes/menu";
    static constexpr const char* SUMMARY_PATH = "scenes/summary";
    static constexpr const char* GRID_WORLD_PATH = "scenes/world";
    static constexpr const char* DISTRICT_WORLD_PATH = "scenes/world_district";
    static constexpr const char* CAPTURE_PATH = "scripts/core/capture_director";
    static constexpr const char* UI_SCREENS_PATH = "scripts/core/ui_screen_set";
    static constexpr const char* UI_SWEEP_PATH = "scripts/core/ui_sweep";
    static constexpr const char* STATS_PATH = "scripts/core/stats_printer";

    explicit EntryScript(std::string name = NODE_NAME);
    ~EntryScript() override;

    // --- members the harness reads ---
    // This process's parse of the command line, made at start-up.
    CliFlags flags;
    // The world scene instance (a child of this node), or null.
    kv::Node* world() const override;
    WorldScene* world_scene() const;
    // The autopilot input source of an autopilot run (a harness may set it); a car built
    // while it is set is driven by it.
    std::shared_ptr<AutopilotInput> autopilot;
    void set_autopilot(std::shared_ptr<AutopilotInput> input) override { autopilot = std::move(input); }
    int64_t effective_seed() const override { return flags.effective_seed(); }
    // Seconds of real time for "--start-delay=": the monotonic clock unless replaced (tests).
    std::function<double()> real_clock_s;
    // "UiLayer": holds the menu and the summary.
    kv::Node* ui_layer() const override { return ui_layer_; }
    kv::Node* menu() const;
    kv::Node* summary() const override;
    // Forgets the shown summary (a harness that freed it itself).
    void forget_summary() override { summary_ = nullptr; }

    // --- run state ---
    const std::vector<std::shared_ptr<RideResult>>& rides() const { return rides_; }
    bool shift_running() const { return shift_running_; }
    bool shift_seen() const { return shift_seen_; }
    bool finished() const { return finished_; }
    // True once start-up stopped on a bad "--brand=" record.
    bool brand_failed() const { return brand_failed_; }

    // --- flow ---
    void show_menu() override;
    // Frees the menu and makes a world in showcase leave it.
    void hide_menu() override;
    void go_to_menu();
    void show_summary(const std::shared_ptr<ShiftSummary>& summary);
    // Whether a session that started with another seed than "--seed=" is started again with
    // it: not in a screen run or a sweep, whose staging starts its own sessions.
    bool restarts_with_flag_seed(int64_t seed) const;
    // Creates the world when there is none; true when a built world exists afterwards.
    bool ensure_world();
    // Starts a session of a kind ("service", "free", anything else a shift).
    void start_session(const std::string& kind, int64_t seed);

    // --- decisions ---
    std::string world_scene_path() const;
    // The session kind the command line names: "--mode=" (ignored on the grid world), or
    // "shift" for an autopilot run that names none.
    std::string requested_mode() const;
    // A soak is asked for: "--soak=" above 0 in an autopilot run whose requested mode is
    // "free" (never on the grid world).
    bool soak_wanted() const;
    // The running or finished soak of this run, or null.
    SoakRun* soak() const;
    // Whether a live world stands behind the menu.
    static bool menu_world_enabled(const CliFlags* flags, const std::string& display_name);
    // The "--brand=" path as it is read: relative paths are taken from `pwd` when it is not empty.
    static std::string resolve_brand_path(const std::string& path, const std::string& pwd);

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void start_up_();
    bool apply_brand_override_();
    void connect_session_();
    void choose_run_();
    void start_autopilot_();
    void begin_soak_(AutopilotCheck& check);
    // The run's verdict node, created at the first call.
    AutopilotCheck* autopilot_check_();
    // Why the run's world is missing or unbuilt, for the failure line.
    std::string world_failure_() const;
    // Adds an optional component; false when absent.
    bool add_component_(const char* path, const char* name);
    void free_world_();
    void free_summary_();
    void free_menu_();

    void on_shift_started_(int64_t seed);
    void on_ride_completed_(const std::shared_ptr<RideResult>& result);
    void on_shift_ended_(const std::shared_ptr<ShiftSummary>& summary);
    void on_menu_start_requested_();
    void on_replay_requested_();

    GameState* game_() const;

    kv::Node* ui_layer_ = nullptr;
    kv::Node* world_ = nullptr;
    kv::Node* menu_ = nullptr;
    kv::Node* summary_ = nullptr;
    std::weak_ptr<void> world_alive_;
    std::weak_ptr<void> menu_alive_;
    std::weak_ptr<void> summary_alive_;

    std::vector<std::shared_ptr<RideResult>> rides_;
    bool shift_running_ = false;
    bool shift_seen_ = false;
    bool finished_ = false;
    bool brand_failed_ = false;
    bool started_ = false;
};

} // namespace korvane
