// UiScreenSet: the recipes of the contract, in contract order, and the steps of the driving,
// map, menu, settings and touch screens (the phone's are in ui_screen_phone.cpp).

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/v_box.h"
#include "src/core/ride.h"
#include "src/core/road_graph.h"
#include "src/district/district_data.h"
#include "src/district/district_visits.h"
#include "src/district/place_catalog.h"
#include "src/harness/stats_printer.h"
#include "src/harness/ui_screen_set.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/map/city_map.h"
#include "src/ui/menus/main_menu.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_rows.h"
#include "src/ui/settings/settings_screen.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

using S = UiScreenSet;
using Fn = kv::Task (UiScreenSet::*)();

// A step from a member coroutine of the set.
S::Step step(Fn fn) {
    // Stores only the member pointer. The set is supplied when the step runs, so specs can build
    // its recipes without an instance.
    return [fn](UiScreenSet& set) { return (set.*fn)(); };
}

// The needs shared by most recipes; the helper in specs copies this list before adding to it.
const std::vector<std::string> W_S = {"world", "session"};

} // namespace

// Builds a fixed result, borrowing only the id and passenger name from the offer. A null offer is
// allowed: the id becomes 910 and the name is the third in the list, wrapped by the modulo when
// there are fewer, so two names give the first. An empty list gives an empty name.
std::shared_ptr<RideResult> UiScreenSet::hud_result(const RideOffer* offer) {
    auto r = std::make_shared<RideResult>();
    const std::vector<std::string> names = Strings::passenger_names();
    r->ride_id = offer ? offer->id : 910;
    r->passenger_name = offer ? offer->passenger_name : (names.empty() ? "" : names[2 % names.size()]);
    r->fare = 1950;
    r->approach_fee = 100;
    r->waiting_fee = 300;
    r->tip = 200;
    r->damage_fee = 500;
    // 1950 + 100 + 300 + 200 makes 2550. The damage fee of 500 is set on the result but is not
    // part of this sum, so a change to the other four amounts moves the total and a change to the
    // damage fee does not.
    r->total = r->fare + r->approach_fee + r->waiting_fee + r->tip;
    r->stars = 3;
    r->rating_exact = 3.2;
    r->breakdown = {{"collisions", 0.6}, {"hard_braking", 0.4}, {"time", 0.3}, {"accuracy", 0.5}};
    r->payment = RideOffer::PAY_CASH;
    r->demand_multiplier = 1.3;
    r->route_len_m = 2400.0;
    r->elapsed_s = 330.0;
    return r;
}

// Builds the recipes afresh on each call, in the order they are listed. A spec names the screen,
// its family, its needs, the step that stages it, the step that leaves it and the things to look
// for. with_second adds a further step for screens shot twice, which starts from the state the
// first step left.
std::vector<UiScreenSet::Recipe> UiScreenSet::specs() {
    const Step leave_driving = step(&S::leave_driving_);
    const Step leave_phone = step(&S::leave_phone_);
    const Step leave_settings = step(&S::leave_settings_);
    // The inner lambda keeps only the pointer, so page must be a string literal or something else
    // that outlives the recipe. open_settings_ then takes a std::string by value, which gives the
    // coroutine its own copy.
    auto settings_page = [](const char* page) -> Step {
        return [page](UiScreenSet& set) { return set.open_settings_(page); };
    };
    // Works on a copy, so W_S stays as it is: with({"offer"}) gives world, session, offer.
    auto with = [](std::vector<std::string> extra) {
        std::vector<std::string> n = W_S;
        n.insert(n.end(), extra.begin(), extra.end());
        return n;
    };
    const std::vector<std::string> street = {"earnings", "rating", "timer", "street", "map hint"};
    // Puts the screen's own items first and the five street items after them, so plus({"the offer
    // card"}) has six. It holds street by reference, which is sound only because it is not used
    // outside this function.
    auto plus = [&street](std::vector<std::string> first) {
        first.insert(first.end(), street.begin(), street.end());
        return first;
    };
    return {
        spec("hud_service", "hud", W_S, step(&S::hud_service_), {}, leave_driving, street),
        spec("hud_free", "hud", W_S, step(&S::hud_free_), {}, leave_driving,
             {"the free-mode tag", "guidance", "the route on the minimap", "street", "map hint"}),
        spec("hud_shift_urgent", "hud", W_S, step(&S::hud_shift_urgent_), {}, leave_driving,
             {"the urgent timer", "earnings", "rating", "street", "map hint"}),
        spec("hud_offer", "hud", with({"offer"}), step(&S::hud_offer_), {}, leave_driving, plus({"the offer card"})),
        with_second(spec("hud_ride", "hud", with({"ride"}), step(&S::hud_ride_), {}, leave_driving,
                         plus({"guidance", "remaining distance", "the stop cue (second shot)"})),
                    step(&S::hud_ride_second_)),
        spec("hud_waiting", "hud", with({"ride"}), step(&S::hud_waiting_), {}, leave_driving,
             plus({"the waiting bar", "the cancel hint with its fee"})),
        spec("hud_cash", "hud", with({"ride"}), step(&S::hud_cash_), {}, leave_driving,
             plus({"the cash prompt and its countdown"})),
        spec("hud_result", "hud", W_S, step(&S::hud_result_), {}, leave_driving,
             {"the result rows", "stars", "stop accuracy", "earnings", "rating", "timer"}),
        spec("hud_toasts", "hud", with({"ride"}), step(&S::hud_toasts_), {}, leave_driving,
             plus({"the toasts", "the last-ride tag", "the recover hint"})),
        spec("hud_minimal", "hud", with({"offer"}), step(&S::hud_minimal_), {}, leave_driving,
             {"minimal density", "the offer card", "speed", "minimap"}),
        with_second(
            spec("phone_home", "phone", with({"phone"}), step(&S::phone_home_), {}, leave_phone,
                 {"the phone panel", "an app badge", "the recents row", "the urgent notification (second shot)"}),
            step(&S::phone_home_second_)),
        with_second(spec("phone_courses", "phone", with({"offer", "phone"}), step(&S::phone_courses_), {}, leave_phone,
                         {"the approach fee", "the bridge note", "the offer banner"}),
                    step(&S::phone_courses_second_)),
        with_second(spec("phone_messages", "phone", with({"phone"}), step(&S::phone_messages_), {}, leave_phone,
                         {"the passenger thread", "the unread badge", "the quick replies"}),
                    step(&S::phone_messages_second_)),
        spec("phone_map", "phone", with({"ride", "phone"}), step(&S::phone_map_), {}, step(&S::phone_map_leave_),
             {"the compact map", "the route", "the layer toggles", "the attribution"}),
        spec("phone_wallet", "phone", with({"phone"}), step(&S::phone_wallet_), {}, leave_phone,
             {"the session total", "the ride list", "the duration and distance"}),
        spec("phone_settings", "phone", with({"phone"}), step(&S::phone_settings_), {}, leave_phone,
             {"the Image page", "compact rows", "the touch-controls row", "the reduced-motion row"}),
        with_second(spec("map_full", "map", with({"ride"}), step(&S::map_full_), {}, step(&S::map_full_leave_), {}),
                    step(&S::map_full_second_)),
        spec("menu_main", "menu", {"world"}, step(&S::menu_main_), {}, step(&S::leave_menu_),
             {"the live world behind", "dusk with lit lamps", "Partie rapide focused", "the thin list on the left",
              "the map credit"}),
        spec("menu_quick", "menu", {"world"}, step(&S::menu_quick_), {}, step(&S::leave_menu_),
             {"Service", "Shift 3 min", "the one-line descriptions", "Retour", "the focus bar"}),
        spec("pause", "menu", W_S, step(&S::pause_), {}, step(&S::pause_leave_),
             {"Reprendre focused", "Paramètres", "Terminer le service", "Retour au menu",
              "the world frozen behind the scrim"}),
        spec("summary", "menu", W_S, step(&S::summary_), {}, step(&S::summary_leave_),
             {"the summary rows", "the earnings", "a ride list that scrolls", "Rejouer focused", "Menu",
              "the map credit"}),
        spec("settings_image", "settings", {"world"}, settings_page("image"), {}, leave_settings,
             {"the Image page", "preset, interface scale, text size, density, touch controls, reduced motion",
              "the page column", "Retour"}),
        spec("settings_sound", "settings", {"world"}, settings_page("sound"), {}, leave_settings,
             {"the Son page", "one slider per audio bus", "the page column", "Retour"}),
        spec("settings_controls", "settings", {"world"}, step(&S::settings_controls_), {}, leave_settings,
             {"the Commandes page", "the keyboard and gamepad slots", "the conflict row", "Échanger and Annuler",
              "the page column", "Retour"}),
        spec("settings_about", "settings", {"world"}, settings_page("about"), {}, leave_settings,
             {"the À propos page", "the version", "the fonts licence", "the map data credit", "the page column",
              "Retour"}),
        with_second(
            spec("touch_hud", "touch", with({"offer"}), step(&S::touch_hud_), {}, step(&S::touch_hud_leave_), {}),
            step(&S::touch_hud_second_)),
    };
}

// --- driving screens ---

kv::Task UiScreenSet::hud_service_() {
    co_await service_base_(true);
    // Only district mode has this parking step. It must come before force_speed_, which sets the
    // speed to be shown on a car already in place.
    if (game_() && game_()->district_mode()) co_await park_on_named_street_();
    force_speed_();
    refresh_hud_();
}

kv::Task UiScreenSet::hud_free_() {
    co_await begin_session(GameState::Mode::FREE);
    // The marker goes down before the refresh so that the HUD is updated with guidance to it.
    place_marker_();
    refresh_hud_();
}

kv::Task UiScreenSet::hud_shift_urgent_() {
    co_await begin_session(GameState::Mode::SHIFT);
    no_offers_();
    done_rides_();
    // Forced after the rides are staged and just before the refresh, so the HUD is drawn from the
    // urgent time.
    if (GameState* game = game_()) game->debug_force_time_left(URGENT_TIME_LEFT_S);
    refresh_hud_();
}

kv::Task UiScreenSet::hud_offer_() {
    co_await service_base_(false);
    // Leaves its find in found_offer_, which stays null when no offer came.
    co_await natural_offer_(true);
    // short_ is called only when the offer is missing. It takes the reason, and its answer
    // decides: true ends the recipe here, false lets it go on. The same pattern guards the other
    // recipes.
    if (!found_offer_ && short_("no offer came within 16 reports")) co_return;
    dress_offer_();
    refresh_hud_();
}

kv::Task UiScreenSet::hud_ride_() {
    co_await service_base_(false);
    co_await board_natural_ride_();
    // An awaited step returns no value, so its failure shows only in failed_. Without this test
    // the recipe would try to park for a ride that was never boarded.
    if (failed_) co_return;
    co_await park_before_destination_(RIDE_REMAINING_M);
    dismiss_notifications_();
}

// Second shot of the same ride: nothing is restarted, the car is just parked at another distance
// from the destination.
kv::Task UiScreenSet::hud_ride_second_() {
    co_await park_before_destination_(STOP_CUE_REMAINING_M);
    dismiss_notifications_();
}

kv::Task UiScreenSet::hud_waiting_() {
    co_await service_base_(false);
    co_await natural_offer_(false);
    if (!found_offer_ && short_("no offer came within 16 reports")) co_return;
    GameState* game = game_();
    // Set before acceptance so that the passenger is late and the car has to wait. hud_cash_ and
    // hud_toasts_ set the same field to zero instead.
    if (RideOffer* offer = offer_()) offer->late_delay_s = LATE_DELAY_S;
    game->accept_offer();
    co_await park_at_pickup_();
    if (failed_) co_return;
    const glm::vec3 pickup = node_position_(found_offer_->pickup_node);
    drive_(pickup, 0.0, 3);
    // The free waiting time comes from the game's tariff, or from a default TariffConfig when the
    // game has none.
    const double free_wait = game->tariff() ? game->tariff()->free_wait_s : TariffConfig{}.free_wait_s;
    // Stands still long enough to use up the free wait and show some paid waiting. The time is
    // turned into whole reports, rounded up so that it never falls short: if the two times were 60
    // and 20 seconds and a report 0.5, this would be 160 reports.
    drive_(pickup, 0.0, int(std::ceil((free_wait + PAID_WAIT_SHOWN_S) / REPORT_STEP_S)));
    if (!game->is_waiting() && short_("the passenger is not being waited for")) co_return;
}

kv::Task UiScreenSet::hud_cash_() {
    co_await service_base_(false);
    co_await natural_offer_(false);
    if (!found_offer_ && short_("no offer came within 16 reports")) co_return;
    GameState* game = game_();
    // Both changes precede acceptance: no delay, so boarding is not held up, and cash, so that
    // arrival leads to a collection.
    if (RideOffer* offer = offer_()) {
        offer->late_delay_s = 0.0;
        offer->payment = RideOffer::PAY_CASH;
    }
    game->accept_offer();
    co_await park_at_pickup_();
    if (failed_) co_return;
    drive_until_on_board_();
    if (game->state_name() != "ON_BOARD" && short_("the passenger did not board")) co_return;
    // Neither the car nor time moves the collection on once it begins.
    freeze_car_(true);
    co_await park_at_destination_();
    if (failed_) co_return;
    // Reports a standing car at the destination for up to BOARD_STEPS steps, with a predicate that
    // marks the moment collection begins. The check below tells that moment from simply running
    // out of steps.
    drive_(node_position_(found_offer_->dest_node), 0.0, BOARD_STEPS, [game] { return game->is_collecting(); });
    if (!game->is_collecting() && short_("the cash is not being collected")) co_return;
}

// Unlike the other offer screens, this one does not need an offer: without one, hud_result falls
// back to its own id and name. The result is emitted by hand, so no ride has to be driven to its
// end.
kv::Task UiScreenSet::hud_result_() {
    co_await service_base_(false);
    co_await natural_offer_(false);
    GameState* game = game_();
    if (found_offer_) {
        dress_offer_();
        game->accept_offer();
    }
    const std::shared_ptr<RideResult> result = hud_result(found_offer_.get());
    // The result is added before either signal goes out, so listeners that read the session find
    // it there, and the earnings passed on are read after it was added.
    add_staged_result_(result, false);
    game->earnings_changed.emit(game->earnings());
    game->ride_completed.emit(result);
    refresh_hud_();
    co_await wait_s_(RESULT_SETTLE_S);
    Hud* hud = hud_();
    // Tests each pointer before using the next, so a missing HUD or card counts as a card that is
    // not showing.
    if ((!hud || !hud->result_card || !hud->result_card->is_showing()) && short_("the result card is not showing"))
        co_return;
}

kv::Task UiScreenSet::hud_toasts_() {
    co_await service_base_(false);
    co_await natural_offer_(false);
    if (!found_offer_ && short_("no offer came within 16 reports")) co_return;
    GameState* game = game_();
    if (RideOffer* offer = offer_()) offer->late_delay_s = 0.0;
    game->accept_offer();
    // Asked for while a ride is accepted, which is what brings the last-ride tag this screen
    // lists. summary_ makes the same call with no ride under way and gets the summary screen.
    game->request_end_service();
    Hud* hud = hud_();
    if (!hud && short_("the world has no HUD")) co_return;
    refresh_hud_();
    hud->set_recover_hint_visible(true);
    hud->show_toast(Hud::cash_toast_text(), Hud::CASH_TOAST_SECONDS, true);
    hud->show_toast(Hud::cancel_toast_text(Ride::CANCEL_NO_SHOW, NO_SHOW_FEE_FCFA), Hud::TOAST_SECONDS, true);
    // Emitted by hand with a default marker, so the message for it appears without a marker being
    // placed or reached.
    game->free_marker_reached.emit(FreeMarker{});
}

kv::Task UiScreenSet::hud_minimal_() {
    co_await service_base_(false);
    co_await natural_offer_(true);
    if (!found_offer_ && short_("no offer came within 16 reports")) co_return;
    dress_offer_();
    refresh_hud_();
    // Density is changed last, once the offer has been dressed and the HUD refreshed in its usual
    // form.
    if (Hud* hud = hud_()) hud->set_density(Hud::DENSITY_MINIMAL);
}

// --- the city map ---

bool UiScreenSet::open_city_map_() {
    WorldRoot* world = world_();
    // The cast yields null both for a missing map and for a node of another type, so false means
    // no world, no usable map, or a map that refused to open.
    auto* map = world ? dynamic_cast<CityMap*>(world->city_map) : nullptr;
    return map && map->open();
}

// Does nothing when the map is missing or already closed, so the leave step can call it even after
// map_full_ stopped early.
void UiScreenSet::close_city_map_() {
    WorldRoot* world = world_();
    if (auto* map = world ? dynamic_cast<CityMap*>(world->city_map) : nullptr; map && map->is_open()) map->close();
}

kv::Task UiScreenSet::map_full_() {
    co_await service_base_(false);
    co_await board_natural_ride_();
    if (failed_) co_return;
    co_await park_before_destination_(MAP_REMAINING_M);
    if (failed_) co_return;
    dismiss_notifications_();
    // The phone opens on its map first, when it has one: the city map hides the panel.
    if (PhoneModel* phone = PhoneModel::of_hub()) {
        phone->open();
        phone->open_app("map");
    }
    co_await settle_phone_();
    if (!open_city_map_() && short_("the city map did not open")) co_return;
    co_await frames_(MAP_SETTLE_FRAMES);
}

kv::Task UiScreenSet::map_full_second_() {
    // The map is closed before the session changes and opened again afterwards, so the second shot
    // shows the free session and its marker and not the ride.
    close_city_map_();
    co_await begin_session(GameState::Mode::FREE);
    place_marker_();
    if (PhoneModel* phone = PhoneModel::of_hub()) phone->close();
    if (!open_city_map_() && short_("the city map did not open")) co_return;
    WorldRoot* world = world_();
    auto* map = dynamic_cast<CityMap*>(world->city_map);
    map->set_zoom_index(0);
    // The cursor starts at the car, or at the origin without one. It moves to the place only if
    // the catalogue knows the place and the road graph has its access node; that test comes before
    // node_position_ is asked about the node.
    glm::vec3 cursor = car_() ? car_()->global_position() : glm::vec3(0.f);
    GameState* game = game_();
    if (auto catalog = game->place_catalog())
        if (PlacePtr place = catalog->get_place(MAP_CURSOR_PLACE);
            place && game->road_graph() && game->road_graph()->has_node(place->access_node))
            cursor = node_position_(place->access_node);
    map->set_cursor_world(cursor);
    co_await frames_(MAP_SETTLE_FRAMES);
}

kv::Task UiScreenSet::map_full_leave_() {
    close_city_map_();
    co_await leave_phone_();
}

// --- menus ---

kv::Task UiScreenSet::show_menu_() {
    // The HUD is switched off before the menu appears. leave_menu_ undoes the two in the opposite
    // order, so the HUD and the menu are not both asked to show.
    if (Hud* hud = hud_()) hud->set_active(false);
    if (entry_) entry_->show_menu();
    co_await frames_(2);
}

kv::Task UiScreenSet::leave_menu_() {
    if (entry_) entry_->hide_menu();
    if (Hud* hud = hud_()) hud->set_active(true);
    co_await frames_(1);
}

kv::Task UiScreenSet::menu_main_() {
    co_await show_menu_();
    // Calls fail outright where other recipes ask short_, so a missing menu is not open to being
    // passed over.
    if (!main_menu_()) {
        fail("menu_main: Boot has no menu");
        co_return;
    }
    co_await frames_(3);
    co_await frames_(1); // one drawn frame
    const StatsPrinter::Sample s = StatsPrinter::sample(tree());
    // A statistic that was not sampled reads as 0, and the value is cut to a whole number for
    // printing.
    auto at = [&s](const char* key) {
        auto it = s.find(key);
        return it == s.end() ? 0 : int(it->second);
    };
    kv::print_line(kv::str_format("MENU_STATS draw_calls=%d primitives=%d", at("draw_calls"), at("primitives")));
}

kv::Task UiScreenSet::menu_quick_() {
    co_await show_menu_();
    // A menu of another type also gives null here and fails in the same way as no menu, since
    // activate_entry belongs to MainMenu.
    auto* menu = dynamic_cast<MainMenu*>(main_menu_());
    if (!menu) {
        fail("menu_quick: Boot has no menu");
        co_return;
    }
    if (!menu->activate_entry("quick") && short_("the menu has no quick entry")) co_return;
    co_await frames_(3);
}

kv::Task UiScreenSet::pause_() {
    co_await service_base_(true);
    // The HUD is brought up to date while the game still runs, so the picture behind the pause
    // menu is current.
    refresh_hud_();
    if (GameState* game = game_()) game->set_paused(true);
    co_await frames_(3);
}

kv::Task UiScreenSet::pause_leave_() {
    // The pause is lifted first, so that leave_driving_ works on a running game.
    if (GameState* game = game_()) game->set_paused(false);
    co_await leave_driving_();
}

kv::Task UiScreenSet::summary_() {
    co_await begin_session(GameState::Mode::SERVICE);
    no_offers_();
    session_clock_(SERVICE_CLOCK_S);
    // Not announced, unlike the wallet's rides: only the stored results matter here, as the
    // summary is shown after the service ends.
    stage_rides_(SUMMARY_RIDES, 960, false);
    GameState* game = game_();
    const auto district = game->district();
    const size_t labels = district ? district->labels.size() : 0;
    session_()->add_cancel_fee(SUMMARY_CANCEL_FEE);
    if (DistrictVisits* visits = visits_()) {
        visits->distance_m = SUMMARY_DISTANCE_M;
        // Marks at most the first three labels as visited, or fewer when the district has fewer.
        // Labels already visited are skipped, so the order gains no duplicates.
        for (size_t i = 0; i < std::min<size_t>(3, labels); ++i)
            if (!visits->visited(district->labels[i].id)) visits->order.push_back(district->labels[i].id);
    }
    // Everything the summary counts, namely rides, cancel fee, distance and visits, has to be in
    // place before this call, because it ends the service.
    game->request_end_service();
    co_await frames_(3);
    co_await wait_s_(SUMMARY_SETTLE_S);
    if ((!entry_ || !entry_->summary()) && short_("the summary screen is not showing")) co_return;
}

kv::Task UiScreenSet::summary_leave_() {
    // queue_free only schedules the removal, so the entry is told to forget the screen at once and
    // is not left holding a node about to go.
    if (kv::Node* summary = entry_ ? entry_->summary() : nullptr) {
        summary->queue_free();
        entry_->forget_summary();
    }
    co_await leave_driving_();
}

// --- settings ---

SettingsScreen* UiScreenSet::staged_settings_screen() const { return settings_alive_.expired() ? nullptr : settings_; }

// staged_settings_screen answers null once the lifetime token has expired, so a screen already
// freed elsewhere is not touched through the stale pointer. Pointer and token are cleared
// together, which makes a second call harmless.
void UiScreenSet::close_settings_() {
    if (SettingsScreen* screen = staged_settings_screen()) screen->queue_free();
    settings_ = nullptr;
    settings_alive_.reset();
}

// Closes an earlier screen first, so that two are not staged at once. page is taken by value
// because the coroutine uses it after its caller's argument may be gone.
kv::Task UiScreenSet::open_settings_(std::string page) {
    if (Hud* hud = hud_()) hud->set_active(false);
    close_settings_();
    kv::Node* layer = entry_ ? entry_->ui_layer() : nullptr;
    // Without a layer this stays null, and the cast of null is null, so the single test below
    // covers no layer, nothing instantiated and a node of the wrong type. In the last case the
    // unique_ptr frees the node.
    std::unique_ptr<kv::Node> made = layer ? tree()->registry().instantiate(Ui::SETTINGS_SCENE) : nullptr;
    auto* screen = dynamic_cast<SettingsScreen*>(made.get());
    if (!screen) {
        short_("the settings screen is not available");
        co_return;
    }
    // The screen must not free itself on closing, as close_settings_ decides when it goes.
    screen->free_on_close = false;
    // The token has to be taken before the move below, which empties made. The raw pointer stays
    // valid after it, because the layer then owns the same node.
    settings_alive_ = made->lifetime().token();
    settings_ = screen;
    layer->add_child(std::move(made));
    if (!screen->open_page(page) && short_("the settings screen has no page '" + page + "'")) co_return;
    co_await frames_(3);
}

kv::Task UiScreenSet::settings_controls_() {
    co_await open_settings_("controls");
    if (failed_) co_return;
    SettingsScreen* screen = staged_settings_screen();
    // Null when there is no screen, no rows, or no bindings row under that name. The final check
    // reports all of these as a missing conflict.
    auto* row = screen && screen->rows ? dynamic_cast<SettingsRows::BindingsRow*>(screen->rows->find_child("Row_horn"))
                                       : nullptr;
    if (row) {
        // Goes through the row's own steps: it waits for a key, then is offered R, which has to be
        // bound to something else for the conflict to appear. The rebind stays pending, and that
        // is what the shot shows.
        row->begin_wait(Keybindings::DEVICE_KEY);
        row->try_rebind(kv::InputEvent::key(SDL_SCANCODE_R, true));
        // Frames pass before the swap button is looked up and focused, giving the row time to lay
        // out its conflict.
        co_await frames_(3);
        if (row->swap_button) row->swap_button->grab_focus();
        co_await frames_(3);
        if (screen->scroll) {
            // Scrolling moves the row and its container together, so the difference of their
            // positions is the row's offset in the list. Half a row is kept visible above it: a
            // row at 500 in a list at 100, 40 high, gives 400 - 20 = 380. A row at the very top
            // would give a negative value, so it is held at 0.
            const float top = row->global_rect().position.y - screen->rows->global_rect().position.y;
            screen->scroll->set_scroll(std::max(0.f, std::floor(top - row->size().y / 2.f)));
        }
    }
    co_await frames_(3);
    if ((!row || !row->pending()) && short_("the horn row shows no key conflict")) co_return;
}

// Undoes open_settings_: the screen goes first, then the HUD it had switched off comes back.
kv::Task UiScreenSet::leave_settings_() {
    close_settings_();
    if (Hud* hud = hud_()) hud->set_active(true);
    co_await frames_(1);
}

// --- touch ---

kv::Task UiScreenSet::touch_hud_() {
    // Reuses the whole offer screen, so its failure has to be tested before touch is forced.
    co_await hud_offer_();
    if (failed_) co_return;
    // Forces the device in place of real touch input; the frames after it let the controls appear
    // before they are checked.
    if (Ui* ui = Ui::instance()) ui->input_device.force(InputDeviceTracker::Device::TOUCH);
    co_await frames_(3);
    Hud* hud = hud_();
    if ((!hud || !hud->touch_controls()) && short_("the touch controls did not show")) co_return;
}

// Relies on the touch device still being forced from the first shot and only adds the recover
// hint.
kv::Task UiScreenSet::touch_hud_second_() {
    if (Hud* hud = hud_()) hud->set_recover_hint_visible(true);
    co_await frames_(3);
}

kv::Task UiScreenSet::touch_hud_leave_() {
    // Goes back to no forced device before the driving exit, so the touch controls do not carry
    // over into the next screen.
    if (Ui* ui = Ui::instance()) ui->input_device.force(InputDeviceTracker::Device::NONE);
    co_await leave_driving_();
}

} // namespace korvane
