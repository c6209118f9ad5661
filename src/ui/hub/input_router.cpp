/*
 * Picks the consumer of an input by running a state snapshot through an ordered list of rules.
 * state_from_game collects the snapshot from the game, the scene tree and the hub's models, and
 * resolve reads nothing but that snapshot and the input kind. The first matching rule wins, so
 * reordering the checks changes behaviour.
 */
#include "src/ui/hub/input_router.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hub/ui_screen_links.h"

namespace korvane {

bool InputRouter::is_nav(std::string_view kind) {
    return std::find(NAV_KINDS.begin(), NAV_KINDS.end(), kind) != NAV_KINDS.end();
}

std::string_view InputRouter::resolve(const State& s, std::string_view kind) {
    const bool accept = kind == "accept", decline = kind == "decline";
    if (s.paused) return "pause";
    // The map wins when both screens are open. Kinds not named in this block, such as "other",
    // fall through to the rules below.
    if (s.map_open || s.settings_open) {
        if (kind == "back" || kind == "pause" || kind == "open_map" || accept || decline)
            return s.map_open ? "map" : "settings";
        if (kind == "open_phone" || kind == "phone_recents" || is_nav(kind)) return "game";
    }
    // Tested before urgent_owns, so an accept pressed during the guard is swallowed even if
    // another urgent card is waiting for an answer.
    if ((accept || decline) && s.guard_active) return "guard_swallow";
    if ((accept || decline) && s.urgent_owns) return "urgent";
    // Only accept stops at the result card, and gives "none" until its grace is over; decline goes
    // on to the phone rules.
    if (accept && s.result_showing) return s.result_grace_over ? "result" : "none";
    if (s.phone_keyboard_focus) {
        if (is_nav(kind)) return "phone_nav";
        if (accept) return "phone_confirm";
        if (decline || kind == "back" || kind == "pause") return "phone_back";
        if (kind == "open_map") return "map";
    }
    // Narrower than keyboard focus: pause and open_map are not captured here and end up as "game".
    if (s.phone_gamepad) {
        if (is_nav(kind)) return "phone_nav";
        if (accept) return "phone_confirm";
        if (decline || kind == "back") return "phone_back";
    }
    if (kind == "open_phone") return "phone_toggle";
    if (kind == "phone_recents") return "phone_recents";
    return "game";
}

InputRouter::State InputRouter::state_from_game(const Ui& ui) {
    State s;
    if (const GameState* gs = GameState::instance()) s.paused = gs->paused();
    if (const kv::SceneTree* t = ui.tree()) {
        if (kv::Node* map = t->first_node_in_group(Ui::CITY_MAP_GROUP)) {
            const auto* link = dynamic_cast<const CityMapLink*>(map);
            s.map_open = link != nullptr ? link->is_open() : Ui::is_shown(map);
        }
        // An open settings screen owns accept and decline too: urgent cards behind it wait.
        kv::Node* settings = t->first_node_in_group(Ui::SETTINGS_GROUP);
        s.settings_open = settings != nullptr && Ui::is_shown(settings);
    }
    if (ui.notifications) {
        s.urgent_owns = ui.notifications->owns_accept_decline();
        s.guard_active = ui.notifications->guard_active(static_cast<int64_t>(kv::ticks_msec()));
    }
    if (ui.phone) {
        s.phone_state = ui.phone->state();
        s.phone_keyboard_focus = ui.phone->keyboard_focus();
    }
    // Needs phone_state from the block above; without a phone it keeps its CLOSED default and this
    // stays false.
    s.phone_gamepad =
        s.phone_state == PhoneState::OPEN && ui.input_device.device() == InputDeviceTracker::Device::GAMEPAD;
    return s;
}

} // namespace korvane
