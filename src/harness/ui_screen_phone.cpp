// UiScreenSet: the recipes of the six phone screens. Each needs the phone's apps: a screen
// whose app is still a locked tile fails with its reason rather than shooting the home page.

#include <nlohmann/json.hpp>

#include "engine/scene/scene_tree.h"
#include "src/core/strings.h"
#include "src/district/district_data.h"
#include "src/district/district_visits.h"
#include "src/harness/ui_screen_set.h"
#include "src/ui/cards/game_notifier.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/phone/apps/wallet_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/thread_store.h"
#include "src/ui/phone/unbuilt_app.h"

namespace korvane {

// stage_rides_ numbers these from 950, so they take ids 950, 951 and 952, clear of the summary's
// rides, which start at 960.
const std::vector<UiScreenSet::StagedRide> UiScreenSet::WALLET_RIDES = {
    {"Aïcha", 1500, 150, 5, 0, 0},
    {"Karim", 1200, 0, 4, 300, 100},
    {"Mireille", 2200, 0, 3, 0, 0},
};

// Ten rides, numbered 960 to 969 by summary_. The last two values given in WALLET_RIDES are left
// out here and take their defaults.
const std::vector<UiScreenSet::StagedRide> UiScreenSet::SUMMARY_RIDES = {
    {"Aïcha", 1500, 150, 5}, {"Karim", 1200, 0, 4},   {"Mireille", 2200, 0, 3}, {"Brice", 1800, 200, 5},
    {"Nadège", 900, 0, 4},   {"Hervé", 2600, 100, 5}, {"Josiane", 1400, 0, 3},  {"Estelle", 1100, 0, 4},
    {"Paul", 1900, 150, 5},  {"Flore", 800, 0, 2},
};

// False covers three cases: no phone, no app under that id, and an app that is only an UnbuiltApp
// placeholder. The cast tells the last apart, since a placeholder is a non-null app too.
bool UiScreenSet::app_built_(const std::string& app_id) const {
    PhoneModel* phone = PhoneModel::of_hub();
    PhoneAppRef app = phone ? phone->app(app_id) : nullptr;
    return app && !dynamic_cast<UnbuiltApp*>(app.get());
}

// Stops at the first app that is not built, so later ids go unchecked. The result is the negation
// of what short_ answers: true from short_ becomes false here and ends the calling recipe, while
// false from short_ lets the recipe go on without the app.
bool UiScreenSet::require_apps_(const std::vector<std::string>& app_ids) {
    if (!PhoneModel::of_hub()) return !short_("the interface has no phone");
    for (const std::string& id : app_ids)
        if (!app_built_(id)) return !short_("the phone's " + id + " app is not built");
    return true;
}

// Opens the phone before the app, then checks twice: open_app must report success and current_app
// must be the one asked for. The second test catches a phone that accepts the call but stays on
// another page.
bool UiScreenSet::open_phone_on_(const std::string& app_id, const std::map<std::string, std::string>& route) {
    PhoneModel* phone = PhoneModel::of_hub();
    if (!phone) return !short_("the interface has no phone");
    phone->open();
    if (!phone->open_app(app_id, route) || phone->current_app() != app_id)
        return !short_("the phone did not open its " + app_id + " app");
    return true;
}

// Takes a string key, not text, and looks it up through Strings::t. Without an interface or a
// notifier it does nothing and reports nothing.
void UiScreenSet::say_(const std::string& sender, const std::string& key) {
    Ui* ui = Ui::instance();
    if (ui && ui->notifier) ui->notifier->say(sender, Strings::t(key));
}

// Hands the offer to the wallet only when the app under its id really is a WalletApp. Otherwise
// the offer is dropped silently, which lets summary_ stage its rides without requiring the phone.
void UiScreenSet::remember_offer_(const std::shared_ptr<RideOffer>& offer) {
    PhoneModel* phone = PhoneModel::of_hub();
    if (auto* wallet = phone ? dynamic_cast<WalletApp*>(phone->app(WalletApp::APP_ID).get()) : nullptr)
        wallet->remember_offer(offer);
}

// Makes one offer and one result per ride, tied by the same id, counting up from first_id. Callers
// must pick ranges that do not overlap.
void UiScreenSet::stage_rides_(const std::vector<StagedRide>& rides, int64_t first_id, bool announce) {
    GameState* game = game_();
    const auto district = game ? game->district() : nullptr;
    const size_t labels = district ? district->labels.size() : 0;
    for (size_t i = 0; i < rides.size(); ++i) {
        auto offer = std::make_shared<RideOffer>();
        offer->id = first_id + int64_t(i);
        offer->passenger_name = rides[i].passenger;
        if (labels > 0) {
            // The labels wrap round, and the destination is the label after the pickup. With three
            // labels, ride 2 goes from label 2 to label 0; with a single label both ends are the
            // same. Without labels both fields keep their defaults.
            offer->pickup_label = district->labels[i % labels].name;
            offer->dest_label = district->labels[(i + 1) % labels].name;
        }
        remember_offer_(offer);
        add_staged_result_(staged_result(offer->id, rides[i]), announce);
    }
}

// Leaves in stages: the phone closes, the cards get time to go, the threads are reset, and only
// then does the common driving exit run.
kv::Task UiScreenSet::leave_phone_() {
    if (PhoneModel* phone = PhoneModel::of_hub()) phone->close();
    co_await wait_s_(CARD_EXIT_WAIT_S);
    reset_threads_();
    co_await leave_driving_();
}

// Imports an empty list and afterwards asks for the tips thread, which phone_messages_second_
// opens by TIPS_ID.
void UiScreenSet::reset_threads_() {
    if (ThreadStore* threads = ThreadStore::of_hub()) {
        threads->import_threads(nlohmann::json::array());
        threads->ensure_tips();
    }
}

// --- the recipes ---

kv::Task UiScreenSet::phone_home_() {
    // Tested ahead of service_base_, so a hub without threads can end the recipe before anything
    // is staged.
    if (!ThreadStore::of_hub() && short_("the interface has no message threads")) co_return;
    co_await service_base_(true);
    // The phone registers its apps when a session starts.
    if (!require_apps_({"messages", "settings"})) co_return;
    reset_threads_();
    say_(MESSAGES_PASSENGER, "boarding.06");
    say_(MESSAGES_PASSENGER_2, "boarding.03");
    dismiss_notifications_();
    PhoneModel* phone = PhoneModel::of_hub();
    phone->open();
    // Visiting two apps before going home gives the recents row, which this screen's spec lists,
    // something to show.
    if (!open_phone_on_("settings") || !open_phone_on_("messages")) co_return;
    phone->go_home();
    phone->refresh_badges();
    refresh_hud_();
    co_await settle_phone_();
}

// Builds on the state phone_home_ left behind and starts no session of its own.
kv::Task UiScreenSet::phone_home_second_() {
    PhoneModel* phone = PhoneModel::of_hub();
    PhoneAppRef messages = phone ? phone->app("messages") : nullptr;
    if (!messages && short_("the phone has no messages app")) co_return;
    auto n = PhoneNotification::make(
        "info", "messages", PhoneNotification::Priority::URGENT, Strings::t("app.courses.offer.title"),
        {Strings::t("hud.offer.line_approach", {{"dist", UiKit::format_distance(PHONE_BANNER_APPROACH_M)}})});
    // Both callbacks are empty: the buttons are there to be drawn, and pressing one would not
    // touch the game.
    n->actions = {PhoneNotification::action("yes", Strings::t("hud.action.accept"), "accept_ride", [] {}),
                  PhoneNotification::action("no", Strings::t("hud.action.decline"), "secondary", [] {})};
    n->countdown = PhoneNotification::Countdown{15.0, 11.0};
    messages->notify(n);
    co_await settle_phone_();
}

kv::Task UiScreenSet::phone_courses_() {
    co_await service_base_(false);
    // The phone registers its apps when a session starts.
    if (!require_apps_({"courses"})) co_return;
    co_await natural_offer_(true);
    if (!found_offer_ && short_("no offer came within 16 reports")) co_return;
    dress_offer_();
    dress_approach_();
    // The offer was dressed after its notification was raised, so the title and lines are built
    // again from the changed offer and the card is refreshed by id. Other kinds of notification
    // are left alone.
    if (NotificationCenter* centre = NotificationCenter::of_hub())
        for (const NotificationRef& n : centre->visible())
            if (n->kind == "offer") {
                n->title = GameNotifier::offer_title(found_offer_.get());
                n->lines = GameNotifier::offer_lines(found_offer_.get());
                centre->refresh(n->id);
            }
    refresh_hud_();
    if (!open_phone_on_("courses", {{"screen", "offer"}})) co_return;
    co_await settle_phone_();
}

// Carries on from the offer that phone_courses_ found: accept it, drive until the passenger is on
// board, then park short of the destination. It needs that ride to be still there.
kv::Task UiScreenSet::phone_courses_second_() {
    GameState* game = game_();
    if (!game->ride() && short_("no ride to accept")) co_return;
    game->accept_offer();
    drive_until_on_board_();
    if (game->state_name() != "ON_BOARD" && short_("the passenger did not board")) co_return;
    co_await park_before_destination_(RIDE_REMAINING_M);
    if (failed_) co_return;
    co_await settle_phone_();
}

kv::Task UiScreenSet::phone_messages_() {
    ThreadStore* threads = ThreadStore::of_hub();
    if (!threads && short_("the interface has no message threads")) co_return;
    co_await service_base_(true);
    // The phone registers its apps when a session starts.
    if (!require_apps_({"messages"})) co_return;
    reset_threads_();
    say_(MESSAGES_PASSENGER, "boarding.06");
    // The reply is added straight to the store as FROM_ME, between two lines said by the
    // passenger, so the thread shows both sides and ends on an incoming line.
    threads->add_line(MESSAGES_PASSENGER, Strings::t("app.messages.reply.yes"), ThreadStore::FROM_ME);
    say_(MESSAGES_PASSENGER, "dropoff.good.02");
    dismiss_notifications_();
    refresh_hud_();
    if (!open_phone_on_("messages", {{"thread", ThreadStore::id_for(MESSAGES_PASSENGER)}})) co_return;
    co_await settle_phone_();
}

kv::Task UiScreenSet::phone_messages_second_() {
    if (!open_phone_on_("messages", {{"thread", ThreadStore::TIPS_ID}})) co_return;
    co_await settle_phone_();
}

kv::Task UiScreenSet::phone_map_() {
    co_await service_base_(false);
    // The phone registers its apps when a session starts.
    if (!require_apps_({"map"})) co_return;
    // Each stage depends on the one before: a ride must be boarded before the car can be parked a
    // set distance from its destination. Both report failure through failed_, so it is tested
    // after each.
    co_await board_natural_ride_();
    if (failed_) co_return;
    co_await park_before_destination_(MAP_REMAINING_M);
    if (failed_) co_return;
    dismiss_notifications_();
    refresh_hud_();
    if (!open_phone_on_("map")) co_return;
    co_await settle_phone_();
    // The map gets these frames on top of the usual phone settling.
    co_await frames_(PHONE_MAP_SETTLE_FRAMES);
}

kv::Task UiScreenSet::phone_map_leave_() { co_await leave_phone_(); }

kv::Task UiScreenSet::phone_wallet_() {
    co_await begin_session(GameState::Mode::SERVICE);
    // The phone registers its apps when a session starts.
    if (!require_apps_({"wallet"})) co_return;
    no_offers_();
    session_clock_(SERVICE_CLOCK_S);
    stage_rides_(WALLET_RIDES, 950, true);
    GameState* game = game_();
    session_()->add_cancel_fee(WALLET_CANCEL_FEE);
    // The fee goes directly into the session, so the signal is emitted by hand to give listeners
    // the new total before the HUD refresh and the shot.
    game->earnings_changed.emit(game->earnings());
    if (DistrictVisits* visits = visits_()) visits->distance_m = WALLET_DISTANCE_M;
    refresh_hud_();
    if (!open_phone_on_("wallet")) co_return;
    co_await settle_phone_();
}

kv::Task UiScreenSet::phone_settings_() {
    co_await service_base_(true);
    // The phone registers its apps when a session starts.
    if (!require_apps_({"settings"})) co_return;
    refresh_hud_();
    if (!open_phone_on_("settings")) co_return;
    co_await settle_phone_();
}

} // namespace korvane
