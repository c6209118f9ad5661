// UiScreenSet: the staging operations the recipes share. Each works on the live game through
// its public operations; one that needs a missing collaborator (no HUD, no car) skips it, and
// the recipe decides whether that leaves its screen short.

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_tree.h"
#include "src/core/ride.h"
#include "src/core/road_graph.h"
#include "src/core/strings.h"
#include "src/core/tariff_fare.h"
#include "src/district/district_graph.h"
#include "src/district/district_visits.h"
#include "src/district/route_planner.h"
#include "src/harness/ui_screen_set.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hud/hud.h"
#include "src/vehicle/camera_rig.h"
#include "src/vehicle/car_controller.h"
#include "src/world/district/district_builder.h"
#include "src/world/route_guide.h"
#include "src/world/world_root.h"

namespace korvane {

// done_rides_ numbers these by position from 900, so the first becomes ride 900 and the second
// ride 901. A new entry takes the next id.
const std::vector<UiScreenSet::StagedRide> UiScreenSet::DONE_RIDES = {
    {"Aïcha", 1500, 150, 5},
    {"Brice", 1200, 0, 4},
};

// Builds a finished ride from a few staged values, without one having been driven. Payment, length
// and time are the same for each staged ride: 1800 m in 240 s is an average of 7.5 m/s, or 27
// km/h.
std::shared_ptr<RideResult> UiScreenSet::staged_result(int64_t ride_id, const StagedRide& ride) {
    auto r = std::make_shared<RideResult>();
    r->ride_id = ride_id;
    r->passenger_name = ride.passenger;
    r->fare = ride.fare;
    r->tip = ride.tip;
    r->waiting_fee = ride.waiting_fee;
    r->approach_fee = ride.approach_fee;
    // The sum comes from the tariff code instead of being staged, so it cannot drift from its four
    // parts. The arguments go fare, approach fee, waiting fee, tip, which is not the order of the
    // assignments above.
    r->total = TariffFare::total(ride.fare, ride.approach_fee, ride.waiting_fee, ride.tip);
    r->stars = ride.stars;
    r->rating_exact = double(ride.stars);
    r->payment = RideOffer::PAY_CASH;
    r->route_len_m = 1800.0;
    r->elapsed_s = 240.0;
    return r;
}

// --- the session's own records ---
// GameState hands its session out read-only; staging writes into that same session, which
// GameState made as a plain (non-const) object.

ShiftModel* UiScreenSet::session_() const {
    // Null without a game or a session. The pointer is borrowed, because the shared_ptr made by
    // the cast ends with this statement; the staging steps fetch it again for each use instead of
    // keeping it.
    GameState* game = game_();
    return game && game->shift() ? std::const_pointer_cast<ShiftModel>(game->shift()).get() : nullptr;
}

// Null unless the game has both a pending offer and a ride. Callers edit the record in place
// through this pointer, and those edits emit no signal.
RideOffer* UiScreenSet::offer_() const {
    GameState* game = game_();
    if (!game || !game->offer() || !game->ride()) return nullptr;
    // The pending offer is the ride's own record, shared with the cards.
    return game->ride()->offer.get();
}

DistrictVisits* UiScreenSet::visits_() const {
    GameState* game = game_();
    return game && game->visits() ? std::const_pointer_cast<DistrictVisits>(game->visits()).get() : nullptr;
}

// --- session ---

kv::Task UiScreenSet::begin_session(GameState::Mode mode) {
    // An earlier screen may have left the car frozen, and its offer belongs to the session being
    // replaced. Clearing offer_asked_ makes natural_offer_ wait the first-offer delay again, as a
    // new session needs.
    freeze_car_(false);
    offer_asked_ = false;
    found_offer_.reset();
    GameState* game = game_();
    if (!game) co_return;
    switch (mode) {
    case GameState::Mode::SERVICE:
        game->start_service(SEED);
        break;
    case GameState::Mode::FREE:
        game->start_free(SEED);
        break;
    case GameState::Mode::SHIFT:
        game->start_shift(SEED);
        break;
    }
    co_await frames_(1);
}

void UiScreenSet::no_offers_() {
    if (ShiftModel* s = session_()) s->offers_enabled = false;
}

// Writing the field tells nobody, so the signal is emitted by hand for whatever shows the clock.
void UiScreenSet::session_clock_(double elapsed_s) {
    ShiftModel* s = session_();
    GameState* game = game_();
    if (!s || !game) return;
    s->elapsed_s = elapsed_s;
    game->elapsed_changed.emit(elapsed_s);
}

// The result enters the session before the signal goes out, so a listener that reads the session
// finds the ride already counted. Without announce only the record changes.
void UiScreenSet::add_staged_result_(std::shared_ptr<RideResult> result, bool announce) {
    ShiftModel* s = session_();
    GameState* game = game_();
    if (!s || !game) return;
    s->add_result(result);
    if (!announce) return;
    game->ride_completed.emit(result);
    // Hides the result card straight after the announcement, so that it does not stay over the
    // screen being staged.
    if (Hud* hud = hud_(); hud && hud->result_card) hud->result_card->hide_result();
}

void UiScreenSet::done_rides_() {
    for (size_t i = 0; i < DONE_RIDES.size(); ++i)
        add_staged_result_(staged_result(900 + int64_t(i), DONE_RIDES[i]), true);
    // Earnings are announced once, after all the rides are in, so listeners get the final figure.
    // Notifications go last, to clear those the announcements may have raised.
    if (GameState* game = game_()) game->earnings_changed.emit(game->earnings());
    dismiss_notifications_();
}

void UiScreenSet::dismiss_notifications_() {
    if (NotificationCenter* centre = NotificationCenter::of_hub()) centre->dismiss_all();
}

void UiScreenSet::force_speed_() {
    WorldRoot* world = world_();
    // The feed is cut before the speed is set, or its next update would overwrite the forced
    // value. speed_cut_ is set only when this call did the cutting, so restore_speed_feed_
    // reconnects nothing it did not cut.
    if (world && world->hud_speed_feed_connected()) {
        world->cut_hud_speed_feed();
        speed_cut_ = true;
    }
    if (Hud* hud = hud_()) hud->set_speed_kmh(SPEED_FORCED_KMH);
}

void UiScreenSet::restore_speed_feed_() {
    if (!speed_cut_) return;
    speed_cut_ = false;
    if (WorldRoot* world = world_()) world->connect_hud_speed_feed();
}

void UiScreenSet::refresh_hud_() {
    if (Hud* hud = hud_()) {
        hud->refresh_street_label();
        hud->refresh_map_hint();
    }
}

// --- offers ---

kv::Task UiScreenSet::natural_offer_(bool cross_district) {
    // Lets the game produce an offer by itself: each report claims that the car stood still for a
    // whole offer delay. found_offer_ stays null when none came, and callers test that.
    found_offer_.reset();
    GameState* game = game_();
    CarController* car = car_();
    if (!game || !car) co_return;
    for (int i = 0; i < OFFER_TRIES; ++i) {
        // The extra 0.1 s carries a single report past the delay instead of just up to it.
        const double step = (offer_asked_ ? Tunables::NEXT_OFFER_DELAY_S : Tunables::FIRST_OFFER_DELAY_S) + 0.1;
        offer_asked_ = true;
        game->report_vehicle(car->global_position(), 0.0, step);
        RideOffer* offer = offer_();
        if (!offer) continue;
        // With cross_district set, an offer that starts and ends in the same district is declined
        // and the next one awaited.
        if (!cross_district || offer->pickup_district != offer->dest_district) {
            found_offer_ = game->ride()->offer;
            break;
        }
        game->decline_offer();
    }
    // An offer still pending when the tries run out is taken as it is, even if it stays within one
    // district.
    if (!found_offer_ && offer_()) found_offer_ = game->ride()->offer;
    co_await frames_(1);
}

void UiScreenSet::dress_offer_() {
    RideOffer* offer = offer_();
    if (!offer) return;
    // Divides out the old demand multiplier before applying the staged one, so demand is not
    // counted twice. Were DEMAND_BADGE 1.5, a fare of 1200 at 1.2 would become 1200 * 1.5 / 1.2 =
    // 1500. It must run before the multiplier is overwritten below; the floor of 1.0 also rules
    // out a division by zero.
    offer->est_fare =
        int64_t(std::llround(double(offer->est_fare) * DEMAND_BADGE / std::max(offer->demand_multiplier, 1.0)));
    offer->demand_multiplier = DEMAND_BADGE;
    offer->uses_bridge = true;
    offer->payment = RideOffer::PAY_CASH;
    offer->late_delay_s = 0.0;
    if (Hud* hud = hud_(); hud && hud->ride_card) hud->ride_card->show_offer(found_offer_);
}

void UiScreenSet::dress_approach_() {
    RideOffer* offer = offer_();
    GameState* game = game_();
    if (!offer || !game) return;
    const TariffConfig tariff = game->tariff().value_or(TariffConfig{});
    // Puts the pickup beyond the free approach distance, and the fee is then worked out from that
    // distance by the tariff code. With 500 m free and 700 m extra, the approach would be 1200 m.
    offer->approach_m = tariff.approach_free_m + PHONE_APPROACH_EXTRA_M;
    offer->approach_fee = TariffFare::approach_fee(tariff, offer->approach_m);
    // The estimate can only grow: if the approach takes 150 s at the staged speed, 90 s becomes
    // 150 s and 200 s stays.
    offer->est_pickup_s = std::max(offer->est_pickup_s, offer->approach_m / PHONE_APPROACH_SPEED_MPS);
    if (Hud* hud = hud_(); hud && hud->ride_card) hud->ride_card->show_offer(found_offer_);
}

// --- driving ---

void UiScreenSet::drive_(glm::vec3 at, double speed, int steps, const std::function<bool()>& until) {
    GameState* game = game_();
    if (!game) return;
    for (int i = 0; i < steps; ++i) {
        // The car itself does not move; the game is only told that it is at this place. The
        // condition is tested after each report, and running out of steps is not signalled, so the
        // caller must check the state afterwards.
        game->report_vehicle(at, speed, REPORT_STEP_S);
        if (until && until()) return;
    }
}

void UiScreenSet::drive_until_on_board_() {
    GameState* game = game_();
    if (!game || !game->ride() || !game->ride()->offer) return;
    drive_(node_position_(game->ride()->offer->pickup_node), 0.0, BOARD_STEPS,
           [game] { return game->state_name() == "ON_BOARD"; });
}

// A natural offer of the district, accepted, with its passenger on board; the run fails with
// the reason when no offer comes or the passenger does not board.
kv::Task UiScreenSet::board_natural_ride_() {
    co_await natural_offer_(false);
    // short_'s return value decides whether to stop here. The number of reports in the text is a
    // literal and does not follow OFFER_TRIES.
    if (!found_offer_ && short_("no offer came within 16 reports")) co_return;
    GameState* game = game_();
    if (!game) co_return;
    if (RideOffer* offer = offer_()) offer->late_delay_s = 0.0;
    game->accept_offer();
    drive_until_on_board_();
    co_await frames_(1);
    if (game->state_name() != "ON_BOARD") short_("the passenger did not board");
}

glm::vec3 UiScreenSet::node_position_(int64_t node) const {
    GameState* game = game_();
    const auto graph = game ? game->road_graph() : nullptr;
    // An unknown node or a missing graph gives the origin, which a caller cannot tell from a real
    // node placed there.
    if (!graph || !graph->has_node(node)) return glm::vec3(0.f);
    return graph->positions[size_t(node)];
}

std::vector<int32_t> UiScreenSet::ride_path_() const {
    GameState* game = game_();
    // Empty outside district mode or without a ride. The parking steps ask for at least two nodes,
    // because one alone gives the car no direction to face.
    if (!game || !game->district_mode() || !game->ride() || !game->ride()->offer) return {};
    const RideOffer& offer = *game->ride()->offer;
    return RoutePlanner::plan(game->road_graph(), offer.pickup_node, offer.dest_node);
}

// --- parking ---

kv::Task UiScreenSet::park_(glm::vec3 at, glm::vec3 toward) {
    WorldRoot* world = world_();
    if (!world) co_return;
    // Heading 0 looks along -z, hence both minus signs. From the origin, a target at z = -10 gives
    // 0 and one at x = 10 gives -pi/2.
    const double heading = std::atan2(-(double(toward.x) - double(at.x)), -(double(toward.z) - double(at.z)));
    // The ground is made solid before the car is put 5 cm above it. The camera snaps only after
    // the car has moved, since it would otherwise jump to the old place.
    if (world->district_builder) world->district_builder->force_solid_at(at);
    if (world->car) world->car->reset_to(at + glm::vec3(0.f, 0.05f, 0.f), heading);
    if (world->camera_rig && world->camera_rig->target()) world->camera_rig->snap_to_target();
    if (world->route_guide) {
        world->route_guide->clear_target();
        world->route_guide->refresh_target();
    }
    if (Hud* hud = hud_()) hud->refresh_street_label();
    co_await world_ready_();
}

// The car starts at a junction, where the nearest road may be a side street without a name:
// halfway along a named street that leaves the nearest junction, driving its way in its right-hand lane, the
// HUD names it.
kv::Task UiScreenSet::park_on_named_street_() {
    GameState* game = game_();
    CarController* car = car_();
    // Only a DistrictGraph has street names and lanes; with another kind of graph, or none, the
    // car stays where it is and short_ is not called.
    const auto* graph = game ? dynamic_cast<const DistrictGraph*>(game->road_graph().get()) : nullptr;
    if (!graph || !car) co_return;
    const int32_t node = graph->nearest_node(car->global_position());
    if (node < 0) co_return;
    for (int32_t next : graph->neighbors[size_t(node)]) {
        const auto edge = graph->edge_info(node, next);
        // The first street that has a name and may be driven away from the junction wins; the
        // others are not compared.
        if (!edge || edge->name.empty() || !graph->allows_traffic(node, next)) continue;
        const glm::vec3 a = node_position_(node), b = node_position_(next);
        const glm::vec3 ahead = glm::normalize(glm::vec3(b.x - a.x, 0.f, b.z - a.z));
        // Turns the direction a quarter to the right: heading along -z, (0, 0, -1) gives (1, 0,
        // 0). The same shift is added to the target below, so the car faces along the street and
        // not back towards its middle.
        const glm::vec3 lane = glm::vec3(-ahead.z, 0.f, ahead.x) * float(graph->lane_offset_at(node, next));
        co_await park_((a + b) * 0.5f + lane, b + lane);
        co_return;
    }
    short_("no named street leaves the junction nearest the car");
}

kv::Task UiScreenSet::park_at_pickup_() {
    const std::vector<int32_t> path = ride_path_();
    if (path.size() < 2) {
        short_("the ride has no path of two nodes to park on");
        co_return;
    }
    co_await park_(node_position_(path[0]), node_position_(path[1]));
}

kv::Task UiScreenSet::park_at_destination_() {
    const std::vector<int32_t> path = ride_path_();
    if (path.size() < 2) {
        short_("the ride has no path of two nodes to park on");
        co_return;
    }
    const glm::vec3 at = node_position_(path.back()), before = node_position_(path[path.size() - 2]);
    // No node follows the destination, so the last stretch is prolonged: coming from x = 0 to x =
    // 10, the car looks towards x = 20, as if it had just arrived.
    co_await park_(at, at + (at - before));
}

kv::Task UiScreenSet::park_before_destination_(double metres) {
    const std::vector<int32_t> path = ride_path_();
    if (path.size() < 2) {
        short_("the ride has no path of two nodes to park on");
        co_return;
    }
    double sum = 0.0;
    // Walks back from the destination, adding up lengths on the ground plane. For 60 m with a last
    // stretch of 40 m and one of 100 m before it, the first leaves sum at 40; the second gives t =
    // 20 / 100 = 0.2, so the car stands 20 m up it, facing the destination's side.
    for (size_t i = path.size() - 1; i > 0; --i) {
        const glm::vec3 near_end = node_position_(path[i]), far_end = node_position_(path[i - 1]);
        const double len = glm::length(glm::vec2(far_end.x - near_end.x, far_end.z - near_end.z));
        if (sum + len >= metres) {
            const double t = std::clamp((metres - sum) / std::max(len, 0.001), 0.0, 1.0);
            co_await park_(near_end + (far_end - near_end) * float(t), near_end);
            co_return;
        }
        sum += len;
    }
    // The whole path is shorter than asked, so the car stands at the pickup.
    co_await park_(node_position_(path[0]), node_position_(path[1]));
}

void UiScreenSet::freeze_car_(bool frozen) {
    if (CarController* car = car_()) car->set_physics_process(!frozen);
}

// --- leaving ---

kv::Task UiScreenSet::settle_phone_() { co_await wait_s_(PHONE_SETTLE_S); }

kv::Task UiScreenSet::leave_driving_() {
    freeze_car_(false);
    if (Hud* hud = hud_()) {
        hud->set_density(Hud::DENSITY_STANDARD);
        hud->set_recover_hint_visible(false);
        if (hud->result_card) hud->result_card->hide_result();
    }
    restore_speed_feed_();
    dismiss_notifications_();
    // Waits after hiding and dismissing, so cards still on their way out do not show in the next
    // screen.
    co_await wait_s_(CARD_EXIT_WAIT_S);
}

kv::Task UiScreenSet::service_base_(bool quiet) {
    // The session must exist first, because the steps below write into it. Offers are switched off
    // before the clock and the rides are staged.
    co_await begin_session(GameState::Mode::SERVICE);
    if (quiet) no_offers_();
    session_clock_(SERVICE_CLOCK_S);
    done_rides_();
}

void UiScreenSet::place_marker_() {
    GameState* game = game_();
    // When the named place is refused, the marker goes a fixed distance from the car along +x.
    if (!game || game->set_free_marker_place(MARKER_PLACE)) return;
    if (CarController* car = car_())
        game->set_free_marker_at(car->global_position() + glm::vec3(float(MARKER_FALLBACK_M), 0.f, 0.f));
}

} // namespace korvane
