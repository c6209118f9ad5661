// Hud: the session signals, the per-frame work, the routing of unhandled input, toasts.

#include <SDL2/SDL_gamecontroller.h>

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/input/input_event.h"
#include "engine/input/input_map.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/tween.h"
#include "src/audio/audio_manager.h"
#include "src/audio/ui_sound.h"
#include "src/core/game_state.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/strings.h"
#include "src/core/tunables.h"
#include "src/district/district_graph.h"
#include "src/ui/cards/choice_card.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hint_line.h"
#include "src/ui/hud/hud.h"
#include "src/ui/kit/chip_glyph.h"

#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/notification_stack.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hub/input_router.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/speed_block.h"
#include "src/ui/hud/status_line.h"
#include "src/ui/hud/tag_stack.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/touch/touch_controls.h"

namespace korvane {

// --- session signals ---

void Hud::connect_session_() {
    // The handlers are tied to the Hud's lifetime because they capture this. They ask for
    // GameState::instance() again instead of keeping the pointer found here. With no GameState at
    // this point nothing is connected.
    GameState* game = GameState::instance();
    if (!game) return;
    const kv::Lifetime& life = lifetime();
    game->shift_started.connect(life, [this](int64_t) { reset_for_session_(); });
    // The countdown is written in SHIFT mode only. If the service view is still applied from an
    // earlier mode, the view is switched before the time is written.
    game->time_changed.connect(life, [this](double left) {
        const GameState* g = GameState::instance();
        if (!g || g->mode() != GameState::Mode::SHIFT) return;
        if (service_view_) apply_timer_view_();
        if (status_line) status_line->show_time_left(left);
    });
    // The mirror of the handler above: elapsed time counts in SERVICE mode only, and the service
    // view is applied first if it is not yet on.
    game->elapsed_changed.connect(life, [this](double elapsed) {
        const GameState* g = GameState::instance();
        if (!g || g->mode() != GameState::Mode::SERVICE) return;
        if (!service_view_) apply_timer_view_();
        if (status_line) status_line->show_elapsed(elapsed);
    });
    game->earnings_changed.connect(life, [this](int64_t total) {
        if (status_line) status_line->show_earnings(total);
    });
    game->ride_accepted.connect(life, [this](std::shared_ptr<Ride> ride) {
        if (guidance) guidance->begin_pickup(ride);
    });
    game->passenger_boarded.connect(life, [this](std::shared_ptr<Ride> ride, std::string line_key) {
        set_holding_(false);
        if (guidance) guidance->begin_destination(ride, line_key);
    });
    // Guidance is cleared even when the result is null; the rating needs a result. The result card
    // has its own handler for the same signal further down.
    game->ride_completed.connect(life, [this](std::shared_ptr<RideResult> result) {
        if (guidance) guidance->clear();
        if (status_line && result) status_line->add_rating(result->rating_exact);
    });
    game->ride_cancelled.connect(life, [this](std::shared_ptr<Ride>, std::string) {
        if (guidance) guidance->clear();
    });
    // A service has no countdown to overrun, so the overtime tag is kept out of SERVICE mode.
    game->shift_overtime_started.connect(life, [this] {
        const GameState* g = GameState::instance();
        if (tag_stack && g && g->mode() != GameState::Mode::SERVICE) tag_stack->show_overtime(true);
    });
    game->service_end_requested.connect(life, [this](bool last_ride) {
        if (tag_stack && last_ride) tag_stack->show_last_ride(true);
    });
    game->hard_braked.connect(life, [this] {
        if (speed_block) speed_block->pulse_hard_brake();
    });
    // The signal alone is not enough: the game must still report that it is waiting, or _process
    // would drop the hold again on its next run.
    game->ride_waiting.connect(life, [this](double, bool) {
        if (GameState* g = GameState::instance(); g && g->is_waiting()) set_holding_(true);
    });
    game->cash_collection_started.connect(life, [this](std::shared_ptr<Ride>) { set_holding_(true); });
    game->cash_collected.connect(life, [this](std::shared_ptr<Ride>, bool) { set_holding_(false); });
    game->shift_ended.connect(life, [this](std::shared_ptr<ShiftSummary>) { on_shift_ended_(); });
    game->collision.connect(life, [this](double, bool heavy) { on_collision_(heavy); });
    // A new offer takes down the last ride's result. route_input reports a showing result to the
    // router, so hiding it also changes how the next key is resolved.
    game->offer_made.connect(life, [this](std::shared_ptr<RideOffer>) {
        if (result_card && result_card->is_showing()) result_card->hide_result();
    });
    game->ride_completed.connect(life, [this](std::shared_ptr<RideResult> result) {
        if (result_card && result) result_card->show_result(result);
    });
    game->free_marker_reached.connect(life, [this](FreeMarker) { play_marker_chime_(); });
}

// Brings every widget back to the start of a session, also undoing what on_shift_ended_ hid or
// disabled. Each widget is optional, so a HUD built with only some of them resets as well.
void Hud::reset_for_session_() {
    if (root_) root_->show();
    if (TouchControls* t = touch_controls()) t->set_context(TouchLayout::DRIVING);
    const GameState* game = GameState::instance();
    const double length = game ? game->shift_duration_s : Tunables::SHIFT_DURATION_S;
    if (status_line) status_line->reset(length);
    // Must come before the lines below: it sets service_view_ and free_view_ from the new mode,
    // and both the free tag and the choice of clock read them. Earlier, they would still describe
    // the previous session.
    apply_timer_view_();
    if (tag_stack) tag_stack->show_free(free_view_);
    refresh_map_hint();
    if (status_line) {
        // A service starts from the elapsed time and a shift from its full length; a free drive
        // gets neither.
        if (service_view_)
            status_line->show_elapsed(game ? game->session_elapsed_s() : 0.0);
        else if (!free_view_)
            status_line->show_time_left(length);
        status_line->clear_ratings();
        status_line->show_earnings(0);
    }
    if (tag_stack) {
        tag_stack->show_overtime(false);
        tag_stack->show_last_ride(false);
    }
    if (speed_block) speed_block->reset_speed();
    set_speed_kmh(0.0);
    street_.clear();
    if (speed_block) speed_block->set_street("");
    // Starting at STREET_PERIOD_S instead of zero counts that much of the wait as already run, so
    // the label emptied above is looked up again early in the new session.
    street_clock_ = STREET_PERIOD_S;
    set_holding_(false);
    if (ride_card) ride_card->hide_offer();
    if (choice_card) choice_card->hide_card();
    if (result_card) result_card->hide_result();
    if (guidance) guidance->clear();
    if (PauseOverlayLink* overlay = pause_overlay()) overlay->set_enabled(true);
}

// The mode as last applied decides the timer's view: the countdown, the service clock or none.
void Hud::apply_timer_view_() {
    // Without a GameState both flags end up false, the same state as a shift, so the status line
    // is set to neither the service nor the free view.
    const GameState* game = GameState::instance();
    service_view_ = game && game->mode() == GameState::Mode::SERVICE;
    free_view_ = game && game->mode() == GameState::Mode::FREE;
    if (status_line) status_line->set_mode(service_view_, free_view_);
}

// The counterpart of reset_for_session_: the whole HUD root is hidden and the pause overlay
// disabled until the next session starts. The cards are closed one by one as well, so that none is
// still up when the root is shown again.
void Hud::on_shift_ended_() {
    if (root_) root_->hide();
    set_holding_(false);
    if (ride_card) ride_card->hide_offer();
    if (choice_card) choice_card->hide_card();
    if (result_card) result_card->hide_result();
    if (guidance) guidance->clear();
    if (PauseOverlayLink* overlay = pause_overlay()) overlay->set_enabled(false);
    if (tag_stack) tag_stack->show_last_ride(false);
}

void Hud::on_collision_(bool heavy) {
    // A flash still running is killed before a new one starts; otherwise two tweens would drive
    // the same pair of edges at once.
    if (edge_flash_) {
        edge_flash_->kill();
        edge_flash_.reset();
    }
    Ui* ui = ui_();
    // Without a Ui, which supplies the tokens, or without both edges, the method ends here, and
    // the speed block's pulse is left out too.
    if (!ui || !edge_left_ || !edge_right_) return;
    const float peak = float(heavy ? UiTunables::EDGE_FLASH_HEAVY_ALPHA : UiTunables::EDGE_FLASH_LIGHT_ALPHA);
    edge_flash_ = UiMotion::flash({edge_left_, edge_right_}, peak, UiTunables::EDGE_FLASH_FADE_S, ui->tokens());
    if (speed_block) speed_block->pulse_hard_brake();
}

// The flag is kept here as well as in the guidance because _process reads it to notice a hold that
// has ended without a signal handler clearing it.
void Hud::set_holding_(bool holding) {
    holding_ = holding;
    if (guidance) guidance->set_holding(holding);
}

void Hud::set_audio_manager(AudioManager* manager) {
    audio_ = manager;
    // The weak token tells whether the raw pointer may still be used. A null manager leaves an
    // empty token, which counts as expired, so play_marker_chime_ then searches for a manager
    // itself.
    audio_alive_ = manager ? manager->lifetime().token() : std::weak_ptr<void>();
}

void Hud::play_marker_chime_() {
    AudioManager* manager = audio_alive_.expired() ? nullptr : audio_;
    // The fallback looks for a node named AudioManager under the Hud's parent. The find is not
    // stored, so the search is repeated for each chime while no live manager is set.
    if (!manager && parent()) manager = dynamic_cast<AudioManager*>(parent()->find_child("AudioManager"));
    if (manager) manager->play_sfx("chime_success");
}

void Hud::set_target(const glm::vec3& position) {
    if (guidance) guidance->set_target(position);
}

void Hud::set_recover_hint_visible(bool shown) {
    // Remembered because the touch controls may be made later; make_touch_controls_ then hands
    // them this value.
    stuck_ = shown;
    if (tag_stack) tag_stack->show_recover(shown);
    if (TouchControls* t = touch_controls()) t->set_stuck(shown);
}

// With a value the hint is drawn for that device, gamepad or not; without one the hint line's own
// refresh without arguments decides.
void Hud::refresh_map_hint(std::optional<bool> gamepad) {
    if (!map_hint) return;
    if (gamepad)
        map_hint->refresh(*gamepad);
    else
        map_hint->refresh();
}

std::string Hud::map_hint_text(bool gamepad) { return HintLine::map_hint_text(gamepad); }

// --- queries for the harness ---

std::string Hud::timer_text() const { return status_line ? status_line->timer_text() : std::string(); }
// These queries can be asked at any time: a missing widget gives an empty text, a zero colour or
// rectangle, or false.
glm::vec4 Hud::timer_color() const { return status_line ? status_line->timer_color() : glm::vec4(0.f); }
bool Hud::is_countdown_visible() const { return status_line && status_line->is_countdown_visible(); }
bool Hud::is_timer_visible() const { return status_line && status_line->is_timer_visible(); }
kv::Rect2 Hud::timer_rect() const { return status_line ? status_line->timer_rect() : kv::Rect2(); }
bool Hud::is_earnings_visible() const { return status_line && status_line->is_earnings_visible(); }
bool Hud::is_free_tag_visible() const { return tag_stack && tag_stack->is_free_visible(); }
bool Hud::is_last_ride_banner_visible() const { return tag_stack && tag_stack->is_last_ride_visible(); }
bool Hud::is_map_hint_visible() const { return map_hint && map_hint->is_visible_in_tree(); }
std::string Hud::map_hint_text_shown() const { return map_hint ? map_hint->text_shown() : std::string(); }
std::string Hud::phone_hint_text_shown() const { return map_hint ? map_hint->phone_text_shown() : std::string(); }
bool Hud::is_phone_hint_visible() const {
    // Both tests are needed: the phone part can be switched on while the hint line, or a parent of
    // it, is hidden.
    return map_hint && map_hint->is_phone_part_visible() && map_hint->is_visible_in_tree();
}
kv::Control* Hud::map_hint_glyph() const { return map_hint ? map_hint->glyph() : nullptr; }

// --- per frame ---

double Hud::street_period_s() const {
    const Ui* ui = ui_();
    const int hz = ui ? ui->quality.street_hz : QualitySettings::STREET_HZ_DEFAULT;
    // At least one update a second, which also avoids a division by zero: 4 Hz gives 0.25 s, while
    // 0 or a negative rate gives 1 s.
    return 1.0 / double(std::max(hz, 1));
}

void Hud::refresh_street_label() {
    // The clock restarts even when no name is found, so a missing graph or car costs one lookup
    // per period and not one per frame.
    street_clock_ = 0.0;
    ++street_updates_;
    std::string name;
    const GameState* game = GameState::instance();
    const auto* graph = game ? dynamic_cast<const DistrictGraph*>(game->road_graph().get()) : nullptr;
    // The car is not owned here, so its token is checked before the pointer is used. It must also
    // be in the tree before its global position is read. If either fails, the name stays empty and
    // the label is cleared.
    kv::Node3D* car = car_alive_.expired() ? nullptr : car_;
    if (graph && car && car->is_inside_tree()) name = graph->edge_name_at(car->global_position());
    street_ = name;
    if (!speed_block) return;
    // Measured before the new name is set, for the comparison below. The slots are laid out again
    // only if the one-line size changed, since touch_fitted_rects_ works from that size; a new
    // name of equal size costs no layout.
    const glm::vec2 before = speed_block->street_size_in_lines(1);
    speed_block->set_street(name);
    // Around the touch buttons the speed's slot is cut to the street's name.
    TouchControls* touch = touch_controls();
    if (touch && touch->is_arranging() && speed_block->street_size_in_lines(1) != before) layout_slots();
}

void Hud::_process(double delta) {
    cover_touch_controls_();
    street_clock_ += delta;
    // The small margin absorbs rounding in the summed deltas. At 4 Hz and 60 frames a second,
    // fifteen frames make 0.25 s; a sum a hair below that would otherwise wait for a sixteenth
    // frame.
    if (street_clock_ + 1e-9 >= street_period_s()) refresh_street_label();
    // Ends a hold whose ride stopped some other way. The ride_cancelled handler, for one, does not
    // clear it, so it goes here once the game is neither waiting nor collecting.
    if (holding_) {
        const GameState* game = GameState::instance();
        if (!game || (!game->is_waiting() && !game->is_collecting())) set_holding_(false);
    }
}

// --- input ---

// A mouse or pad press takes the keyboard's focus away from the phone.
void Hud::_input(const kv::InputEvent& e) {
    const bool press =
        e.pressed && (e.type == kv::InputEvent::Type::MOUSE_BUTTON || e.type == kv::InputEvent::Type::PAD_BUTTON);
    // The event is not consumed, so the same press still reaches whatever it was meant for.
    if (press && active_) drop_phone_focus_();
}

void Hud::_unhandled_input(const kv::InputEvent& event) {
    if (route_input(event)) event.consumed = true;
}

// Turns an event into the short word the router understands, or an empty string if the HUD has no
// use for it. The order is the priority: mapped actions, then the pad's directions, Backspace, and
// last the driving keys.
std::string Hud::input_kind_(const kv::InputEvent& e) const {
    const kv::InputMap& map = kv::InputMap::instance();
    static constexpr std::pair<const char*, const char*> ACTIONS[] = {
        {"accept_ride", "accept"}, {"secondary", "decline"},     {"open_map", "open_map"},
        {"pause", "pause"},        {"open_phone", "open_phone"}, {"phone_recents", "phone_recents"},
    };
    // The first match in the table wins, so a D-pad button mapped to one of these actions gives
    // that action's kind and not a direction. Actions missing from the map are skipped.
    for (const auto& [action, kind] : ACTIONS)
        if (map.has_action(action) && map.event_is_action_pressed(e, action, false)) return kind;
    if (e.type == kv::InputEvent::Type::PAD_BUTTON && e.pressed) {
        switch (e.code) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "nav_up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "nav_down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "nav_left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "nav_right";
        default:
            break;
        }
    }
    // Key repeat is ignored, so holding Backspace goes back one step only.
    if (e.type == kv::InputEvent::Type::KEY && e.pressed && !e.echo && e.code == UiKit::KEY_BACKSPACE) return "back";
    // The driving actions double as directions for keyboard events only; a pad control bound to
    // one of them does not navigate.
    if (e.type == kv::InputEvent::Type::KEY) {
        static constexpr std::pair<const char*, const char*> DRIVE[] = {
            {"accelerate", "nav_up"}, {"brake", "nav_down"}, {"steer_left", "nav_left"}, {"steer_right", "nav_right"}};
        for (const auto& [action, kind] : DRIVE)
            if (map.has_action(action) && map.event_is_action_pressed(e, action, true)) return kind;
    }
    return {};
}

// Returns true when the HUD used the event, which _unhandled_input turns into consumed. The router
// only names a target; acting on it happens here and in the helpers.
bool Hud::route_input(const kv::InputEvent& event) {
    if (!active_) return false;
    const std::string kind = input_kind_(event);
    if (kind.empty()) return false;
    Ui* ui = ui_();
    InputRouter::State state;
    if (ui) {
        // Without a Ui the pause flag is the only game state the router gets; the rest keeps its
        // defaults.
        state = InputRouter::state_from_game(*ui);
    } else if (const GameState* g = GameState::instance()) {
        state.paused = g->paused();
    }
    if (result_card) {
        state.result_showing = result_card->is_showing();
        state.result_grace_over = result_card->is_key_grace_over();
    }
    const std::string_view target = InputRouter::resolve(state, kind);
    // If no card takes the answer this returns false, so the event stays unconsumed and no refusal
    // sound is played.
    if (target == "urgent") return answer_urgent_(kind);
    if (target == "guard_swallow") return true;
    if (target == "result") {
        if (result_card) result_card->dismiss();
        return true;
    }
    // Without a phone this falls through: route_phone_ does not know the target either, and the
    // method ends with false.
    if (target == "phone_back" && ui && ui->phone) {
        ui->phone->back();
        return true;
    }
    if (route_phone_(target, kind, event)) return true;
    if (target == "game" || target == "none") {
        const GameState* game = GameState::instance();
        // An accept with nothing to accept is answered with a sound, except while cash is being
        // collected. The event is still left unconsumed for the game.
        if (kind == "accept" && !(game && game->is_collecting())) UiSound::fire("refuse");
    }
    return false;
}

// The newest urgent card that the key answers (accept: "accept_ride", decline: "secondary").
bool Hud::answer_urgent_(std::string_view kind) {
    const char* wanted = kind == "accept"    ? NotificationCenter::ACCEPT_ACTION
                         : kind == "decline" ? NotificationCenter::DECLINE_ACTION
                                             : nullptr;
    NotificationCenter* centre = NotificationCenter::of_hub();
    // Kinds other than accept and decline have no action to look for. The null test must stay
    // ahead of the loop, which compares a string with this pointer.
    if (!wanted || !centre) return false;
    // The first match wins, so the order of visible() decides which card counts as newest. Queued
    // cards are not looked at, and an urgent card without the wanted action is passed over.
    for (const NotificationRef& n : centre->visible()) {
        if (!n || !n->urgent()) continue;
        for (const PhoneNotification::Action& a : n->actions)
            if (a.input_action == wanted) return centre->answer(n->id, a.id);
    }
    return false;
}

// --- toasts ---

void Hud::show_toast(const std::string& text, double seconds, bool good) {
    const int64_t now = int64_t(kv::ticks_msec());
    // A repeat is dropped without renewing the time, so a text sent every frame shows once per
    // TOAST_REPEAT_MS instead of never again. Only the last text is remembered: A, B, A in quick
    // succession posts all three.
    if (text == last_toast_ && now - last_toast_ms_ < TOAST_REPEAT_MS) return;
    last_toast_ = text;
    last_toast_ms_ = now;
    NotificationCenter* centre = NotificationCenter::of_hub();
    if (!centre) {
        // This path passes the text alone; the icon and the duration are lost.
        if (Ui* ui = ui_(); ui && ui->notifications) ui->notifications->post_notice(text);
        return;
    }
    NotificationRef n = PhoneNotification::make(TOAST_KIND, TOAST_APP, PhoneNotification::Priority::NORMAL, text);
    n->icon = good ? "kind_cash" : "kind_warning";
    // Only a time above NORMAL_NOTICE_S is passed on. Anything shorter goes out as 0.0, so a
    // caller can lengthen a notice but not shorten it.
    n->notice_s = seconds > NORMAL_NOTICE_S ? seconds : 0.0;
    centre->post(n);
}

std::vector<std::string> Hud::toast_texts() const {
    const NotificationCenter* centre = NotificationCenter::of_hub();
    if (!centre) return {};
    // A copy, so appending and sorting leave the centre's own list alone. Waiting toasts are
    // included, and sorting by id merges the two lists into one order.
    std::vector<NotificationRef> all = centre->visible();
    for (const NotificationRef& n : centre->queued())
        all.push_back(n);
    std::sort(all.begin(), all.end(), [](const NotificationRef& a, const NotificationRef& b) { return a->id < b->id; });
    std::vector<std::string> titles;
    for (const NotificationRef& n : all)
        if (n && !n->urgent() && n->kind == TOAST_KIND) titles.push_back(n->title);
    return titles;
}

// With no stack there is nothing to wait for, so the answer is true.
bool Hud::notifications_settled() const { return !notification_stack || notification_stack->is_settled(); }

std::string Hud::cancel_toast_text(std::string_view reason, int64_t fee) {
    // An empty text means there is nothing to announce.
    if (reason == Ride::CANCEL_DECLINED) return {};
    if (reason == Ride::CANCEL_SHIFT_ENDED) return Strings::t("hud.cancelled.shift_ended");
    if (reason == Ride::CANCEL_NO_SHOW) {
        if (fee <= 0) return Strings::t("ride.cancelled");
        std::string text = Strings::t("ride.cancelled_paid");
        const std::string amount = Strings::t("hud.earnings", {{"amount", UiKit::format_int(fee)}});
        // Only the first placeholder is filled: "Paid %s" with the amount "$5" becomes "Paid $5".
        // A translation without one is returned as it is, without the amount.
        if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, amount);
        return text;
    }
    // Any reason not handled above is reported as expired.
    return Strings::t("hud.cancelled.expired");
}

std::string Hud::cash_toast_text() { return Strings::t("ride.cash_done"); }

} // namespace korvane
