#pragma once
// GameState: the one session object of the game, a node named "GameState" right under
// the root, alive for the whole run. It runs timed shifts, open services and free
// drives, steps the current ride from the car's reports and announces every change by
// signal. It has no per-frame callback: a session advances only through
// report_vehicle (once per physics step of the player car), report_impact and
// report_hard_brake, so nothing happens while no car reports.
//
// Index of the implementation:
//   game_state.cpp        start-up, sessions, world, clock, markers, music, pause, queries
//   game_state_rides.cpp  the ride flow: offers, stops, boarding, waiting, cash,
//                         completion, result on show, the end of a session
//
// District worlds: a road graph given to set_world for which DistrictLink opens a link
// (a district's graph, once the composition root installed the factory) turns district
// mode on, with the shift and service tariffs. The link holds the district's places,
// congestion, offer generator, demand schedule and visit log, and computes a service's
// offers on a worker thread when async_offers is on (see DistrictLink).
//
// Listeners may start another session or return to the menu from inside any signal:
// every emission goes through emit_, which tells whether the run is still the one that
// emitted, and work after it stops when it is not.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/core/pcg32.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "src/core/brand_config.h"
#include "src/core/day_curve.h"
#include "src/core/music_intensity.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/shift_model.h"
#include "src/core/shift_summary.h"
#include "src/core/stop_detector.h"
#include "src/core/tariff_config.h"

namespace korvane {

class RoadGraph;
class DistrictData;
class DistrictLink;
class PlaceCatalog;
class CongestionModel;
class DemandZones;
class DistrictVisits;
class OfferGenerator;
class RideModel;

// The free-mode destination: a road-graph node, its position and a street or place
// name. node < 0 is the empty marker (no destination).
struct FreeMarker {
    int64_t node = -1;
    glm::vec3 position{0.f};
    std::string label;

    bool empty() const { return node < 0; }
    bool operator==(const FreeMarker&) const = default;
};

class GameState : public kv::Node {
public:
    enum class Mode { SHIFT, SERVICE, FREE };

    static constexpr const char* NODE_NAME = "GameState";
    static constexpr double RESULT_SAFETY_MARGIN_S = 1.0;
    static constexpr uint64_t BOARDING_SEED_SALT = 0x5EED; // 24301
    static constexpr double TIME_EPS = 0.000001;
    static constexpr const char* BOARDING_KEY_FORMAT = "boarding.%02d";

    // Loads the brand record and counts the boarding lines; the rest of the start-up
    // happens when the node enters the tree.
    GameState();
    ~GameState() override;

    // The live singleton, or null.
    static GameState* instance();
    // Whether the display is the headless one (the engine's "--headless"); main.cpp says
    // so before the singleton enters the tree. Service offers stay on the main thread then.
    static void set_headless_display(bool headless);

    // --- writable fields ---
    BrandConfig brand;
    bool async_offers = false;
    double shift_duration_s = Tunables::SHIFT_DURATION_S;

    // --- read-only state ---
    Mode mode() const { return mode_; }
    std::shared_ptr<const ShiftModel> shift() const { return shift_; }
    std::shared_ptr<const Ride> ride() const { return ride_; }
    std::shared_ptr<const RideOffer> offer() const { return offer_; }
    std::shared_ptr<const RoadGraph> road_graph() const { return road_graph_; }
    bool district_mode() const { return district_ != nullptr; }
    std::shared_ptr<const DistrictData> district() const;
    std::shared_ptr<const PlaceCatalog> place_catalog() const;
    const std::optional<TariffConfig>& tariff() const { return tariff_; }
    std::shared_ptr<const CongestionModel> congestion() const;
    std::shared_ptr<const DemandZones> demand_zones() const;
    // total_earnings of the shift, 0 without a session.
    int64_t earnings() const;
    bool paused() const { return paused_; }
    bool music_high() const { return music_.high(); }
    // The last position given to report_vehicle (kept without a session too).
    const glm::vec3& car_pos() const { return car_pos_; }
    const FreeMarker& free_marker() const { return free_marker_; }
    int64_t boarding_lines() const { return boarding_lines_; }

    // --- sessions (seed 0: the default seed) ---
    void start_shift(int64_t seed = 0);
    // SERVICE and FREE need a district world; in the grid town they start a plain shift
    // with a warning.
    void start_service(int64_t seed = 0);
    void start_free(int64_t seed = 0);
    // Ends the session without a summary and without ride signals.
    void return_to_menu();
    // Installs the world's road graph: the grid town, a DistrictGraph, or null (the next
    // session then builds the grid town). Does not touch the session or the ride.
    void set_world(std::shared_ptr<RoadGraph> graph);
    // Waits for a running service offer task and drops its result. World builders call it
    // before they load a district bundle (which re-registers the district texts); set_world
    // and every session reset do it themselves. The session goes on: when a task was
    // dropped, the offer timer is armed again so that the service keeps offering.
    void discard_offer_task();
    // Whether a service offer task was started and no report has taken its answer yet.
    bool offer_task_running() const;
    void set_paused(bool p);

    // --- the car's reports ---
    void report_vehicle(const glm::vec3& pos, double speed, double delta);
    void report_impact(double speed_loss);
    void report_hard_brake();

    // --- ride operations (false, or nothing, in the wrong state) ---
    void accept_offer();
    bool decline_offer();
    bool can_cancel_ride() const;
    bool cancel_ride();
    bool confirm_cash();
    void dismiss_result();
    bool request_end_service();
    bool is_waiting() const;
    bool is_collecting() const;
    double cash_seconds_left() const;
    // "secondary" (decline in district worlds, no-show cancel) and "accept_ride" (cash).
    bool handle_action(std::string_view action);

    // --- free-mode marker ---
    bool set_free_marker_at(const glm::vec3& pos);
    bool set_free_marker_place(const std::string& place_id);
    void clear_free_marker();

    // --- queries ---
    std::shared_ptr<const DistrictVisits> visits() const;
    double session_elapsed_s() const;
    double shift_elapsed_s() const { return session_elapsed_s(); }
    double evening_curve_time() const;
    double evening_fraction() const;
    EveningSample evening_sample() const;
    // Where the car should drive now; all components +infinity when there is no target.
    glm::vec3 target_position() const;
    // "IDLE" without a ride, else the ride state's name.
    std::string state_name() const;
    // Sets a running timed shift's clock (t <= 0 ends it or starts the overtime at once).
    void debug_force_time_left(double t);

    // --- signals ---
    kv::Signal<int64_t> shift_started;
    kv::Signal<double> time_changed;
    kv::Signal<int64_t> earnings_changed;
    kv::Signal<std::shared_ptr<RideOffer>> offer_made;
    kv::Signal<std::shared_ptr<RideOffer>> offer_expired;
    kv::Signal<std::shared_ptr<Ride>> ride_accepted;
    kv::Signal<std::shared_ptr<Ride>, std::string> passenger_boarded;
    kv::Signal<std::shared_ptr<RideResult>> ride_completed;
    kv::Signal<std::shared_ptr<Ride>, std::string> ride_cancelled;
    kv::Signal<double, bool> ride_waiting;
    kv::Signal<std::shared_ptr<Ride>, std::string, int64_t> ride_cancelled_by_player;
    kv::Signal<std::shared_ptr<Ride>> cash_collection_started;
    kv::Signal<std::shared_ptr<Ride>, bool> cash_collected;
    kv::Signal<> shift_overtime_started;
    kv::Signal<std::shared_ptr<ShiftSummary>> shift_ended;
    kv::Signal<double> elapsed_changed;
    kv::Signal<bool> service_end_requested;
    kv::Signal<FreeMarker> free_marker_changed;
    kv::Signal<FreeMarker> free_marker_reached;
    kv::Signal<double, bool> collision;
    kv::Signal<> hard_braked;
    kv::Signal<bool> music_intensity_changed;
    kv::Signal<bool> paused_changed;

protected:
    void _enter_tree() override;
    void _unhandled_input(const kv::InputEvent& event) override;

private:
    // Runs `step` and tells whether the run is still the same afterwards: false when a
    // listener started another session or returned to the menu meanwhile.
    template <typename Step> [[nodiscard]] bool in_run_(Step&& step) {
        const uint64_t run = run_;
        step();
        return run == run_;
    }
    // One emission through in_run_.
    template <typename... Args, typename... Values>
    [[nodiscard]] bool emit_(kv::Signal<Args...>& signal, Values&&... values) {
        return in_run_([&] { signal.emit(std::forward<Values>(values)...); });
    }

    // game_state.cpp
    void start_session_(Mode mode, int64_t seed);
    void reset_run_state_();
    // Drops a running offer task; true when there was one.
    bool drop_offer_task_();
    void step_clock_(double delta);
    void step_free_marker_(const glm::vec3& pos);
    void step_music_(const glm::vec3& pos);
    bool markers_allowed_() const;
    void set_marker_(int64_t node, std::string label);
    bool has_rides_() const { return mode_ != Mode::FREE; }
    // Ground distance from pos to a node of the road graph (+infinity for no such node).
    double distance_to_node_(const glm::vec3& pos, int64_t node) const;

    // game_state_rides.cpp
    void step_ride_(const glm::vec3& pos, double speed, double delta);
    void make_offer_();
    void finish_offer_task_(std::shared_ptr<RideOffer> offer);
    void deliver_offer_(std::shared_ptr<RideOffer> offer);
    void board_(double dist_m);
    void arrive_(double dist_m);
    void complete_ride_();
    void handle_shift_event_(ShiftModel::Event event);
    void try_end_session_();
    void clear_ride_();

    Mode mode_ = Mode::SHIFT;
    std::shared_ptr<ShiftModel> shift_;
    std::shared_ptr<Ride> ride_;
    std::shared_ptr<RideOffer> offer_;
    std::shared_ptr<RoadGraph> road_graph_;
    std::shared_ptr<DistrictLink> district_; // null outside district worlds
    std::optional<TariffConfig> tariff_;
    bool paused_ = false;
    MusicIntensity music_;

    std::unique_ptr<RideModel> ride_model_;
    std::unique_ptr<OfferGenerator> generator_;
    StopDetector stop_;
    kv::Pcg32 rng_;
    int64_t boarding_lines_ = 0;
    glm::vec3 car_pos_{0.f};
    double offer_timer_ = -1.0;
    bool result_pending_ = false;
    double result_hold_s_ = 0.0;
    bool end_emitted_ = false;
    std::optional<TariffConfig> shift_tariff_;
    std::optional<TariffConfig> service_tariff_;
    FreeMarker free_marker_;
    bool started_up_ = false;
    // Bumped at every run reset (see in_run_).
    uint64_t run_ = 0;
};

} // namespace korvane
