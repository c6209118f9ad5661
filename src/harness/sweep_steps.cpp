/*
 * Works interface controls through an input driver, in tasks that wait on the frames of the
 * owner's tree. press() chooses the route by the driver's method: scroll and click for mouse and
 * touch, a focus walk and a select for the others. back_until() repeats a back input until the
 * caller's condition holds and explains a failure in words. The driver must be set first, as
 * focus() and press() do nothing without one. The readers of what is open ask the hub, the phone
 * model and the game state, and need no instance.
 */
#include "src/harness/sweep_steps.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "engine/ui/scroll_container.h"
#include "src/core/game_state.h"
#include "src/harness/input_driver.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/map/city_map.h"
#include "src/ui/phone/phone_model.h"

namespace korvane {

// Without an owner in a tree this returns at once, and the caller goes on with no frame passed.
kv::Task SweepSteps::frames_(int count) {
    if (owner_ != nullptr && owner_->tree() != nullptr) co_await owner_->tree()->frames(count);
}

kv::Control* SweepSteps::focus_owner_of(const kv::Control* control) {
    kv::Gui* gui = control != nullptr ? kv::Gui::find_for(control) : nullptr;
    return gui != nullptr ? gui->focus_owner() : nullptr;
}

// The longer axis wins: from (100,100) to (160,300) the offset is (60,200), so the move is "down".
// A tie goes to the vertical move, and equal centres give "up".
const char* SweepSteps::move_toward(const kv::Control* from, const kv::Control* to) {
    if (from == nullptr || to == nullptr) return "down";
    const glm::vec2 d = to->global_rect().center() - from->global_rect().center();
    if (std::abs(d.x) > std::abs(d.y)) return d.x > 0.f ? "right" : "left";
    return d.y > 0.f ? "down" : "up";
}

// A control queued for deletion can still be in the tree and visible, so it is ruled out
// separately.
bool SweepSteps::pressable(const kv::Control* control) {
    return control != nullptr && control->is_inside_tree() && !control->is_queued_for_deletion() &&
           control->is_visible_in_tree();
}

kv::Task SweepSteps::focus(kv::Control* control) {
    if (!pressable(control) || driver == nullptr) co_return;
    // The control may be freed while a frame wait runs. The token expires with it and must be
    // tested after each wait, before the pointer is used again.
    const std::weak_ptr<void> alive = control->lifetime().token();
    for (int i = 0; i < FOCUS_MOVES_MAX; ++i) {
        if (alive.expired()) co_return;
        // The focus is read anew on each turn because a move may land on a control other than the
        // one aimed at.
        const kv::Control* now = focus_owner_of(control);
        if (now == control) co_return;
        driver->move_select(move_toward(now, control));
        co_await frames_(1);
    }
    // The loop looks for arrival only before a move, so the outcome of the last move is tested
    // here. Without this a walk that arrives on move 14 would count as a fallback.
    if (alive.expired() || focus_owner_of(control) == control) co_return;
    ++focus_fallbacks;
    control->grab_focus();
    co_await frames_(1);
}

kv::Task SweepSteps::scroll_into_view(kv::Control* control) {
    if (!pressable(control)) co_return;
    bool any = false;
    // The walk goes on to the root, so nested scroll areas are each adjusted, the innermost first.
    for (kv::Node* n = control->parent(); n != nullptr; n = n->parent())
        if (auto* scroll = dynamic_cast<kv::ScrollContainer*>(n)) {
            scroll->ensure_visible(control);
            any = true;
        }
    if (any) co_await frames_(2);
}

// `sent` must not be null and must outlive the task. It is cleared first, so each early return
// reports that nothing was pressed.
kv::Task SweepSteps::press(kv::Control* control, bool* sent) {
    *sent = false;
    if (!pressable(control) || driver == nullptr) co_return;
    const std::weak_ptr<void> alive = control->lifetime().token();
    const bool pointer = driver->method == InputDriver::Method::MOUSE || driver->method == InputDriver::Method::TOUCH;
    if (pointer) {
        co_await scroll_into_view(control);
        if (alive.expired()) co_return;
        *sent = driver->move_select(InputDriver::SELECT, control);
    } else {
        co_await focus(control);
        // This select names no control. If the target vanished during the walk, it would press
        // whatever has the focus by then.
        if (alive.expired()) co_return;
        *sent = driver->move_select(InputDriver::SELECT);
    }
}

// Nothing is sent when `done` already holds. With a depth of 2, closing after two inputs leaves
// the reason empty, closing on the third gives "3 back inputs for a depth of 2", and not closing
// by then gives "still open after 3 back inputs". `reason` must not be null and must outlive the
// task.
kv::Task SweepSteps::back_until(int depth, std::function<bool()> done, std::string* reason,
                                std::function<kv::Control*()> button, std::function<bool()> send) {
    *reason = "";
    if (driver == nullptr) {
        *reason = "no input method";
        co_return;
    }
    const bool pointer = driver->method == InputDriver::Method::MOUSE || driver->method == InputDriver::Method::TOUCH;
    int used = 0;
    while (!done() && used < depth + 1) {
        clear_notification_guard();
        bool sent = false;
        if (send) {
            sent = send();
        } else if (pointer && button) {
            // The button is asked for on each round, as the last back input may have changed the
            // screen. A null or hidden one leaves `sent` false and ends the loop below.
            co_await press(button(), &sent);
        } else {
            sent = driver->back();
        }
        // An input that did not go out would not go out on a retry either way counted, so the task
        // stops with a reason and does not use up the budget.
        if (!sent) {
            *reason = kv::str_format("the %s method has no back input here", driver->name());
            co_return;
        }
        ++used;
        co_await frames_(SETTLE_FRAMES);
    }
    if (!done()) {
        *reason = kv::str_format("still open after %d back inputs (depth %d; %s)", used, depth, open_state().c_str());
    } else if (used > depth) {
        *reason = kv::str_format("%d back inputs for a depth of %d", used, depth);
    }
}

// --- what is open ---

bool SweepSteps::city_map_open() {
    Ui* hub = Ui::instance();
    kv::SceneTree* tree = hub != nullptr ? hub->tree() : nullptr;
    if (tree == nullptr) return false;
    // The first city map found in the group decides; later ones are not asked.
    for (kv::Node* n : tree->nodes_in_group(CityMap::GROUP))
        if (auto* map = dynamic_cast<CityMap*>(n)) return map->is_open();
    return false;
}

bool SweepSteps::settings_showing() {
    Ui* hub = Ui::instance();
    kv::SceneTree* tree = hub != nullptr ? hub->tree() : nullptr;
    kv::Node* n = tree != nullptr ? tree->first_node_in_group(Ui::SETTINGS_GROUP) : nullptr;
    if (n == nullptr || n->is_queued_for_deletion()) return false;
    // A control must also be visible. A settings node that is not a control counts as showing by
    // being in the tree.
    if (auto* c = dynamic_cast<kv::Control*>(n)) return c->is_visible_in_tree();
    return true;
}

std::string SweepSteps::open_state() {
    const PhoneModel* phone = PhoneModel::of_hub();
    // The phone's state is printed as its enum number, and as 0 when there is no phone model.
    const int state = phone != nullptr ? static_cast<int>(phone->state()) : 0;
    const GameState* game = GameState::instance();
    const bool paused = game != nullptr && game->paused();
    return kv::str_format("phone %d, paused %s, map %s, settings %s", state, paused ? "true" : "false",
                          city_map_open() ? "true" : "false", settings_showing() ? "true" : "false");
}

// A missing phone model counts as a closed phone and a missing game state as not paused, so
// without a hub they do not stand in the way of driving.
bool SweepSteps::is_driving() {
    const PhoneModel* phone = PhoneModel::of_hub();
    const GameState* game = GameState::instance();
    return (phone == nullptr || phone->state() == PhoneState::CLOSED) && (game == nullptr || !game->paused()) &&
           !city_map_open() && !settings_showing();
}

void SweepSteps::clear_notification_guard() {
    if (NotificationCenter* centre = NotificationCenter::of_hub()) centre->guard_until_msec = 0;
}

} // namespace korvane
