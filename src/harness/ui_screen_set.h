#pragma once
// UiScreenSet ("UiScreenSet", made for "--ui-screens"): puts the running game into each of the
// 26 screens of the interface contract in turn, only through operations the game itself
// offers, saves an image and a rectangle file of each, checks its layout and prints one
// "UI_SCREEN" line per capture, then "UI_SCREENS_OK" and exit 0, or one "UI_SCREENS_FAIL" and
// exit 6 at the first failure (a staging that falls short included: a screen is never shot
// in the wrong state). The sweep borrows its recipes and staging through `attach`.
//
// Index of the implementation:
//   ui_screen_set.cpp       the layout rules of a screen group and the two-pass check
//   ui_screen_files.cpp     the files and the result line of one capture
//   ui_screen_kinds.cpp     the tables that classify the screens' nodes by name
//   ui_screen_run.cpp       the run: filters, the contract's order, shooting, capturing
//   ui_screen_staging.cpp   the staging operations the recipes share
//   ui_screen_recipes.cpp   the recipes of the driving, map, menu, settings and touch screens
//   ui_screen_phone.cpp     the recipes of the phone screens
//
// Two passes: the structural pass checks every item with the rules less the text limits; the
// text pass checks one text item (group "hud") per item with a font, against the text limits
// only, scaled by the interface and text factors and given half a pixel of font rounding. The
// structural report takes the text pass's shares and is ok only when both passes are.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/node.h"
#include "engine/scene/task.h"
#include "src/core/game_state.h"
#include "src/harness/harness_component.h"
#include "src/harness/layout_checker.h"
#include "src/harness/layout_report.h"
#include "src/ui/kit/insets.h"

namespace kv {
class Image;
} // namespace kv

namespace korvane {

struct LaunchOptions;
struct RideOffer;
struct RideResult;
class CarController;
class DistrictVisits;
class Hud;
class SettingsScreen;
class ShiftModel;
class WorldRoot;

class UiScreenSet : public kv::Node, public HarnessComponent {
public:
    static constexpr const char* NODE_NAME = "UiScreenSet";

    // --- the run ---
    static constexpr int64_t SEED = 20261106;
    static constexpr int EXIT_FAIL = 6;
    static constexpr int SETTLE_FRAMES = 3;
    static constexpr int SETTLE_CARDS_FRAMES = 120;
    static constexpr double WORLD_WAIT_S = 120.0; // wall clock
    static constexpr int WORLD_WAIT_MIN_TICKS = 30;
    static constexpr int SCREEN_COUNT = 26;
    static constexpr std::array<const char*, SCREEN_COUNT> SCREEN_IDS = {
        "hud_service",    "hud_free",   "hud_shift_urgent", "hud_offer",      "hud_ride",       "hud_waiting",
        "hud_cash",       "hud_result", "hud_toasts",       "hud_minimal",    "phone_home",     "phone_courses",
        "phone_messages", "phone_map",  "phone_wallet",     "phone_settings", "map_full",       "menu_main",
        "menu_quick",     "pause",      "summary",          "settings_image", "settings_sound", "settings_controls",
        "settings_about", "touch_hud"};

    // --- staging ---
    static constexpr double SERVICE_CLOCK_S = 754.0;
    static constexpr double SPEED_FORCED_KMH = 43.2;
    static constexpr int OFFER_TRIES = 16;
    static constexpr double DEMAND_BADGE = 1.3;
    static constexpr double PHONE_APPROACH_EXTRA_M = 200.0;
    static constexpr double PHONE_APPROACH_SPEED_MPS = 6.0;
    static constexpr double REPORT_STEP_S = 0.25;
    static constexpr int BOARD_STEPS = 40;
    static constexpr double PHONE_SETTLE_S = 0.5;
    static constexpr double CARD_EXIT_WAIT_S = 0.35;

    // --- recipes ---
    static constexpr double URGENT_TIME_LEFT_S = 25.0;
    static constexpr const char* MARKER_PLACE = "lm_marche_mboppi";
    static constexpr double MARKER_FALLBACK_M = 220.0;
    static constexpr double RIDE_REMAINING_M = 400.0;
    static constexpr double STOP_CUE_REMAINING_M = 20.0;
    static constexpr double LATE_DELAY_S = 20.0;
    static constexpr double PAID_WAIT_SHOWN_S = 3.0;
    static constexpr double RESULT_SETTLE_S = 1.0;
    static constexpr int64_t NO_SHOW_FEE_FCFA = 300;
    static constexpr double PHONE_BANNER_APPROACH_M = 250.0;
    static constexpr const char* MESSAGES_PASSENGER = "Aïcha";
    static constexpr const char* MESSAGES_PASSENGER_2 = "Karim";
    static constexpr int PHONE_MAP_SETTLE_FRAMES = 24;
    static constexpr double WALLET_DISTANCE_M = 3400.0;
    static constexpr int64_t WALLET_CANCEL_FEE = 300;
    static constexpr double MAP_REMAINING_M = 1200.0;
    static constexpr const char* MAP_CURSOR_PLACE = "lm_laquintinie";
    static constexpr int MAP_SETTLE_FRAMES = 12;
    static constexpr double SUMMARY_DISTANCE_M = 12340.0;
    static constexpr int64_t SUMMARY_CANCEL_FEE = 300;
    static constexpr double SUMMARY_SETTLE_S = 0.6;

    // One staged ride of the wallet and the summary.
    struct StagedRide {
        const char* passenger;
        int64_t fare;
        int64_t tip;
        int64_t stars;
        int64_t waiting_fee = 0;
        int64_t approach_fee = 0;
    };
    static const std::vector<StagedRide> DONE_RIDES;    // ids 900, 901
    static const std::vector<StagedRide> WALLET_RIDES;  // ids 950..952
    static const std::vector<StagedRide> SUMMARY_RIDES; // ids 960..969
    // A result of a staged ride: total = fare + approach fee + waiting fee + tip, cash,
    // rating_exact = stars, 1800 m in 240 s.
    static std::shared_ptr<RideResult> staged_result(int64_t ride_id, const StagedRide& ride);
    // The result "hud_result" shows (for the offer found, if any).
    static std::shared_ptr<RideResult> hud_result(const RideOffer* offer);

    // A step stages, changes or undoes a screen; it may span many frames. An empty step
    // does nothing.
    using Step = std::function<kv::Task(UiScreenSet&)>;
    struct Recipe {
        std::string id;
        std::string group;
        std::vector<std::string> needs;
        Step setup;
        Step operate;
        Step leave;
        std::vector<std::string> facts;
        int nn = 0;
        Step second; // the six screens with a second shot only
    };
    static Recipe spec(std::string id, std::string group, std::vector<std::string> needs, Step setup, Step operate,
                       Step leave, std::vector<std::string> facts);
    static Recipe with_second(Recipe recipe, Step second);
    // The 26 recipes in contract order, made anew at each call.
    static std::vector<Recipe> specs();
    // Position in SCREEN_IDS plus one; 0 outside the contract.
    static int number_of(std::string_view id);
    // "hud" 1-10, "phone" 11-16, "map" 17, "menu" 18-21, "settings" 22-25, "touch" 26, else "".
    static std::string group_of_number(int nn);
    // The records whose group is among the comma-separated groups and whose id among the ids
    // (an empty text keeps every record), in their given order.
    static std::vector<Recipe> filter(const std::vector<Recipe>& records, std::string_view groups,
                                      std::string_view ids);
    static std::vector<std::string> split_list(std::string_view text);

    UiScreenSet();
    ~UiScreenSet() override;

    // --- HarnessComponent ---
    void setup(HarnessEntry& entry) override;
    // Keeps the entry and starts nothing (the sweep's use).
    void attach(HarnessEntry& entry);

    // --- what the sweep borrows ---
    kv::Task prepare();
    bool prepared() const { return prepared_; }
    bool has_failed() const { return failed_; }
    const std::string& failure() const { return failure_; }
    int saved_count() const { return saved_; }
    kv::Task run_recipe(Step step);
    kv::Task wait_cards_settled();
    kv::Task begin_session(GameState::Mode mode);
    SettingsScreen* staged_settings_screen() const;
    // Ends the run with "UI_SCREENS_FAIL <reason>" and exit 6 (the first time only).
    void fail(const std::string& reason);
    static constexpr double MIN_TEXT_SHARE_PC = 0.018;
    static constexpr double MAX_HUD_TEXT_SHARE_PC = 0.035;
    static constexpr double MIN_TEXT_SHARE_PHONE = 0.033;
    static constexpr double MAX_HUD_TEXT_SHARE_PHONE = 0.064;
    static constexpr double MIN_TARGET_SHARE_PHONE = 0.11;
    static constexpr double MAX_RADIUS_SHARE = 0.015;
    static constexpr double ROAD_ZONE_MAX_SCALE = 1.2;
    static constexpr double FONT_ROUNDING_PX = 0.5;
    static constexpr std::array<const char*, 2> RADIUS_EXEMPT_NODES = {"MinimapSlot", "MinimapRing"};

    // The rules of a screen group ("hud", "phone", "touch", "map", "menu", "settings").
    static LayoutRules rules_for(std::string_view group, bool phone_profile);
    static LayoutReport check_items(const std::vector<LayoutItem>& items, glm::vec2 screen, const Insets& insets,
                                    const LayoutRules& rules, double text_scale = 1.0, double ui_scale = 1.0);
    // Left and right in percent of the width, top and bottom of the height.
    static Insets insets_px(const std::array<float, 4>& pct, glm::vec2 screen);
    // One capture's check: the group's rules under the run's command line (profile given by
    // "--profile=phone", "--ui-scale=", "--text-size=", "--insets=" or "--notch").
    static LayoutReport check_capture(const std::vector<LayoutItem>& items, glm::vec2 screen, std::string_view group,
                                      const LaunchOptions& options);

    // --- the files and the line of one capture ---
    // Everything a screen run writes lies inside the game's docs/screens.
    static constexpr const char* OUTPUT_ROOT = "docs/screens";
    static constexpr const char* DEFAULT_OUT_DIR = "ui"; // inside OUTPUT_ROOT
    static constexpr double CLIP_EPSILON_PX = 0.5;

    // The output folder for a value of "UI_SCREENS_DIR" (trimmed; unset or empty: the
    // default), a relative one inside docs/screens; nullopt with the reason when it would lie
    // outside it.
    static std::optional<std::string> resolve_out_dir(const std::optional<std::string>& text, std::string* problem);
    // "%dx%d", fractions cut.
    static std::string resolution_text(glm::vec2 size);
    // "%02d_%s".
    static std::string file_stem(int nn, const std::string& id);
    // folder/<resolution>/<stem>.<extension>; nullopt for an id or extension that is not a
    // plain file name part.
    static std::optional<std::string> shot_path(const std::string& folder, glm::vec2 size, int nn,
                                                const std::string& id, const std::string& extension);
    // The rectangle file: a JSON array of the items, keys sorted, tab-indented.
    static std::string items_json(const std::vector<LayoutItem>& items);
    // The visible plain text labels at or below `root` whose text does not fit them or that
    // leave their parent's sides (by more than CLIP_EPSILON_PX).
    static int count_clipped_text(const kv::Node* root);
    // The same labels as "<path> '<text>'", for a look.
    static std::vector<std::string> clipped_text_paths(const kv::Node* root);
    // The smallest side of the targets and touch controls, in whole pixels rounded down, from
    // the same uncut sizes the report measures; 0 with none.
    static int min_target_px(const std::vector<LayoutItem>& items);
    // The "UI_SCREEN" line of a capture; without a report its measures are 0 and ok is 0.
    static std::string format_line(const std::string& id, glm::vec2 size, const LayoutReport* report, int clipped_text,
                                   int min_target);

    // One capture: writes <stem>.png from `image` and <stem>.json from the items of `roots`,
    // checks them under the group's rules and returns the "UI_SCREEN" line; a failure gives
    // its reason instead, and leaves the files of earlier captures whole.
    struct Capture {
        std::string line;
        std::string failure; // empty on success
        LayoutReport report;
    };
    static Capture write_capture(const kv::Image& image, const std::vector<const kv::Node*>& roots,
                                 const std::string& folder, glm::vec2 size, int nn, const std::string& id,
                                 std::string_view group, const LaunchOptions& options);

    // --- which node is what, by name ---
    using KindTable = std::map<std::string, std::string>;
    static KindTable hud_kinds();
    static KindTable settings_kinds();
    static KindTable menu_kinds();
    static KindTable pause_kinds();
    static KindTable summary_kinds();
    // The five in one.
    static KindTable all_kinds();

private:
    // --- the run (ui_screen_run.cpp) ---
    kv::Task run_();
    kv::Task shoot_(Recipe recipe);
    kv::Task capture_(const Recipe& recipe, std::string capture_id);
    kv::Task world_ready_();

    // --- collaborators, each null when absent ---
    WorldRoot* world_() const;
    Hud* hud_() const;
    CarController* car_() const;
    GameState* game_() const;
    ShiftModel* session_() const;
    // The pending offer, writable, or null.
    RideOffer* offer_() const;
    DistrictVisits* visits_() const;
    kv::Node* main_menu_() const;

    // --- staging operations (ui_screen_staging.cpp) ---
    void no_offers_();
    void session_clock_(double elapsed_s);
    void done_rides_();
    void add_staged_result_(std::shared_ptr<RideResult> result, bool announce);
    void force_speed_();
    void restore_speed_feed_();
    kv::Task natural_offer_(bool cross_district);
    void dress_offer_();
    void dress_approach_();
    // Reports `at` with `speed` in REPORT_STEP_S steps, at most `steps`, until `until` holds.
    void drive_(glm::vec3 at, double speed, int steps, const std::function<bool()>& until = {});
    void drive_until_on_board_();
    std::vector<int32_t> ride_path_() const;
    glm::vec3 node_position_(int64_t node) const;
    kv::Task park_(glm::vec3 at, glm::vec3 toward);
    kv::Task park_at_pickup_();
    kv::Task park_at_destination_();
    kv::Task park_before_destination_(double metres);
    kv::Task park_on_named_street_();
    void freeze_car_(bool frozen);
    kv::Task settle_phone_();
    void refresh_hud_();
    void dismiss_notifications_();
    kv::Task service_base_(bool quiet);
    kv::Task board_natural_ride_();
    void place_marker_();
    kv::Task leave_driving_();
    kv::Task wait_s_(double seconds);
    kv::Task frames_(int n);
    // A failure of the screen being staged, named after it: "<id>: <what>".
    bool short_(const std::string& what);

    // --- recipes (ui_screen_recipes.cpp) ---
    kv::Task hud_service_();
    kv::Task hud_free_();
    kv::Task hud_shift_urgent_();
    kv::Task hud_offer_();
    kv::Task hud_ride_();
    kv::Task hud_ride_second_();
    kv::Task hud_waiting_();
    kv::Task hud_cash_();
    kv::Task hud_result_();
    kv::Task hud_toasts_();
    kv::Task hud_minimal_();
    kv::Task map_full_();
    kv::Task map_full_second_();
    kv::Task map_full_leave_();
    kv::Task show_menu_();
    kv::Task menu_main_();
    kv::Task menu_quick_();
    kv::Task leave_menu_();
    kv::Task pause_();
    kv::Task pause_leave_();
    kv::Task summary_();
    kv::Task summary_leave_();
    kv::Task open_settings_(std::string page);
    kv::Task settings_controls_();
    kv::Task leave_settings_();
    kv::Task touch_hud_();
    kv::Task touch_hud_second_();
    kv::Task touch_hud_leave_();
    void close_settings_();
    bool open_city_map_();
    void close_city_map_();

    // --- recipes of the phone (ui_screen_phone.cpp) ---
    kv::Task phone_home_();
    kv::Task phone_home_second_();
    kv::Task phone_courses_();
    kv::Task phone_courses_second_();
    kv::Task phone_messages_();
    kv::Task phone_messages_second_();
    kv::Task phone_map_();
    kv::Task phone_map_leave_();
    kv::Task phone_wallet_();
    kv::Task phone_settings_();
    kv::Task leave_phone_();
    // Opens the phone on an app; false (and the screen fails) when the app is not built.
    bool open_phone_on_(const std::string& app_id, const std::map<std::string, std::string>& route = {});
    bool app_built_(const std::string& app_id) const;
    // False (and the screen fails) unless every app is built.
    bool require_apps_(const std::vector<std::string>& app_ids);
    void remember_offer_(const std::shared_ptr<RideOffer>& offer);
    // Adds `rides` to the session as done rides with ids from `first_id`, each with an offer the
    // wallet remembers (pickup and destination the district's labels i and i + 1, when it has
    // labels), announced as completed when `announce` holds.
    void stage_rides_(const std::vector<StagedRide>& rides, int64_t first_id, bool announce);
    void reset_threads_();
    void say_(const std::string& sender, const std::string& key);

    HarnessEntry* entry_ = nullptr; // the parent: it outlives the set
    std::string out_dir_;
    glm::vec2 resolution_{0.f};
    std::string only_groups_;
    std::string only_ids_;
    bool failed_ = false;
    std::string failure_;
    int saved_ = 0;
    bool note_no_checker_ = false;
    bool speed_cut_ = false;
    bool prepared_ = false;
    bool offer_asked_ = false; // a natural offer was asked for in this session
    std::string current_id_;   // the screen being staged
    std::shared_ptr<RideOffer> found_offer_;
    std::weak_ptr<void> settings_alive_;
    SettingsScreen* settings_ = nullptr;
};

} // namespace korvane
