/*
 * Holds the registry of apps and carries out each navigation step of the phone, announcing the
 * steps through signals. An app goes into `apps_` and `order_` together and gets two callbacks,
 * one asking for a redraw and one posting a notification. Navigation works on `state_`, `current_`
 * and the recents. A step stores its new values before it fires a signal, because listeners may
 * call straight back into the model. Badge counts are polled from the apps by refresh_badges() and
 * kept only while above zero.
 */
#include "src/ui/phone/phone_model.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hub/ui_parts.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/ui_clock.h"
#include "src/ui/phone/unbuilt_app.h"
#include "src/vehicle/human_input.h"

namespace korvane {

namespace {

using Availability = PhoneApp::Availability;

// A function-local static, so a maker can be registered from another file's static initialiser
// before this file's own statics are set up.
std::map<std::string, PhoneModel::AppMaker>& makers() {
    static std::map<std::string, PhoneModel::AppMaker> m;
    return m;
}

} // namespace

PhoneModel* PhoneModel::of_hub() {
    Ui* hub = Ui::instance();
    return hub != nullptr ? dynamic_cast<PhoneModel*>(hub->phone.get()) : nullptr;
}

PhoneModel::PhoneModel(NotificationCenter* center) : own_center_(center) {}

// The apps are shared and may outlive the model, so their callbacks, which point into it, are
// emptied here.
PhoneModel::~PhoneModel() {
    for (auto& [id, app] : apps_)
        app->bind_model({}, {});
}

// The installed functions capture nothing and look the phone up on each call, so they hold no
// pointer to a phone that may be replaced or gone. Without a phone they answer false.
void PhoneModel::provide(UiParts& parts) {
    parts.phone = [](NotificationLink* centre) -> std::shared_ptr<PhoneLink> {
        return std::make_shared<PhoneModel>(dynamic_cast<NotificationCenter*>(centre));
    };
    parts.clock = [] { return std::make_shared<UiClock>(); };
    HumanInput::set_keyboard_focus_check([] {
        const PhoneModel* phone = of_hub();
        return phone != nullptr && phone->keyboard_focus();
    });
    PhoneChip::set_unread_source([] {
        const PhoneModel* phone = of_hub();
        if (phone == nullptr) return false;
        // The stored badges are a cheap test, so they come before the walk through the centre's
        // unread counts.
        if (phone->has_badge()) return true;
        const NotificationCenter* centre = phone->notification_center();
        if (centre == nullptr) return false;
        for (const std::string& id : phone->registration_order())
            if (centre->unread(id) > 0) return true;
        return false;
    });
}

void PhoneModel::set_app_maker(const std::string& app_id, AppMaker maker) {
    if (maker)
        makers()[app_id] = std::move(maker);
    else
        makers().erase(app_id);
}

// The hub is asked on each call, not once at construction, so a centre that the hub gets later is
// found too. Callers must handle null.
NotificationCenter* PhoneModel::notification_center() const {
    if (own_center_ != nullptr) return own_center_;
    Ui* hub = Ui::instance();
    return hub != nullptr ? dynamic_cast<NotificationCenter*>(hub->notifications.get()) : nullptr;
}

// --- apps ---

bool PhoneModel::register_app(const PhoneAppRef& app, int order) {
    if (!app || app->id.empty()) {
        kv::log_warning("PhoneModel.register_app: an app needs an id");
        return false;
    }
    if (apps_.count(app->id) != 0) {
        kv::log_warning(
            kv::str_format("PhoneModel.register_app: the app id '%s' is already registered", app->id.c_str()));
        return false;
    }
    // The caller's order replaces whatever the app carried. attach() runs before the signal, so a
    // listener of apps_changed() meets an app that can already redraw and post.
    app->order = order;
    apps_[app->id] = app;
    order_.push_back(app->id);
    attach(app);
    apps_changed_.emit();
    return true;
}

// Both callbacks hold a weak token of the model's lifetime and test it before they touch `this`,
// so a copy kept beyond the model does nothing. Posting then returns 0, as it does for a null
// notification or a missing centre. The app's id is filled in only where the notification names no
// app.
void PhoneModel::attach(const PhoneAppRef& app) {
    if (!app) return;
    const std::weak_ptr<void> alive = life_.token();
    const std::string id = app->id;
    app->bind_model(
        [this, alive, id] {
            if (!alive.expired()) redraw_requested_.emit(id);
        },
        [this, alive, id](const NotificationRef& n) -> int64_t {
            NotificationCenter* centre = alive.expired() ? nullptr : notification_center();
            if (centre == nullptr || !n) return 0;
            if (n->app_id.empty()) n->app_id = id;
            return centre->post(n);
        });
}

void PhoneModel::unregister_app(const std::string& app_id) {
    auto it = apps_.find(app_id);
    if (it == apps_.end()) return;
    // The app is closed while still registered, since leave_app_() finds it by id in order to call
    // on_closed().
    if (current_ == app_id) go_home();
    // go_home's listeners may have unregistered it already.
    it = apps_.find(app_id);
    if (it == apps_.end()) return;
    PhoneAppRef app = it->second;
    app->bind_model({}, {});
    apps_.erase(it);
    std::erase(order_, app_id);
    std::erase(recents_, app_id);
    badges_.erase(app_id);
    if (last_app_ == app_id) last_app_.clear();
    apps_changed_.emit();
}

// Ids that are already registered are skipped, so a second call adds just the missing ones. A
// maker that returns null falls back to the placeholder app.
void PhoneModel::register_defaults() {
    for (const DefaultApp& row : DEFAULT_APPS) {
        if (apps_.count(row.id) != 0) continue;
        PhoneAppRef made;
        if (auto it = makers().find(row.id); it != makers().end()) made = it->second();
        if (!made) made = std::make_shared<UnbuiltApp>(row.id, row.title_key, row.icon);
        if (made->id != row.id) continue; // a maker that makes another app is not this row's
        register_app(made, row.order);
    }
}

// Returns copied references, so a caller's loop survives an app that registers or unregisters
// another. at() relies on `order_` and `apps_` holding the same ids.
std::vector<PhoneAppRef> PhoneModel::apps() const {
    std::vector<PhoneAppRef> list;
    for (const std::string& id : order_)
        list.push_back(apps_.at(id));
    return list;
}

PhoneAppRef PhoneModel::app(const std::string& app_id) const {
    auto it = apps_.find(app_id);
    return it != apps_.end() ? it->second : nullptr;
}

PhoneModel::Context PhoneModel::phone_ctx() const {
    Context ctx;
    if (const GameState* gs = GameState::instance()) {
        ctx.mode = gs->mode();
        ctx.district_mode = gs->district_mode();
        ctx.in_session = gs->shift() != nullptr;
    }
    return ctx;
}

std::vector<PhoneModel::Tile> PhoneModel::tiles(std::optional<Context> ctx) const {
    const Context c = ctx ? *ctx : phone_ctx();
    std::vector<Tile> list;
    for (const PhoneAppRef& app : apps()) {
        const Availability a = app->availability(c);
        if (a == Availability::HIDDEN) continue;
        Tile t{app->id, app->title_key, app->icon_id, 0, a == Availability::LOCKED, "", app->order};
        if (t.locked)
            t.hint_key = app->locked_hint_key(c);
        else
            t.badge = std::max(0, app->badge(c));
        list.push_back(std::move(t));
    }
    // Ids are unique, so breaking ties by id gives one fixed order: "map" comes before "wallet" if
    // both have order 300.
    std::stable_sort(list.begin(), list.end(),
                     [](const Tile& a, const Tile& b) { return a.order != b.order ? a.order < b.order : a.id < b.id; });
    return list;
}

void PhoneModel::refresh_badges() {
    const Context c = phone_ctx();
    for (const PhoneAppRef& app : apps()) {
        // An app that is locked or hidden counts as 0, and so does a negative count. If 3 was
        // stored and the app becomes locked, the entry is erased and the change is announced.
        // Zeros are not stored, which is what lets has_badge() test for an empty map.
        const int count = app->availability(c) == Availability::AVAILABLE ? std::max(0, app->badge(c)) : 0;
        if (count == badge_of(app->id)) continue;
        if (count > 0)
            badges_[app->id] = count;
        else
            badges_.erase(app->id);
        badge_changed_.emit(app->id);
    }
}

int PhoneModel::badge_of(const std::string& app_id) const {
    auto it = badges_.find(app_id);
    return it != badges_.end() ? it->second : 0;
}

// --- navigation ---

void PhoneModel::set_state_(State s) {
    if (s == state_) return;
    state_ = s;
    state_changed_.emit(s);
}

// `current_` is cleared before on_closed() runs, so an app that closes the phone from that handler
// does not get a second on_closed().
void PhoneModel::leave_app_() {
    if (current_.empty()) return;
    const PhoneAppRef left = app(current_);
    current_.clear();
    if (left) left->on_closed();
}

// Moves the id to the front without duplicates: [a, b, c] becomes [c, a, b] when c is opened. The
// oldest entries beyond RECENTS_MAX then drop off the end.
void PhoneModel::touch_recent_(const std::string& app_id) {
    std::erase(recents_, app_id);
    recents_.insert(recents_.begin(), app_id);
    while (recents_.size() > size_t(UiTunables::RECENTS_MAX))
        recents_.pop_back();
    last_app_ = app_id;
}

// Lands on the home page even when an app was showing. The focus flag is set before the state
// signal so that listeners read both in agreement.
void PhoneModel::open(bool from_keyboard) {
    leave_app_();
    keyboard_focus_ = from_keyboard;
    set_state_(from_keyboard ? State::FOCUS : State::OPEN);
    navigated_.emit(std::string());
}

// The app hears on_closed() while the state still says open; the state signal follows.
// `navigated_` does not fire here.
void PhoneModel::close() {
    if (state_ == State::CLOSED) return;
    leave_app_();
    keyboard_focus_ = false;
    set_state_(State::CLOSED);
}

// With an app showing it takes two calls to close the phone: the first goes home, the second
// closes.
void PhoneModel::toggle(bool from_keyboard) {
    if (state_ == State::CLOSED)
        open(from_keyboard);
    else if (!current_.empty())
        go_home();
    else
        close();
}

void PhoneModel::go_home() {
    if (state_ == State::CLOSED || current_.empty()) return;
    leave_app_();
    navigated_.emit(std::string());
    backed_.emit();
}

// A refusal changes no state. Otherwise the phone opens first, the old app is left, and the new
// one becomes current before on_opened() and `navigated_`, so both see it as current. A route is
// delivered last, when the app's page can already exist.
bool PhoneModel::open_app(const std::string& app_id, const Route& route) {
    const PhoneAppRef target = app(app_id);
    if (!target || target->availability(phone_ctx()) != Availability::AVAILABLE) {
        refused_.emit(app_id);
        return false;
    }
    if (state_ == State::CLOSED) set_state_(State::OPEN);
    const bool switching = app_id != current_;
    if (switching) {
        leave_app_();
        current_ = app_id;
    }
    touch_recent_(app_id);
    if (NotificationCenter* centre = notification_center()) centre->mark_read(app_id);
    if (switching) {
        target->on_opened();
        navigated_.emit(app_id);
    }
    if (!route.empty()) {
        target->on_link(route);
        // An app that was already current gets no `navigated_`, so its page must be told to redraw
        // for the new route.
        if (!switching) redraw_requested_.emit(app_id);
    }
    return true;
}

// Tries just the first usable entry and returns false if that one is refused. With recents [map,
// messages] and map showing it opens messages; the list becomes [messages, map], so repeated calls
// swap between the two.
bool PhoneModel::previous_app() {
    for (const std::string& id : recents_) {
        if (id == current_ || apps_.count(id) == 0) continue;
        const std::string candidate = id; // open_app rewrites the recents
        return open_app(candidate);
    }
    return false;
}

// Takes one step per call, from the innermost outwards: the views' page, the app's own step, home,
// then closing. `backed_` is not fired before go_home(), which fires it itself.
bool PhoneModel::back() {
    if (state_ == State::CLOSED) return false;
    if (page_back) {
        const std::function<bool()> step = page_back; // the step may replace page_back
        if (step()) {
            backed_.emit();
            return true;
        }
    }
    if (!current_.empty()) {
        if (const PhoneAppRef open_app_ref = app(current_); open_app_ref && open_app_ref->on_back()) {
            backed_.emit();
            return true;
        }
        go_home();
        return true;
    }
    close();
    return true;
}

void PhoneModel::open_link(const std::optional<PhoneNotification::Link>& link) {
    if (!link || link->app_id.empty()) return;
    open_app(link->app_id, link->route);
}

void PhoneModel::set_keyboard_focus(bool on) {
    if (state_ == State::CLOSED || keyboard_focus_ == on) return;
    keyboard_focus_ = on;
    set_state_(on ? State::FOCUS : State::OPEN);
    // On the home page `current_` is empty and finds no app, because register_app() refuses empty
    // ids.
    if (const PhoneAppRef a = app(current_)) a->on_focus(on);
}

void PhoneModel::send(const PhoneInput& input) { input_sent_.emit(input); }

std::vector<std::string> PhoneModel::recents_for_home() const {
    std::vector<std::string> list;
    for (const std::string& id : recents_)
        if (id != current_ && apps_.count(id) != 0) list.push_back(id);
    return list;
}

// The position in the sorted tiles decides the cost, and locked tiles take up a place too. With 4
// columns, index 6 would be 2 steps across and 1 down, so 2 + 2 + 1 = 5 by keyboard.
int PhoneModel::open_cost(const std::string& app_id, const std::string& device) const {
    const std::vector<Tile> list = tiles();
    auto it = std::find_if(list.begin(), list.end(), [&](const Tile& t) { return t.id == app_id; });
    if (it == list.end()) return -1;
    const int i = int(it - list.begin());
    if (device == "mouse" || device == "touch") return 2;
    if (device == "keyboard" || device == "gamepad")
        return 2 + i % UiTunables::PHONE_HOME_COLUMNS + i / UiTunables::PHONE_HOME_COLUMNS;
    return -1;
}

} // namespace korvane
