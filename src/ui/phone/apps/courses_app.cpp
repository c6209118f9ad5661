/*
 * Decides which panel the phone page shows and keeps it in step with the session. Opening connects
 * to GameState's signals and picks a panel name; build_screen then makes the page frame and hands
 * over to show_panel_, which the panel-changing signals call too. show_panel_ empties the content
 * box and rebuilds it from what GameState holds at that moment. Between signals a timer node
 * inside the page moves the offer countdown or refreshes the ride labels. The page belongs to
 * whoever took it from build_screen, so the widget pointers here are raw and built_ must hold
 * before they are used.
 */
#include "src/ui/phone/apps/courses_app.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/scroll_container.h"
#include "src/audio/ui_sound.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/strings.h"
#include "src/district/demand_zones.h"
#include "src/district/district_data.h"
#include "src/district/place_catalog.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/world/route_guide.h"

namespace korvane {

namespace {

// The page's repeating timer: calls `fire` every `period` seconds of game time, the first
// time one period after it starts; it stops with the tree's pause.
class RepeatTimer : public kv::Node {
public:
    // The period must be above zero: with zero, the loop in _process would run until the callback
    // switched processing off.
    RepeatTimer(double period, std::function<void()> fire) : kv::Node("Tick"), period_(period), fire_(std::move(fire)) {
        set_process(true);
    }

protected:
    void _process(double delta) override {
        elapsed_ += delta;
        // Small float sums must not skip a tick.
        while (elapsed_ >= period_ - 1e-9) {
            // Subtracting the period instead of zeroing keeps the remainder, so ticks don't drift:
            // with a period of 0.25 and a frame of 0.6, fire_ runs twice and 0.1 is carried over.
            elapsed_ -= period_;
            fire_();
            // Once the callback has switched processing off, the ticks still owed from a long
            // frame are not fired.
            if (!is_processing()) return;
        }
    }

private:
    double period_;
    double elapsed_ = 0.0;
    std::function<void()> fire_;
};

// A null ride counts as not under way, and so does a ride in a state other than these two.
bool ride_under_way(const Ride* ride) {
    return ride && (ride->state == Ride::State::TO_PICKUP || ride->state == Ride::State::ON_BOARD);
}

} // namespace

CoursesApp::CoursesApp() {
    id = APP_ID;
    title_key = "app.courses.title";
    icon_id = "app_courses";
}

CoursesApp::~CoursesApp() = default;

void CoursesApp::set_route_guide_override(RouteGuide* guide) {
    guide_override_ = guide;
    // The token expires when the guide is destroyed, which lets route_guide_override drop the raw
    // pointer before it dangles. A null guide stores an empty weak_ptr, and that reads as expired
    // too.
    guide_override_alive_ = guide ? guide->lifetime().token() : std::weak_ptr<void>();
}

RouteGuide* CoursesApp::route_guide_override() const {
    return guide_override_alive_.expired() ? nullptr : guide_override_;
}

// --- the phone's contract ---

PhoneApp::Availability CoursesApp::availability(const Context& ctx) const {
    return ctx.mode == GameState::Mode::FREE ? Availability::HIDDEN : Availability::AVAILABLE;
}

std::string CoursesApp::locked_hint_key(const Context&) const { return unlock_hint_key; }

int CoursesApp::badge(const Context&) const {
    const GameState* game = GameState::instance();
    return game && game->offer() ? 1 : 0;
}

// Sets only the name; build_screen reads it when it makes the page. A pending offer comes before a
// ride under way, and the result panel is not picked here: it is reached by ride_completed or by a
// link.
void CoursesApp::on_opened() {
    connect_session_();
    const GameState* game = GameState::instance();
    if (game && game->offer())
        panel_name = PANEL_OFFER;
    else if (game && ride_under_way(game->ride().get()))
        panel_name = PANEL_RIDE;
    else
        panel_name = PANEL_IDLE;
}

void CoursesApp::on_closed() {
    // The connections end first, so no signal can fill the page again while it is being closed.
    session_life_.end();
    // If the page was freed earlier, content_ and tick_node_ dangle and must not be touched, only
    // forgotten below.
    if (built_()) {
        clear_content_();
        if (tick_node_) tick_node_->set_process(false);
    }
    root_ = nullptr;
    root_alive_.reset();
    content_ = nullptr;
    tick_node_ = nullptr;
    // Needed although clear_content_ does it too: that call is skipped when the page is already
    // gone, and the offer would stay alive.
    shown_offer_.reset();
}

// Unknown screen names leave the current panel alone. A known one is only a request, since
// show_panel_ builds the idle page when there is no matching offer, ride or result.
void CoursesApp::on_link(const Route& route) {
    auto it = route.find("screen");
    if (it == route.end()) return;
    const std::string& screen = it->second;
    if (screen == PANEL_IDLE || screen == PANEL_OFFER || screen == PANEL_RIDE || screen == PANEL_RESULT)
        show_panel_(screen);
}

std::unique_ptr<kv::Control> CoursesApp::build_screen(glm::vec2 size, const Tokens& tokens) {
    // content_ still points into the previous page here, so its panel is emptied before the
    // pointer moves to the new page.
    if (built_()) clear_content_();
    // Frees the controls that clear_content_ set aside for want of a scene tree, including those
    // it may have set aside just now.
    removed_.clear();
    tokens_ = tokens;
    const float lg = float(std::lround(tokens.space("lg")));
    auto root = std::make_unique<kv::Control>(ROOT_NAME);
    root->set_custom_minimum_size({size.x, 0.f});
    root->mouse_filter = kv::MouseFilter::IGNORE;
    auto* scroll = root->add_new_child<kv::ScrollContainer>("CoursesScroll");
    scroll->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    scroll->follow_focus = true;
    scroll->focus_mode = kv::FocusMode::NONE;
    auto* margin = scroll->add_new_child<kv::MarginContainer>("CoursesMargin");
    margin->set_margin_all(lg);
    margin->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    margin->mouse_filter = kv::MouseFilter::IGNORE;
    content_ = static_cast<kv::VBox*>(margin->add_child(UiKit::vbox(int(std::lround(tokens.space("md"))))));
    content_->set_name("CoursesContent");
    content_->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    // The timer passes its own page to tick_, so ticks from an older page that is still alive can
    // be told apart and ignored. The token covers the other case, a page that outlives the app.
    const kv::Node* page = root.get();
    const std::weak_ptr<void> alive = life_.token();
    tick_node_ = root->add_child(std::make_unique<RepeatTimer>(TICK_S, [this, alive, page] {
        if (!alive.expired()) tick_(page);
    }));
    // Both must be set before show_panel_, which only records the name while built_ is false.
    root_ = root.get();
    root_alive_ = root->lifetime().token();
    show_panel_(panel_name);
    return root;
}

kv::Control* CoursesApp::screen_root() const { return built_() ? root_ : nullptr; }

// The pointer alone is not enough: the page's owner can free it without on_closed being called,
// and the token shows that.
bool CoursesApp::built_() const { return root_ != nullptr && !root_alive_.expired(); }

// --- the session ---

void CoursesApp::connect_session_() {
    // Drops earlier connections first; opening twice without closing would otherwise handle each
    // signal twice.
    session_life_.end();
    GameState* game = GameState::instance();
    if (!game) return;
    const kv::Lifetime& life = session_life_;
    game->offer_made.connect(life, [this](std::shared_ptr<RideOffer>) { show_panel_(PANEL_OFFER); });
    game->offer_expired.connect(life, [this](std::shared_ptr<RideOffer>) { show_panel_(PANEL_IDLE); });
    game->ride_accepted.connect(life, [this](std::shared_ptr<Ride> ride) {
        // Kept because ride_completed brings only the result, and the result panel wants the offer
        // as well.
        if (ride) ride_offer_ = ride->offer;
        show_panel_(PANEL_RIDE);
    });
    // These signals change what the ride panel says, not which panel is up, so its widgets are
    // kept and only refreshed.
    auto refresh = [this] {
        if (panel_name != PANEL_RIDE) return;
        refresh_ride_();
        request_redraw();
    };
    game->passenger_boarded.connect(life, [refresh](std::shared_ptr<Ride>, std::string) { refresh(); });
    game->cash_collection_started.connect(life, [refresh](std::shared_ptr<Ride>) { refresh(); });
    game->cash_collected.connect(life, [refresh](std::shared_ptr<Ride>, bool) { refresh(); });
    game->ride_completed.connect(life, [this](std::shared_ptr<RideResult> result) {
        held_result_ = result;
        // The ride's offer is this result's only when it is the same ride (the app may have
        // been closed when a later ride was accepted).
        held_offer_ = result && ride_offer_ && ride_offer_->id == result->ride_id ? ride_offer_ : nullptr;
        show_panel_(PANEL_RESULT);
    });
    game->ride_cancelled.connect(life, [this](std::shared_ptr<Ride>, std::string) { show_panel_(PANEL_IDLE); });
    game->shift_started.connect(life, [this](int64_t) {
        held_result_.reset();
        held_offer_.reset();
        ride_offer_.reset();
        show_panel_(PANEL_IDLE);
    });
}

// --- panels ---

std::shared_ptr<const RideResult> CoursesApp::result_to_show_(std::shared_ptr<const RideOffer>* offer) const {
    *offer = nullptr;
    // The offer was nulled first, so each return without a held match leaves the caller with no
    // offer. A null result makes show_panel_ build the idle page.
    const GameState* game = GameState::instance();
    const std::shared_ptr<const ShiftModel> shift = game ? game->shift() : nullptr;
    if (!shift || shift->results.empty()) return nullptr;
    // The held result is shown only in its own session: the phone closes at every session
    // start, so the app may not have heard the new one begin.
    for (const std::shared_ptr<RideResult>& r : shift->results)
        if (held_result_ && r == held_result_) {
            *offer = held_offer_;
            // Matched by pointer, not by ride id, so a result from another session would not pass
            // even with an equal id.
            return held_result_;
        }
    // The newest result of the shift stands in; its offer stays null because none is known to
    // belong to it.
    return shift->results.back();
}

// Call only while built_ holds: root_ and content_ are used unchecked.
void CoursesApp::clear_content_() {
    // A button of the old panel may be running its handler: its control is taken out now
    // and freed at the end of the frame.
    kv::SceneTree* tree = root_->tree();
    while (content_->child_count() > 0) {
        // Shared ownership lets the lambda be copied. Its empty body is enough: the control lives
        // until the deferred call is dropped.
        std::shared_ptr<kv::Node> removed(content_->remove_child(content_->child(content_->child_count() - 1)));
        if (tree)
            tree->call_deferred([removed] {});
        else
            removed_.push_back(std::move(removed));
    }
    // These point into the controls just removed. tick_ also reads ride_.title and countdown_ to
    // tell which panel is up, so clearing them stops its updates.
    ride_ = RideWidgets{};
    countdown_ = nullptr;
    shown_offer_.reset();
}

void CoursesApp::show_panel_(const std::string& name) {
    // Holds the panel asked for, not the one built: asking for the offer with none pending builds
    // the idle page but keeps "offer". The argument may be panel_name itself, as from
    // build_screen, and self-assignment leaves it intact.
    panel_name = name;
    if (!built_()) {
        request_redraw();
        return;
    }
    clear_content_();
    since_refresh_s_ = 0.0;
    const GameState* game = GameState::instance();
    std::shared_ptr<const RideOffer> result_offer;
    // Holding the shared pointer keeps the ride alive while its panel is built.
    const std::shared_ptr<const Ride> ride = game ? game->ride() : nullptr;
    if (name == PANEL_OFFER && game && game->offer()) {
        build_offer_(game->offer());
    } else if (name == PANEL_RIDE && ride_under_way(ride.get())) {
        build_ride_(*ride);
    } else if (name == PANEL_RESULT) {
        if (std::shared_ptr<const RideResult> result = result_to_show_(&result_offer))
            build_result_(*result, result_offer.get());
        else
            build_idle_();
    } else {
        build_idle_();
    }
    request_redraw();
}

// --- timer ---

void CoursesApp::tick_(const kv::Node* root) {
    if (!built_() || root != root_) return;
    // countdown_ is set only while the offer panel is up, so this branch and the ride branch below
    // exclude each other.
    if (countdown_) {
        update_offer_bar_();
        request_redraw();
        return;
    }
    if (!ride_.title) return;
    since_refresh_s_ += TICK_S;
    const GameState* game = GameState::instance();
    const bool busy = game && (game->is_waiting() || game->is_collecting());
    // While waiting or collecting, the bars move on each tick; otherwise the ride panel refreshes
    // every REFRESH_S. The slack absorbs float error: ten ticks of 0.1 sum to just under 1.0 and
    // would miss a 1.0 limit by one tick.
    if (busy || since_refresh_s_ >= REFRESH_S - 0.001) {
        since_refresh_s_ = 0.0;
        refresh_ride_();
        request_redraw();
    }
}

void CoursesApp::update_offer_bar_() {
    if (!countdown_ || !shown_offer_) return;
    const double left = std::max(shown_offer_->ttl, 0.0);
    // The bar is relative to the time left when the panel was built: built at 12 s, it stands at
    // 0.25 with 3 s left. Reopening the app during an offer therefore starts with a full bar.
    countdown_->set_value(std::clamp(left / bar_length_s_, 0.0, 1.0));
    const char* style = left <= UiTunables::NOTIFICATION_URGENT_BELOW_S ? BrandTheme::BAR_URGENT : BrandTheme::BAR_THIN;
    if (countdown_->theme_type_variation() != style) countdown_->set_theme_type_variation(style);
}

// --- buttons ---

void CoursesApp::press_accept_() {
    GameState* game = GameState::instance();
    if (!game) return;
    const bool pending = game->offer() != nullptr;
    game->accept_offer();
    // Success is read from the pending offer having gone, so a press with no offer or a refused
    // one stays silent. Accepting can replace this panel while the button's handler is still
    // running, which is why clear_content_ delays the freeing.
    if (pending && game->offer() == nullptr) UiSound::fire("accept");
}

void CoursesApp::press_decline_() {
    GameState* game = GameState::instance();
    if (game && game->decline_offer()) UiSound::fire("decline");
}

void CoursesApp::press_cash_() {
    GameState* game = GameState::instance();
    if (game && game->confirm_cash()) UiSound::fire("accept");
}

// No panel switch here: the ride_cancelled handler does that, so a cancel made elsewhere ends on
// the same page.
void CoursesApp::press_cancel_() {
    GameState* game = GameState::instance();
    if (game && game->cancel_ride()) UiSound::fire("decline");
}

// --- demand hint and district names ---

std::string CoursesApp::zone_hint() const {
    const GameState* game = GameState::instance();
    if (!game) return "";
    const std::shared_ptr<const DemandZones> zones = game->demand_zones();
    if (!zones || !game->place_catalog()) return "";
    // The session's schedule belongs to the main thread; asking for a period may extend it.
    auto* schedule = const_cast<DemandZones*>(zones.get());
    const glm::vec3 car = game->car_pos();
    double best_gap = std::numeric_limits<double>::infinity();
    std::optional<DemandZoneRecord> best;
    for (const DemandZoneRecord& z : schedule->active(game->session_elapsed_s())) {
        // Distance to the zone's edge on the ground plane, negative inside: 300 m from the centre
        // of a 400 m zone gives -100. A large zone can so win over a small one whose centre is
        // nearer.
        const double gap = std::hypot(double(car.x) - z.x, double(car.z) - z.z) - z.radius_m;
        if (gap < best_gap) {
            best_gap = gap;
            // Copied, so it does not depend on the list the loop runs over.
            best = z;
        }
    }
    if (!best || best_gap > ZONE_NEAR_M) return "";
    // The name comes from the zone's centre, not from the car's position; without a name there is
    // no hint.
    const std::string name = district_name_at(glm::vec3(float(best->x), 0.f, float(best->z)));
    if (name.empty()) return "";
    return Strings::t("app.courses.zone_hint", {{"district", name}});
}

std::string CoursesApp::district_name_at(const glm::vec3& pos) {
    const GameState* game = GameState::instance();
    const std::shared_ptr<const PlaceCatalog> catalog = game ? game->place_catalog() : nullptr;
    if (!catalog) return "";
    double best = std::numeric_limits<double>::infinity();
    std::string district;
    for (const PlacePtr& p : catalog->all()) {
        const double dx = p->x - double(pos.x), dz = p->z - double(pos.z);
        // Squared distances order the places just as well without a root. On a tie the place
        // listed first stays.
        const double d2 = dx * dx + dz * dz;
        if (d2 < best) {
            best = d2;
            district = p->district;
        }
    }
    // A nearest place without a district gives no name; the next nearest is not tried.
    if (district.empty()) return "";
    return DistrictData::label_text(game->district().get(), district);
}

double CoursesApp::remaining_m() const {
    const RouteGuide* guide = route_guide_override();
    if (!guide) {
        const GameState* game = GameState::instance();
        kv::SceneTree* tree = game ? game->tree() : nullptr;
        // The cast gives null when the group's first node is not a RouteGuide. With no guide at
        // all the distance reads 0.
        guide = tree ? dynamic_cast<const RouteGuide*>(tree->first_node_in_group(RouteGuide::GROUP)) : nullptr;
    }
    return guide ? guide->remaining_m() : 0.0;
}

} // namespace korvane
