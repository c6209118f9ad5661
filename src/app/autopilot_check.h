#pragma once
// AutopilotCheck: the verdict of an unattended run, a node ("AutopilotCheck") that the
// entry script adds for an autopilot run. It watches the session, prints one RIDE line per
// completed ride, and at the end of a shift or service the BRAND line and the result line
// ("SMOKE_RESULT" / "SERVICE_RESULT"), then quits with code 0; a run that goes wrong prints
// its failure line ("SMOKE_FAIL" / "SERVICE_FAIL" / "SOAK_FAIL") and quits with its code.
//
// Watchdogs (counted in game seconds of the fixed step since the session started): a shift
// must end within its length plus SHIFT_END_GRACE_S, a service within its requested length
// plus SERVICE_END_GRACE_S; a watchdog never overrides a verdict that is under way. Each
// watched session also has a limit in real seconds (real_limit_for), and a run stopped from
// outside before its verdict ("--quit-after=", the window closed) fails with code 3. The
// optional end hold waits in real seconds (time scale and pause do not shorten it).
//
// The run's lines go through one printer (kv::print_line unless replaced, e.g. by tests);
// control characters of the texts in them (place ids, reasons) reach it escaped.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/node.h"
#include "src/core/ride.h"
#include "src/core/ride_result.h"
#include "src/core/shift_summary.h"

namespace korvane {

class GameState;

class AutopilotCheck : public kv::Node {
public:
    static constexpr const char* NODE_NAME = "AutopilotCheck";
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_NO_RIDE = 2;
    static constexpr int EXIT_NO_END = 3;
    static constexpr int EXIT_MISMATCH = 4;
    static constexpr int EXIT_BRAND = 5;
    static constexpr int EXIT_SOAK = 6;
    static constexpr double SHIFT_END_GRACE_S = 60.0;
    // A watched session must also end within REAL_TIME_FACTOR times its game-time limit plus
    // REAL_TIME_MARGIN_S of real time, so that no run can go on for good.
    static constexpr double REAL_TIME_FACTOR = 2.0;
    static constexpr double REAL_TIME_MARGIN_S = 300.0;

    // What the run was asked for on the command line.
    struct Settings {
        std::string district = "douala_b"; // "--district=" ("grid" for the grid town)
        std::string requested_mode = "shift";
        double end_hold_s = 0.0;      // "--end-hold="
        double service_seconds = 0.0; // "--service-seconds=" (0: the service never ends by itself)
    };
    struct Problem {
        int code = EXIT_OK;
        std::string reason;
        bool operator==(const Problem&) const = default;
    };
    // What is remembered of one accepted ride, by offer id.
    struct RideNote {
        std::string from, to;
        double accepted_s = 0.0;
        double approach_s = -1.0;
        std::shared_ptr<Ride> ride;
    };
    // The text of a text label, rich-text label or text button; nothing for other nodes.
    using TextReader = std::function<std::optional<std::string>(const kv::Node&)>;

    explicit AutopilotCheck(Settings settings);
    ~AutopilotCheck() override;

    // --- hooks ---
    std::function<void(const std::string&)> printer;        // one whole line
    std::function<std::optional<glm::vec3>()> car_position; // the player car, when there is one
    // Seconds of real time for the end hold: the monotonic clock unless replaced. The clock
    // is read rather than the frames' deltas because a fixed-rate run ("--fixed-fps=") steps
    // frames as fast as it can, each counted as 1/N s whatever time really passed.
    std::function<double()> real_clock_s;
    // {wrong-way routes, failed routes} of the autopilot; {0, 0} without one.
    std::function<std::pair<int64_t, int64_t>()> route_counters;
    // Class-wide: how the interface's text nodes are read for the BRAND line; null gives
    // back the default, interface_text.
    static void set_text_reader(TextReader reader);
    // The text of a label, a rich-text label (without its markup) or a button with text.
    static std::optional<std::string> interface_text(const kv::Node& node);

    // --- state ---
    const Settings& settings() const { return settings_; }
    bool verdict_under_way() const { return finished_; }
    double sim_seconds() const { return sim_s_; }
    const std::vector<std::shared_ptr<RideResult>>& rides() const { return rides_; }
    void set_soak_running(bool running) { soak_running_ = running; }

    // --- verdicts ---
    // Prints the failure line with the run's tag and quits with `code`; a code-3 failure
    // while a verdict is under way is ignored.
    void fail(int code, const std::string& reason);
    // The world of the run could not be built (its scene is missing, or its district bundle
    // is missing or broken), for `reason`.
    void fail_world_missing(const std::string& reason);
    // Prints the run's result line and quits with code 0 (a soak's own verdict).
    void pass(const std::string& line);
    // One line of the run that is not its verdict (the soak's progress lines).
    void print(const std::string& line) const { print_(line); }
    // "SOAK_FAIL", "SERVICE_FAIL" or "SMOKE_FAIL" for the run as it stands.
    std::string fail_tag() const;

    // --- line builders ---
    std::string ride_line(const RideResult& result) const;
    static std::string ride_line(const RideResult& result, double sim_s, const RideNote* service_note, bool service);
    static int64_t ride_collisions(const Ride* ride);
    static std::optional<Problem> outcome_problem(const ShiftSummary& summary,
                                                  const std::vector<std::shared_ptr<RideResult>>& rides, bool service,
                                                  const std::string& state_name);
    static std::string shift_result_json(const std::string& district, const ShiftSummary& summary);
    static std::string service_result_json(const ShiftSummary& summary,
                                           const std::vector<std::shared_ptr<RideResult>>& rides,
                                           int64_t wrong_way_routes, int64_t failed_routes);
    static std::string brand_line(const std::string& brand_name, const kv::Node* root);
    static std::string position_text(const glm::vec3& p);
    // Real seconds allowed to a session whose game-time limit is `game_limit_s`.
    static double real_limit_for(double game_limit_s);

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

private:
    void connect_(GameState& game);
    void on_shift_started_();
    void on_ride_accepted_(const std::shared_ptr<Ride>& ride);
    void on_passenger_boarded_(const std::shared_ptr<Ride>& ride);
    void on_ride_completed_(const std::shared_ptr<RideResult>& result);
    void on_shift_ended_(const std::shared_ptr<ShiftSummary>& summary);
    void shift_watch_(GameState& game);
    void service_watch_(GameState& game);
    bool service_run_() const;
    glm::vec3 car_pos_() const;
    void print_(const std::string& line) const;
    // The result or failure line: from then on the run has its verdict.
    void print_verdict_(const std::string& line);
    bool owes_verdict_() const;
    void on_stop_requested_(const std::string& why);
    double real_now_() const;
    void quit_(int code);

    Settings settings_;
    std::vector<std::shared_ptr<RideResult>> rides_;
    std::map<int64_t, RideNote> notes_;
    double sim_s_ = 0.0;
    bool running_ = false;
    bool finished_ = false;
    bool end_requested_ = false;
    bool soak_running_ = false;
    bool connected_ = false;
    bool verdict_printed_ = false;
    double real_start_s_ = 0.0;
    double real_limit_s_ = 0.0; // 0: none (no watched session)
};

} // namespace korvane
