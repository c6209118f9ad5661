// CaptureDirector: the district modes, told in eight pictures. Free driving started from the
// menu, its marker set through the full-screen city map, the car driven toward it at speed and
// the map shown again; then a service started over it, a cross-district offer taken, the ride
// at speed and on the map, the end of the service asked while the passenger is on board, and
// the summary once the ride is finished in overtime. The waits for the boarding and for the
// summary run at four times the speed; each wait is counted in game time all the same.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/scene/scene_tree.h"
#include "src/autopilot/autopilot_input.h"
#include "src/core/game_state.h"
#include "src/core/ride_offer.h"
#include "src/core/road_graph.h"
#include "src/core/shift_model.h"
#include "src/district/district_visits.h"
#include "src/district/place_catalog.h"
#include "src/harness/capture_director.h"
#include "src/ui/map/city_map.h"
#include "src/ui/menus/main_menu.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"
#include "src/world/route_guide.h"
#include "src/world/world_links.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

// Scripted coroutines play through the modes with the game's own menu, city map and offer calls,
// taking pictures on the way. run_modes_ checks the world and awaits modes_free_ and then
// modes_service_; both rely on the GameState it has checked. The outcome of waits and saves
// travels through the shared members ok_ and failed_, which are read before the next step. Because
// the game runs on during each wait, the world and map pointers are mostly asked for again
// afterwards. The car gets an autopilot only once there is something to drive to: a marker or an
// accepted offer.
std::string point_text(const glm::vec3& p) { return kv::str_format("(%.1f, %.1f, %.1f)", p.x, p.y, p.z); }

// Null comes back both for a missing world and for a city_map that is not a CityMap, so callers
// need one test for both.
CityMap* city_map_of(WorldRoot* world) { return world ? dynamic_cast<CityMap*>(world->city_map) : nullptr; }

} // namespace

// run_modes_ adds ".png" to each name and passes the list to finish_ as the required files, so a
// name changed here must change in its save_ call too. The order is that of the saves.
const std::vector<std::string> CaptureDirector::MODES_SHOTS = {
    "modes-menu",        "modes-free-hud",         "modes-city-map-free", "modes-service-offer",
    "modes-service-hud", "modes-city-map-service", "modes-last-ride",     "modes-summary"};

// The length must be finite as well as long enough, because an infinite length would pass the
// minimum on its own. A length equal to the minimum is accepted.
bool CaptureDirector::is_cross_district_offer(const std::string& pickup_district, const std::string& dest_district,
                                              double route_len_m) {
    return pickup_district != dest_district && std::isfinite(route_len_m) && route_len_m >= MODES_OFFER_MIN_ROUTE_M;
}

// All four conditions must hold in the same sample. A fast car with no route, or with its route
// nearly used up, is refused, since the picture has to show speed, a widened minimap window and a
// route still ahead. The limits themselves count as reached.
bool CaptureDirector::is_at_speed(double speed_mps, double window_radius_m, bool has_route, double remaining_m) {
    return speed_mps >= MODES_SPEED_MPS && window_radius_m >= MODES_MIN_RADIUS_M && has_route &&
           remaining_m >= MODES_MIN_ROUTE_M;
}

// At four times the speed a frame has four times the game time to simulate, so the cap on physics
// steps has to rise with it. A scale of exactly 1.0 keeps the default.
int CaptureDirector::max_steps_for_scale(double scale) {
    return scale > 1.0 ? MODES_FAST_MAX_STEPS : DEFAULT_MAX_PHYSICS_STEPS;
}

// Scale and step cap are set together, so a call with 1.0 undoes both.
void CaptureDirector::set_time_scale_(double scale) {
    if (!tree()) return;
    tree()->set_time_scale(scale);
    tree()->set_max_physics_steps_per_frame(max_steps_for_scale(scale));
}

// Gives the position of the road node that serves the place, which a car can drive to, and not the
// place's own coordinates. It is empty when the game, catalog, graph, place or node is missing.
std::optional<glm::vec3> CaptureDirector::place_point_(const std::string& id) const {
    const GameState* game = GameState::instance();
    if (!game) return std::nullopt;
    const std::shared_ptr<const PlaceCatalog> catalog = game->place_catalog();
    const std::shared_ptr<const RoadGraph> graph = game->road_graph();
    if (!catalog || !graph) return std::nullopt;
    const PlacePtr place = catalog->get_place(id);
    // The node id is used directly as an index into positions, so its range is tested as well as
    // its presence in the graph.
    if (!place || !graph->has_node(place->access_node) || place->access_node < 0 ||
        size_t(place->access_node) >= graph->positions.size())
        return std::nullopt;
    return graph->positions[size_t(place->access_node)];
}

kv::Task CaptureDirector::run_modes_() {
    WorldRoot* world = world_();
    if (!world) {
        fail_("boot has no world");
        co_return;
    }
    // The at-speed test reads the minimap and the route guide, and two of the pictures show the
    // city map, so a world without them is refused before the first shot.
    if (!world->district_builder || !world->district_builder->data || !city_map_of(world) || !world->route_guide ||
        !world->minimap) {
        fail_("SCREENSHOT_SCENARIO=modes needs the district world with its city map and route guide");
        co_return;
    }
    GameState* game = GameState::instance();
    if (game) game->async_offers = false; // offers are made on the main thread when they fall due
    // Kept in a member because modes_free_ later hands this same autopilot to the car.
    autopilot_ = std::make_shared<AutopilotInput>();
    entry_->set_autopilot(autopilot_);
    make_idle_car_();
    co_await frames_(8);

    show_hud_(world, false);
    entry_->show_menu();
    co_await frames_(24);
    co_await save_("modes-menu.png");
    if (!ok_) co_return;

    auto* menu = dynamic_cast<MainMenu*>(main_menu_());
    // A menu of another type gives null and counts as having no entry, so the pointer is not used
    // below unless the entry was found.
    const bool has_free = menu && std::any_of(menu->entry_buttons().begin(), menu->entry_buttons().end(),
                                              [](const auto& entry) { return entry.first == "free"; });
    if (!has_free) {
        fail_("the menu scene with its Mode libre entry was not found in the UI layer");
        co_return;
    }
    peak_tracking_ = true;
    menu->activate_entry("free");
    // Asked for again, as the menu entry has just started a mode and the earlier pointer dates
    // from before that.
    world = world_();
    show_hud_(world, true);
    // A missing GameState, tolerated until now, ends the run here. The two halves below use it
    // without a test of their own.
    if (!game || !game->shift() || game->mode() != GameState::Mode::FREE) {
        fail_("the menu's Mode libre button did not start the Free mode");
        co_return;
    }

    co_await modes_free_();
    if (failed_) co_return;
    co_await modes_service_();
    if (failed_) co_return;
    std::vector<std::string> required;
    for (const std::string& name : MODES_SHOTS)
        required.push_back(name + ".png");
    finish_(required, saved_.size());
}

kv::Task CaptureDirector::modes_free_() {
    GameState* game = GameState::instance();
    co_await sim_(0.5);
    // Both places are looked up before the map opens, so a district lacking either one fails
    // before anything is changed.
    const std::optional<glm::vec3> marker = place_point_(MODES_MARKER_PLACE);
    const std::optional<glm::vec3> cursor = place_point_(MODES_CURSOR_PLACE);
    if (!marker || !cursor) {
        fail_(kv::str_format("the places %s and %s are not both in the district", MODES_MARKER_PLACE,
                             MODES_CURSOR_PLACE));
        co_return;
    }
    CityMap* map = city_map_of(world_());
    if (!map || !map->open()) {
        fail_("the city map did not open in the Free mode");
        co_return;
    }
    co_await frames_(6);
    map->set_zoom_index(0);
    // place_marker takes no position, so the cursor has to stand on the place first.
    map->set_cursor_world(*marker);
    const bool placed = map->place_marker();
    const glm::vec3 target = game->target_position();
    // The return value alone is not enough: the game must also hold a finite target, since the
    // route to drive comes from it.
    if (!placed || !std::isfinite(target.x) || !std::isfinite(target.z)) {
        fail_(kv::str_format("the city map could not set the Free marker at %s", MODES_MARKER_PLACE));
        co_return;
    }
    co_await frames_(6);
    map->close();
    WorldRoot* world = world_();
    // The car starts to drive only here, with the marker set and the map closed.
    if (world && world->car) world->car->set_input_source(std::shared_ptr<CarInputReader>(autopilot_));

    co_await wait_at_speed_("the Free drive toward the marker");
    if (!ok_) co_return;
    co_await sim_(0.3);
    world = world_();
    // These values are read again after the extra 0.3 s, so they can differ a little from the
    // sample that ended the wait.
    kv::print_line(kv::str_format("CAPTURE_MODES free-hud speed=%.1f radius=%.0f route_m=%.0f marker=%s",
                                  world->car->speed, world->minimap->window_radius_m(),
                                  world->route_guide->remaining_m(), point_text(game->target_position()).c_str()));
    co_await save_("modes-free-hud.png");
    if (!ok_) co_return;

    map = city_map_of(world_());
    if (!map || !map->open()) {
        fail_("the city map did not open in the Free mode");
        co_return;
    }
    co_await frames_(4);
    map->set_zoom_index(0);
    // Only the cursor moves to the second place. Without another place_marker call the marker
    // stays where the car is heading.
    map->set_cursor_world(*cursor);
    co_await frames_(24);
    co_await save_("modes-city-map-free.png");
    map->close();
}

kv::Task CaptureDirector::modes_service_() {
    GameState* game = GameState::instance();
    make_idle_car_();
    // The service gets a new autopilot of its own. It is held here until the offer is accepted, so
    // the car stays idle while offers are being turned down.
    auto driver = std::make_shared<AutopilotInput>();
    entry_->set_autopilot(driver);
    game->start_service(entry_->effective_seed());
    if (!game->shift() || game->mode() != GameState::Mode::SERVICE) {
        fail_("GameState.start_service() did not start a Service");
        co_return;
    }

    co_await sim_(0.3);
    co_await modes_wait_offer_();
    if (failed_) co_return;
    co_await sim_(STORY_OFFER_SHOWN_S);
    co_await save_("modes-service-offer.png");
    if (!ok_) co_return;

    game->accept_offer();
    if (WorldRoot* world = world_(); world && world->car)
        world->car->set_input_source(std::shared_ptr<CarInputReader>(driver));
    set_time_scale_(MODES_FAST_TIME_SCALE);
    co_await wait_until_([game] { return game->state_name() == "ON_BOARD"; }, LEG_TIMEOUT_S, "the passenger boarding");
    // Normal speed returns before ok_ is tested, so a wait that timed out does not leave the game
    // running fast.
    set_time_scale_(1.0);
    if (!ok_) co_return;

    co_await wait_at_speed_("the ride at speed");
    if (!ok_) co_return;
    co_await sim_(0.3);
    WorldRoot* world = world_();
    kv::print_line(kv::str_format("CAPTURE_MODES service-hud speed=%.1f radius=%.0f route_m=%.0f elapsed_s=%.1f",
                                  world->car->speed, world->minimap->window_radius_m(),
                                  world->route_guide->remaining_m(), game->session_elapsed_s()));
    co_await save_("modes-service-hud.png");
    if (!ok_) co_return;

    CityMap* map = city_map_of(world_());
    if (!map || !map->open()) {
        fail_("the city map did not open during the Service ride");
        co_return;
    }
    co_await frames_(24);
    co_await save_("modes-city-map-service.png");
    map->close();
    if (!ok_) co_return;

    const std::string state = game->state_name();
    // The tests run left to right, so the end of service is requested only with the passenger on
    // board. The OVERTIME phase then shows that the shift goes on for the ride in progress. The
    // state was copied beforehand, so the message names the one the request met.
    if (state != "ON_BOARD" || !game->request_end_service() || !game->shift() ||
        game->shift()->phase != ShiftModel::Phase::OVERTIME) {
        fail_(kv::str_format("the service could not be ended with a ride in progress (state %s)", state.c_str()));
        co_return;
    }
    co_await sim_(1.2);
    co_await save_("modes-last-ride.png");
    if (!ok_) co_return;

    set_time_scale_(MODES_FAST_TIME_SCALE);
    // The summary appears only after the last ride is driven to its end, which is why this wait
    // has its own time limit.
    co_await wait_until_([this] { return entry_->summary() != nullptr; }, MODES_RIDE_TIMEOUT_S,
                         "the summary of the service");
    set_time_scale_(1.0);
    if (!ok_) co_return;

    std::string districts;
    double distance_m = 0.0;
    if (const std::shared_ptr<const DistrictVisits> visits = game->visits()) {
        distance_m = visits->distance_m;
        // Joined in the order of the visits, with a comma before each name but the first: "a",
        // then "a,b".
        for (const std::string& d : visits->order)
            districts += (districts.empty() ? "" : ",") + d;
    }
    const size_t rides = game->shift() ? game->shift()->results.size() : 0;
    kv::print_line(kv::str_format("CAPTURE_MODES summary rides=%zu distance_m=%.0f districts=%s elapsed_s=%.1f", rides,
                                  distance_m, districts.c_str(), game->session_elapsed_s()));
    co_await sim_(1.4);
    co_await save_("modes-summary.png");
}

// On success it returns with the accepted kind of offer still open, so the caller can photograph
// it and then take it. Other offers are declined, up to MODES_OFFER_MAX_TRIES of them.
kv::Task CaptureDirector::modes_wait_offer_() {
    GameState* game = GameState::instance();
    for (int attempt = 0; attempt < MODES_OFFER_MAX_TRIES; ++attempt) {
        co_await wait_until_([game] { return game->state_name() == "OFFERED"; }, OFFER_TIMEOUT_S, "a Service offer");
        if (!ok_) co_return;
        const std::shared_ptr<const RideOffer> offer = game->offer();
        if (!offer) {
            fail_("the Service offer went away before it could be read");
            co_return;
        }
        kv::print_line(
            kv::str_format("CAPTURE_MODES offer %d id=%lld %s -> %s route_m=%.0f approach_m=%.0f trip_s=%.0f", attempt,
                           (long long)offer->id, offer->pickup_district.c_str(), offer->dest_district.c_str(),
                           offer->route_len_m, offer->approach_m, offer->est_trip_s));
        if (is_cross_district_offer(offer->pickup_district, offer->dest_district, offer->route_len_m)) co_return;
        game->decline_offer();
        // Gives the state time to leave OFFERED. If it were still set, the next wait would end at
        // once and use up a try.
        co_await sim_(0.2);
        if (failed_) co_return;
    }
    fail_(kv::str_format("no cross-district offer of %.0f m or more in %d tries", MODES_OFFER_MIN_ROUTE_M,
                         MODES_OFFER_MAX_TRIES));
}

// Samples the car once per physics tick until is_at_speed holds. The text is taken by value so
// that it lives as long as the suspended coroutine.
kv::Task CaptureDirector::wait_at_speed_(std::string what) {
    // Cleared first, so each early return reads as a failure. Only leaving the loop through the
    // break sets it to true.
    ok_ = false;
    const int64_t from = ticks_for(MODES_SPEED_FROM_S);
    const int64_t limit = ticks_for(MODES_SPEED_TIMEOUT_S);
    double speed = 0.0, radius = 0.0, route = 0.0;
    for (int64_t ticks = 0;; ++ticks) {
        if (failed_) co_return;
        const WorldRoot* world = world_();
        if (!world || !world->car || !world->minimap || !world->route_guide) {
            fail_("boot has no world");
            co_return;
        }
        speed = world->car->speed;
        radius = world->minimap->window_radius_m();
        route = world->route_guide->remaining_m();
        // Samples before the tick "from" are ignored, so a moment of speed right at the start does
        // not count. This test comes before the timeout, so a good sample on the last tick still
        // wins: with a limit of 600, tick 601 is tested once more before the wait fails.
        if (ticks >= from && is_at_speed(speed, radius, world->route_guide->has_route(), route)) break;
        if (ticks > limit) {
            fail_(kv::str_format("no frame at speed within %.0f s of %s (speed %.1f m/s, window %.0f m, route %.0f m)",
                                 MODES_SPEED_TIMEOUT_S, what.c_str(), speed, radius, route));
            co_return;
        }
        co_await tree()->physics_frames(1);
    }
    ok_ = true;
}

} // namespace korvane
