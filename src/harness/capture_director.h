#pragma once
// CaptureDirector ("CaptureDirector", made for "--capture"): takes pictures of the real game
// with nobody at the controls. It starts sessions through the menu and the session operations
// a player uses, waits for chosen moments (counted in frames and fixed-rate ticks of game
// time, so a run is the same on any machine), saves PNG images of the main view into one
// folder and prints one line per step. The game quits with 0 when every picture the scenario
// needs was saved, with EXIT_CAPTURE_FAIL after one "CAPTURE_FAIL" line otherwise.
//
// Scenarios, chosen at setup from the environment:
//   default  a timed shift toured from the menu: the first ride, the summary, Replay and two
//            fixed street views (capture_director.cpp);
//   places   with "SCREENSHOT_DISTRICT": named places of a district from the street or the
//            air, each with its look, traffic and demand lines (capture_places.cpp); the
//            pure helpers of that scenario live in capture_specs.cpp;
//   story    with "SCREENSHOT_SCENARIO=story": a district shift from the menu through its
//            first offer, pickup and result to the summary (capture_story.cpp);
//   modes    with "SCREENSHOT_SCENARIO=modes": free driving to a marker set on the city
//            map, then a service with a cross-district ride ended while the passenger is on
//            board, to its summary (capture_modes.cpp).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/node.h"
#include "engine/scene/task.h"
#include "src/harness/harness_component.h"
#include "src/harness/stats_printer.h"

namespace kv {
class Camera3D;
}

namespace korvane {

class DistrictData;
class WorldRoot;

class CaptureDirector : public kv::Node, public HarnessComponent, public StatsQuiet {
public:
    static constexpr const char* NODE_NAME = "CaptureDirector";
    static constexpr int EXIT_CAPTURE_FAIL = 6;
    static constexpr const char* OUTPUT_ROOT = "docs/screens"; // inside the game folder

    // --- default scenario ---
    static constexpr double WALL_LIMIT_S = 540.0;
    static constexpr double OFFER_TIMEOUT_S = 30.0;
    static constexpr double LEG_TIMEOUT_S = 150.0;
    static constexpr double DUSK_AT_S = 155.0;
    static constexpr double DRIVING_SHOT_AFTER_S = 5.0;
    static constexpr double DRIVING_SHOT_MIN_MPS = 8.0;
    static constexpr double FAR_MIN_M = 30.0;
    static constexpr double FAR_MAX_M = 48.0;
    static constexpr double BEACON_LOOK_UP_M = 6.0;
    static const std::vector<std::string> REQUIRED;
    static const std::vector<std::string> REQUIRED_SKIP_RIDE;
    static constexpr double STORY_WALL_S = 1200.0;
    static constexpr double MODES_WALL_S = 700.0;
    static constexpr double DISTRICT_WALL_BASE_S = 120.0;
    static constexpr double DISTRICT_WALL_PER_PLACE_S = 150.0;
    // Below 1: a fraction of 1 would end the shift, and every later picture would be the summary.
    static constexpr double SHIFT_FRACTION_MAX = 0.999;

    // --- places scenario ---
    static constexpr const char* VIEW_STREET = "street";
    static constexpr const char* VIEW_AERIAL = "aerial";
    static constexpr double DEFAULT_SHIFT_FRACTION = 0.1;
    static constexpr double DISTRICT_SHIFT_S = 3600.0;
    static constexpr double AERIAL_HEIGHT_M = 180.0;
    static constexpr double PLACE_SETTLE_S = 2.0;
    static constexpr double PLACE_STREAM_TIMEOUT_S = 120.0;
    static constexpr const char* SPAWN_ID = "spawn";
    static constexpr const char* NODE_ID_PREFIX = "node_";
    static constexpr double TRAFFIC_WAIT_MAX_S = 120.0;
    static constexpr double OFFER_WAIT_S = 30.0;
    static constexpr double TRAFFIC_NEAR_M = 60.0;
    static constexpr double TRAFFIC_FAR_M = 150.0;
    static constexpr double TRAFFIC_WIDE_M = 250.0;
    static constexpr double TRAFFIC_VIEW_M = 400.0;
    static constexpr double ORBIT_DIST_M = 45.0;
    static constexpr double ORBIT_HEIGHT_M = 6.0;
    static constexpr double ORBIT_LOOK_M = 6.0;
    static constexpr double ORBIT_FOV_DEG = 65.0;
    static constexpr double ORBIT_NEAR_M = 0.3;
    static constexpr double ORBIT_FAR_M = 1500.0;
    static constexpr double AERIAL_FAR_M = 4000.0;
    static constexpr double ORBIT_FALLBACK_AZ_DEG = 180.0;
    static constexpr double ORBIT_AZ_STEP_DEG = 20.0;
    static constexpr double ORBIT_FREE_MARGIN_M = 2.0;
    static constexpr double ORBIT_MIN_DIST_M = 8.0;
    static constexpr double ORBIT_SIDE_SPREAD = 0.35;
    static constexpr double ORBIT_NEAR_SHARE = 0.6;
    static constexpr double FACE_MIN_M = 3.0;
    static const std::vector<std::string> CAMERA_KEYS;
    // Longest digit run of a node id: more cannot name a node of any bundle.
    static constexpr int NODE_ID_MAX_DIGITS = 9;

    // --- story and modes scenarios ---
    static constexpr double STORY_GRACE_S = 90.0;
    static constexpr double STORY_OFFER_SHOWN_S = 1.0;
    static const std::vector<std::string> MODES_SHOTS;
    static constexpr const char* MODES_MARKER_PLACE = "lm_rond_point_deido";
    static constexpr const char* MODES_CURSOR_PLACE = "lm_laquintinie";
    static constexpr double MODES_SPEED_MPS = 15.0;
    static constexpr double MODES_MIN_RADIUS_M = 480.0;
    static constexpr double MODES_MIN_ROUTE_M = 450.0;
    static constexpr double MODES_SPEED_TIMEOUT_S = 90.0;
    static constexpr double MODES_SPEED_FROM_S = 3.0;
    static constexpr double MODES_OFFER_MIN_ROUTE_M = 900.0;
    static constexpr int MODES_OFFER_MAX_TRIES = 8;
    static constexpr double MODES_FAST_TIME_SCALE = 4.0;
    static constexpr int MODES_FAST_MAX_STEPS = 48;
    static constexpr int DEFAULT_MAX_PHYSICS_STEPS = 8;
    static constexpr double MODES_RIDE_TIMEOUT_S = 400.0;

    enum class Scenario { DEFAULT, PLACES, STORY, MODES };

    // The options of one camera spec entry: key -> value, only known keys with finite values.
    using CameraPairs = std::map<std::string, double>;
    // Entry id (its case kept, "*" for every place) -> its merged pairs.
    using CameraSpec = std::map<std::string, CameraPairs>;
    struct CameraOptions {
        double dist = ORBIT_DIST_M;
        std::optional<double> az;
        double h = ORBIT_HEIGHT_M;
        double look = ORBIT_LOOK_M;
        double fov = ORBIT_FOV_DEG;
        double alt = AERIAL_HEIGHT_M;
        double car = 1.0;
    };
    struct Split {
        std::vector<std::string> known;
        std::vector<std::string> unknown;
    };
    struct Look {
        glm::vec3 eye{0.f};
        glm::vec3 target{0.f, 0.f, -1.f};
        glm::vec3 up{0.f, 1.f, 0.f};
    };
    struct Pose {
        glm::vec3 position{0.f};
        double yaw = 0.0; // forward is (-sin yaw, 0, -cos yaw)
    };
    struct Orbit {
        double az_deg = 0.0;
        double dist_m = 0.0;
        bool clear = true;
    };

    CaptureDirector();

    void setup(HarnessEntry& entry) override;
    bool busy() const override { return running_; }

    // --- scenario choice ---
    static bool is_district_request(const std::string& text);
    static bool is_story_request(const std::string& text);
    static bool is_modes_request(const std::string& text);
    static Scenario choose_scenario(const std::string& district, const std::string& scenario);
    static double wall_limit_s(Scenario scenario, size_t place_count);
    // Fixed-rate ticks that last `game_s` seconds of game time (each tick is 1/60 s of it).
    static int64_t ticks_for(double game_s);
    // The market and dusk poses of the default scenario in the world that runs: two streets of
    // the grid town (the market street, z = -100, and z = 100, facing +x), or in a district
    // (whose coordinates have nothing in common with the grid's) its spawn pose, facing either way.
    struct FixedPoses {
        Pose market;
        Pose dusk;
    };
    static FixedPoses fixed_poses(const std::optional<Pose>& district_spawn);
    // The output folder for "SCREENSHOT_DIR" inside `root` (its docs/screens); nullopt when refused.
    static std::optional<std::string> resolve_output(const std::optional<std::string>& requested,
                                                     const std::string& root, std::string* problem);

    // --- places: pure helpers ---
    static std::vector<std::string> parse_places(const std::string& text);
    static Split split_known(const std::vector<std::string>& ids, const std::function<bool(const std::string&)>& known);
    static std::string parse_view(const std::string& text);
    static double parse_fraction(const std::string& text);
    static double parse_traffic_wait(const std::string& text);
    static CameraSpec parse_camera_spec(const std::string& text);
    static std::optional<CameraOptions> camera_options(const CameraSpec& spec, const std::string& id);
    static int64_t node_id_of(const std::string& id);
    static glm::vec2 target_point(const DistrictData& data, const std::string& id, glm::vec2 fallback);
    static double yaw_towards(glm::vec2 from, glm::vec2 to, double fallback);
    static double bearing_deg(glm::vec2 from, glm::vec2 to);
    static Look orbit_transform(glm::vec2 target, double ground_y, double dist, double az_deg, double height,
                                double look);
    static Look aerial_transform(const glm::vec3& target, double height);
    static std::vector<double> azimuth_candidates(double az0, double step = ORBIT_AZ_STEP_DEG);
    // `free_fn(az, dist)`: the free room of an azimuth in metres.
    static Orbit pick_orbit(double az0, double dist, const std::function<double(double, double)>& free_fn);
    static std::string png_name(const std::string& id, const std::string& view);

    // --- story and modes: pure helpers ---
    // An offer the modes scenario takes: it crosses districts over at least the least route.
    static bool is_cross_district_offer(const std::string& pickup_district, const std::string& dest_district,
                                        double route_len_m);
    // The at-speed moment: fast enough, the minimap widened and enough route still ahead.
    static bool is_at_speed(double speed_mps, double window_radius_m, bool has_route, double remaining_m);
    // Most fixed-rate steps per frame at a time scale.
    static int max_steps_for_scale(double scale);

    // --- what a run has done (tests) ---
    const std::vector<std::string>& saved() const { return saved_; }
    bool failed() const { return failed_; }
    const std::string& output_folder() const { return out_dir_; }
    Scenario scenario() const { return scenario_; }
    uint64_t frame_count() const { return frame_counter_; }

protected:
    void _process(double delta) override;

private:
    // --- the frame (capture_director.cpp) ---
    kv::Task run_();
    kv::Task frames_(int n);
    kv::Task sim_(double game_s);
    // Waits tick by tick until `cond` holds (`ok_` false, and the run failed, on a timeout).
    kv::Task wait_until_(std::function<bool()> cond, double timeout_s, std::string what);
    kv::Task save_(std::string name);
    void fail_(const std::string& reason);
    void finish_(const std::vector<std::string>& required, size_t count);
    WorldRoot* world_() const;
    bool is_district_world_() const;
    // A variable of the run's environment, through the platform; "" when unset.
    static std::string env_(const char* name);

    // --- default scenario ---
    kv::Task run_default_();
    kv::Task first_ride_();
    // Starts the timed shift through the menu's own entries and shows the HUD; false, with the
    // run failed for its reason, without a menu, an entry that starts it, or a shift.
    bool start_shift_from_menu_();
    kv::Node* main_menu_() const;
    bool beacon_in_far_view_() const;
    void put_car_(const glm::vec3& pos, double yaw);
    static void show_hud_(WorldRoot* world, bool shown);
    double time_left_() const;

    // --- story scenario (capture_story.cpp) ---
    kv::Task run_story_();

    // --- modes scenario (capture_modes.cpp) ---
    kv::Task run_modes_();
    kv::Task modes_free_();
    kv::Task modes_service_();
    kv::Task modes_wait_offer_();
    kv::Task wait_at_speed_(std::string what);
    // The position of a place's access node in the session's catalogue and graph.
    std::optional<glm::vec3> place_point_(const std::string& id) const;
    void set_time_scale_(double scale);
    void make_idle_car_();

    // --- places scenario (capture_places.cpp) ---
    kv::Task run_places_();
    kv::Task shoot_place_(std::string id);
    kv::Task settle_(std::string id, glm::vec3 pos, double time_left);
    kv::Task pinned_wait_(int64_t ticks, double time_left, std::function<bool()> done);
    bool place_known_(const std::string& id) const;
    double orbit_free_m_(glm::vec2 target, double ground_y, double dist, double az, double height, double look) const;
    std::string look_line_() const;
    std::string traffic_line_(const kv::Camera3D* camera) const;
    std::string demand_line_() const;
    bool in_view_(const kv::Camera3D* camera, const glm::vec3& point) const;

    HarnessEntry* entry_ = nullptr;             // the parent: it outlives the director
    std::shared_ptr<AutopilotInput> autopilot_; // the modes' driver of the Free part
    std::string out_dir_;
    int64_t start_usec_ = 0;
    double wall_limit_s_ = WALL_LIMIT_S;
    Scenario scenario_ = Scenario::DEFAULT;
    bool skip_ride_ = false;
    bool failed_ = false;
    bool running_ = false;
    bool ok_ = true;
    std::vector<std::string> saved_;
    int64_t peak_draw_calls_ = 0;
    int64_t peak_primitives_ = 0;
    bool peak_tracking_ = false;
    uint64_t frame_counter_ = 0;
    float aspect_ = 16.f / 9.f;
};

} // namespace korvane
