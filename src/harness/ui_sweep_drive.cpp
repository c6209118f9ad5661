// The sweep's operations of the driving screens, the city map and the touch HUD.
#include <cmath>

#include "engine/core/format.h"
#include "engine/input/input_map.h"
#include "engine/platform/input_injector.h"
#include "engine/ui/button.h"
#include "src/core/game_state.h"
#include "src/harness/ui_sweep.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/hud/hud.h"
#include "src/ui/map/city_map.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/ui/phone/phone_model.h"
#include "src/vehicle/car_controller.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

using Op = UiSweep::Op;
using Ops = UiSweep::Ops;

// The instance can be null, so most steps below test it before use and turn a missing game into a
// failure text.
GameState* game() { return GameState::instance(); }

// The HUD hands the overlay out as a plain node, so the cast is checked. Null means there is no
// HUD, no overlay, or a node of another type, and callers have to handle all three alike.
PauseOverlay* pause_overlay(UiSweep& s) {
    Hud* h = s.hud();
    return h != nullptr ? dynamic_cast<PauseOverlay*>(h->pause_overlay_node()) : nullptr;
}

// A marker counts as placed when all three coordinates are finite. Without a game the position
// becomes NaN in x, y and z, so the answer is false and no separate null path is needed.
bool marker_placed() {
    const glm::vec3 p = game() != nullptr ? game()->target_position() : glm::vec3(NAN);
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// "toggle, then the phone": an element hidden and shown again, then the phone by input.
Op toggle_then_phone(const char* element) {
    // This is a coroutine lambda, and it reads element through its closure. The stored Op must
    // therefore outlive the task it returns, and the pointer must stay valid as well; the callers
    // pass string literals.
    return [element](UiSweep& s, InputDriver& d, std::string* r) -> kv::Task {
        co_await s.toggle_element(element, r);
        // An empty *r means success so far. If the element failed to hide or come back, the phone
        // is left alone and the first failure text survives.
        if (r->empty()) co_await s.open_phone(d, r);
    };
}

// Adapter to the shape of an Op: the depth of 1 is fixed here because the operations paired with
// it end at the phone's Home, with no app open.
kv::Task close_phone_1(UiSweep& s, InputDriver& d, std::string* r) { co_await s.close_phone(d, 1, r); }

std::string home_expected(UiSweep&) { return UiSweep::expect_home(); }

// The expectation, then "at most n inputs".
UiSweep::Expect limited(UiSweep::Expect expect, int n) {
    // An empty expect is allowed and leaves the input budget as the sole check, which is how
    // hud_free uses it.
    return [expect, n](UiSweep& s) {
        std::string r = expect ? expect(s) : "";
        // The budget is looked at after the expectation has passed, so a wrong screen is reported
        // before a wasteful route to the right one. With n = 1, an operation that reached its goal
        // in two counted inputs still fails.
        if (r.empty() && s.steps.driver != nullptr) r = UiSweep::at_most(*s.steps.driver, n);
        return r;
    };
}

// The way back for operations that leave no screen open behind them.
kv::Task nothing(UiSweep&, InputDriver&, std::string* r) {
    *r = "";
    co_return;
}

// Backs out of the pause until the driving view; a pointer presses the overlay's resume.
kv::Task resume_from_pause(UiSweep& s, InputDriver&, std::string* r, int depth) {
    // The end condition is the driving view itself, not the overlay being hidden, so a screen
    // still open over the road keeps the loop going within depth.
    co_await s.steps.back_until(
        depth, [] { return SweepSteps::is_driving(); }, r,
        [&s]() -> kv::Control* {
            // Looked up at each call, since frames pass between two steps back and the overlay may
            // be gone by then.
            PauseOverlay* o = pause_overlay(s);
            return o != nullptr ? o->resume_button() : nullptr;
        });
}

// Puts the cursor on the car and confirms it there with the driver's own input. The car's position
// serves as a spot known to be in the world. *sent says only that an input went out; callers check
// with marker_placed() whether it had an effect.
kv::Task place_marker_on_map(UiSweep& s, InputDriver& d, bool* sent) {
    *sent = false;
    CityMap* map = s.city_map();
    auto* world = s.entry() != nullptr ? dynamic_cast<WorldRoot*>(s.entry()->world()) : nullptr;
    if (map == nullptr || world == nullptr || world->car == nullptr) co_return;
    map->set_cursor_world(world->car->global_position());
    // The cursor's pixel position is read after this frame, once the map has had a chance to act
    // on the new world position.
    co_await s.frames(1);
    // A pointer needs a screen point: the cursor's pixels count from the map frame's corner. With
    // the frame at (100, 50) and the cursor at (300, 200), the click lands on (400, 250). Keys and
    // pad confirm at the cursor with the accept input instead.
    if (d.method == InputDriver::Method::MOUSE || d.method == InputDriver::Method::TOUCH)
        *sent = d.click_at(map->frame_rect().position + map->cursor_px());
    else
        *sent = d.accept_offer();
    co_await s.frames(UiSweep::SETTLE_FRAMES);
}

// --- the screens ---

kv::Task op_hud_free(UiSweep& s, InputDriver& d, std::string* r) {
    // Raises the arrival signal directly with a default marker, so the HUD gets the event without
    // a drive to a destination.
    if (GameState* g = game()) g->free_marker_reached.emit(FreeMarker{});
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    co_await s.open_map(d, r);
}

kv::Task op_hud_shift_urgent(UiSweep& s, InputDriver& d, std::string* r) {
    co_await s.show_buttons_for_mouse(d);
    // False here means the driver has no such input. Whether the game really paused is left to
    // ex_hud_shift_urgent, which runs on the state after the settle frames.
    if (!d.pause()) {
        *r = kv::str_format("%s has no input that pauses", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_hud_shift_urgent(UiSweep& s) {
    // Game state and overlay are tested apart, so the text tells a pause that never happened from
    // one that happened without its overlay.
    if (game() == nullptr || !game()->paused()) return "the game is not paused";
    PauseOverlay* o = pause_overlay(s);
    if (o == nullptr || !o->is_visible_in_tree()) return "the pause overlay is not showing";
    return "";
}

kv::Task op_hud_offer(UiSweep&, InputDriver& d, std::string* r) {
    // Done before the accept is sent, as in op_hud_minimal before the decline.
    SweepSteps::clear_notification_guard();
    if (game() == nullptr || !game()->offer()) {
        *r = "there is no offer to accept";
        co_return;
    }
    if (!d.accept_offer()) {
        *r = kv::str_format("%s has no input that accepts", d.name());
        co_return;
    }
    co_return;
}

std::string ex_hud_offer(UiSweep&) {
    // Accepting must move the ride on to TO_PICKUP; an offer that merely disappeared does not
    // pass.
    if (game()->state_name() != "TO_PICKUP")
        return kv::str_format("the offer was not accepted (state %s)", game()->state_name().c_str());
    // The offer is answered from the driving view, so the phone has to stay closed. A missing
    // phone model passes.
    if (PhoneModel* p = UiSweep::phone(); p != nullptr && p->state() != PhoneState::CLOSED)
        return "the accept opened the phone";
    return "";
}

kv::Task op_hud_waiting(UiSweep&, InputDriver& d, std::string* r) {
    // The cancel has to be available beforehand. Otherwise a missing ride would satisfy
    // ex_hud_waiting without the input having done anything.
    if (game() == nullptr || !game()->can_cancel_ride()) {
        *r = "the waiting card offers no cancel yet";
        co_return;
    }
    if (!d.cancel_ride()) *r = kv::str_format("%s has no input that cancels the ride", d.name());
    co_return;
}

std::string ex_hud_waiting(UiSweep&) {
    if (game()->ride()) return kv::str_format("the ride is still on (state %s)", game()->state_name().c_str());
    return "";
}

kv::Task op_hud_cash(UiSweep&, InputDriver& d, std::string* r) {
    // Same guard as for the cancel: ex_hud_cash passes when nothing is being collected, so the
    // prompt must be up before the input.
    if (game() == nullptr || !game()->is_collecting()) {
        *r = "the cash prompt is not up";
        co_return;
    }
    if (!d.confirm_cash()) *r = kv::str_format("%s has no input that collects the cash", d.name());
    co_return;
}

std::string ex_hud_cash(UiSweep&) { return game()->is_collecting() ? "the cash is still to collect" : ""; }

kv::Task op_hud_result(UiSweep& s, InputDriver& d, std::string* r) {
    Hud* h = s.hud();
    ResultCard* card = h != nullptr ? h->result_card : nullptr;
    if (card == nullptr || !card->is_showing()) {
        *r = "the result panel is not showing";
        co_return;
    }
    // The card ignores an accept pressed during its key grace.
    for (int i = 0; i < UiSweep::RESULT_GRACE_FRAMES; ++i) {
        // HUD and card are fetched again on each turn because a frame has passed and either may
        // have been replaced. The wait ends early when the card is gone or its grace is over, and
        // is capped at RESULT_GRACE_FRAMES; after the cap the dismissal is sent anyway.
        h = s.hud();
        card = h != nullptr ? h->result_card : nullptr;
        if (card == nullptr || card->is_key_grace_over()) break;
        co_await s.frames(1);
    }
    if (!d.dismiss_result()) *r = kv::str_format("%s has no input that dismisses the result", d.name());
}

std::string ex_hud_result(UiSweep& s) {
    Hud* h = s.hud();
    if (h != nullptr && h->result_card != nullptr && h->result_card->is_showing())
        return "the result panel is still showing";
    return "";
}

kv::Task op_hud_toasts(UiSweep& s, InputDriver& d, std::string* r) {
    Hud* h = s.hud();
    // Without this test the operation would hide and show the element with no toast there to
    // exercise it.
    if (h == nullptr || h->toast_texts().empty()) {
        *r = "no toast is on screen";
        co_return;
    }
    co_await s.toggle_element("tag", r);
    if (r->empty()) co_await s.open_phone(d, r);
}

kv::Task op_hud_minimal(UiSweep&, InputDriver& d, std::string* r) {
    SweepSteps::clear_notification_guard();
    if (game() == nullptr || !game()->offer()) {
        *r = "there is no offer to decline";
        co_return;
    }
    if (!d.decline_offer()) *r = kv::str_format("%s has no input that declines", d.name());
    co_return;
}

// Testing the ride as well as the offer catches a decline that acted as an accept: the offer would
// be gone, but a ride would be on.
std::string ex_hud_minimal(UiSweep&) { return game()->offer() || game()->ride() ? "the offer was not declined" : ""; }

kv::Task op_map_full(UiSweep& s, InputDriver& d, std::string* r) {
    // Phone and map are closed by code, so the open_map below starts from a closed map. An input
    // that toggles would otherwise close a map left open by an earlier step.
    if (PhoneModel* p = UiSweep::phone()) p->close();
    if (CityMap* map = s.city_map(); map != nullptr && map->is_open()) map->close();
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    co_await s.open_map(d, r);
    if (!r->empty()) co_return;
    co_await s.close_map(d, r);
    if (!r->empty()) co_return;
    // The first round trip ran in whatever session was on; the marker part needs the free mode.
    co_await s.screens->begin_session(GameState::Mode::FREE);
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    // An old marker would let marker_placed() succeed with no input, so it goes before the map
    // opens.
    if (GameState* g = game()) g->clear_free_marker();
    co_await s.open_map(d, r);
    if (!r->empty()) co_return;
    if (CityMap* map = s.city_map()) map->set_zoom_index(0);
    bool sent = false;
    co_await place_marker_on_map(s, d, &sent);
    if (!sent) {
        *r = kv::str_format("%s has no input that places the marker", d.name());
        co_return;
    }
    if (!marker_placed()) {
        *r = kv::str_format("the marker was not placed by the %s input", d.name());
        co_return;
    }
    // Pointers are done after one placement, with map and marker in the state ex_map_full asks
    // for.
    if (d.method == InputDriver::Method::MOUSE || d.method == InputDriver::Method::TOUCH) co_return;
    // Keys and pad: the decline clears the marker, the accept places it again.
    if (!d.decline_offer()) {
        *r = kv::str_format("%s has no input that clears the marker", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    if (marker_placed()) {
        *r = kv::str_format("the marker was not cleared by the %s input", d.name());
        co_return;
    }
    // The way back to that same state after the clearing test. Only the sending is checked here;
    // ex_map_full finds out whether the marker is really there.
    co_await place_marker_on_map(s, d, &sent);
    if (!sent) *r = kv::str_format("%s could not place the marker again", d.name());
}

std::string ex_map_full(UiSweep& s) {
    CityMap* map = s.city_map();
    if (map == nullptr || !map->is_open()) return "the map closed by itself";
    if (!marker_placed()) return "the marker is not on the map";
    return "";
}

kv::Task un_map_full(UiSweep& s, InputDriver& d, std::string* r) {
    // The marker belongs to the game, not to the map, so closing the map is not relied on to
    // remove it.
    if (GameState* g = game()) g->clear_free_marker();
    co_await s.close_map(d, r);
}

// --- the touch HUD ---

struct HoldCheck {
    const char* control;
    const char* action;
};
// Pairs a touch control's name with the input action it must drive. The two can differ: holding
// "gas" has to press "accelerate".
constexpr HoldCheck HOLD_CHECKS[] = {
    {"gas", "accelerate"}, {"brake", "brake"}, {"steer_left", "steer_left"}, {"steer_right", "steer_right"}};

kv::Task op_touch_hud(UiSweep& s, InputDriver& d, std::string* r) {
    // Offer and notifications are cleared by code first, so that neither is up while the controls
    // are tried.
    if (GameState* g = game()) g->decline_offer();
    if (NotificationCenter* c = NotificationCenter::of_hub()) c->dismiss_all();
    co_await s.show_buttons_for_mouse(d);
    kv::InputMap& map = kv::InputMap::instance();
    for (const HoldCheck& c : HOLD_CHECKS) {
        if (!d.hold(c.control, true)) {
            *r = kv::str_format("%s cannot hold %s", d.name(), c.control);
            co_return;
        }
        co_await s.frames(2);
        // The state is sampled while the control is held, and judged only after the release. A
        // failed check thus returns with the control let go instead of stuck down for the steps
        // that follow.
        const bool pressed = map.is_action_pressed(c.action);
        d.hold(c.control, false);
        co_await s.frames(2);
        if (!pressed) {
            *r = kv::str_format("holding %s with the %s method did not press %s", c.control, d.name(), c.action);
            co_return;
        }
        if (map.is_action_pressed(c.action)) {
            *r = kv::str_format("letting go of %s left %s pressed", c.control, c.action);
            co_return;
        }
    }
    Hud* h = s.hud();
    // The hint is shown by hand because the car is not actually stuck here; the settle frames let
    // it appear before the recover input is tried.
    if (h != nullptr) h->set_recover_hint_visible(true);
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    // Zeroed right before the input, so earlier presses do not count.
    s.recover_count = 0;
    const bool sent = d.recover();
    if (sent) co_await s.frames(UiSweep::SETTLE_FRAMES);
    // Hidden again before either failure return below, so a failed recover does not leave the hint
    // on screen.
    if (h = s.hud(); h != nullptr) h->set_recover_hint_visible(false);
    if (!sent) {
        *r = kv::str_format("%s has no input that recovers the car", d.name());
        co_return;
    }
    // Exactly one is required: 0 means the input had no effect, 2 means one gesture fired the
    // action twice.
    if (s.recover_count != 1) {
        *r = kv::str_format("the recover input pressed `recover` %d times", s.recover_count);
        co_return;
    }
    // From here each step needs the one before it undone: the phone opens only from the driving
    // view. The pause comes last and stays on, since the expectation wants it and the way back
    // resumes from it.
    co_await s.open_phone(d, r);
    if (!r->empty()) co_return;
    co_await s.close_phone(d, 1, r);
    if (!r->empty()) co_return;
    co_await s.open_map(d, r);
    if (!r->empty()) co_return;
    co_await s.close_map(d, r);
    if (!r->empty()) co_return;
    if (!d.pause()) {
        *r = kv::str_format("%s has no input that pauses", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    if (game() == nullptr || !game()->paused()) *r = kv::str_format("the %s input did not pause the game", d.name());
}

} // namespace

// --- shared steps of the map and the HUD ---

kv::Task UiSweep::open_map(InputDriver& d, std::string* r) {
    // *r is written only on failure and never cleared here, so callers must pass it in empty and
    // test it afterwards.
    co_await show_buttons_for_mouse(d);
    if (!d.open_map()) {
        *r = kv::str_format("%s has no input that opens the map", d.name());
        co_return;
    }
    co_await frames(SETTLE_FRAMES);
    CityMap* map = city_map();
    if (map == nullptr || !map->is_open()) *r = kv::str_format("the map stayed closed after the %s input", d.name());
}

kv::Task UiSweep::close_map(InputDriver& d, std::string* r) {
    // The map's own input closes it again (M, pad Back, the touch button "map").
    co_await steps.back_until(
        1,
        [this] {
            CityMap* map = city_map();
            return map == nullptr || !map->is_open();
        },
        r, nullptr, [&d] { return d.open_map(); });
}

kv::Task UiSweep::toggle_element(const std::string& id, std::string* r) {
    Hud* h = hud();
    if (h == nullptr) {
        *r = "there is no HUD";
        co_return;
    }
    // Visibility is changed by code, not by input, so this round trip uses none of the driver's
    // inputs.
    h->set_element_visible(id, false);
    co_await frames(2);
    // The HUD is fetched again after the frames, as the old pointer may be stale. A HUD that
    // vanished ends the step without a failure text; the caller's later steps decide.
    if ((h = hud()) == nullptr) co_return;
    if (h->is_element_visible(id)) {
        *r = kv::str_format("element %s is still allowed after set_element_visible(false)", id.c_str());
        co_return;
    }
    h->set_element_visible(id, true);
    co_await frames(2);
    if ((h = hud()) != nullptr && !h->is_element_visible(id))
        *r = kv::str_format("element %s did not come back after set_element_visible(true)", id.c_str());
}

std::map<std::string, UiSweep::Ops> UiSweep::drive_ops() {
    // Each entry holds the operation, the expectation (an empty text means passed) and the way
    // back. The keys must be unique: std::map keeps a single entry per key and reports no
    // duplicate.
    return {
        {"hud_service", {toggle_then_phone("status"), home_expected, close_phone_1}},
        {"hud_free",
         {op_hud_free, limited(nullptr, 1),
          [](UiSweep& s, InputDriver& d, std::string* r) { return s.close_map(d, r); }}},
        {"hud_shift_urgent",
         {op_hud_shift_urgent, limited(ex_hud_shift_urgent, 1),
          [](UiSweep& s, InputDriver& d, std::string* r) { return resume_from_pause(s, d, r, 1); }}},
        {"hud_offer", {op_hud_offer, limited(ex_hud_offer, 1), nothing}},
        {"hud_ride", {toggle_then_phone("guidance"), home_expected, close_phone_1}},
        {"hud_waiting", {op_hud_waiting, limited(ex_hud_waiting, 1), nothing}},
        {"hud_cash", {op_hud_cash, limited(ex_hud_cash, 1), nothing}},
        {"hud_result", {op_hud_result, limited(ex_hud_result, 1), nothing}},
        {"hud_toasts", {op_hud_toasts, home_expected, close_phone_1}},
        {"hud_minimal", {op_hud_minimal, limited(ex_hud_minimal, 1), nothing}},
        {"map_full", {op_map_full, ex_map_full, un_map_full}},
        {"touch_hud",
         {op_touch_hud, [](UiSweep&) { return game()->paused() ? std::string() : "the game is not paused"; },
          [](UiSweep& s, InputDriver& d, std::string* r) { return resume_from_pause(s, d, r, 1); }}},
    };
}

} // namespace korvane
