/*
 * Tracks which named actions are held and how strongly. An action carries its bindings and a list
 * of the sources holding it now, and it counts as pressed exactly when that list is not empty.
 * Calls that edit the sources of an action they keep follow one pattern: remember whether the list
 * was empty, edit it, then let note_change compare and set the just-pressed and just-released
 * flags. The flags pile up until end_frame clears them, so queries must run before it. The
 * event_is_action queries look at one event against the bindings and ignore the held state.
 */
#include "engine/input/input_map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace kv {

namespace {

// Motion, touch, drag and action events have no binding kind, so they match no binding here.
bool same_kind(InputEvent::Type t, InputBinding::Kind k) {
    switch (k) {
    case InputBinding::Kind::KEY:
        return t == InputEvent::Type::KEY;
    case InputBinding::Kind::MOUSE_BUTTON:
        return t == InputEvent::Type::MOUSE_BUTTON;
    case InputBinding::Kind::PAD_BUTTON:
        return t == InputEvent::Type::PAD_BUTTON;
    case InputBinding::Kind::PAD_AXIS:
        return t == InputEvent::Type::PAD_AXIS;
    }
    return false;
}

// The finite test comes first because std::clamp does not turn NaN into a number. Infinity also
// becomes 0, not 1.
float clamp_unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }

} // namespace

InputMap& InputMap::instance() {
    static InputMap map;
    return map;
}

// The pointer goes into actions_, so adding or erasing an action can invalidate it. Don't keep it
// past such a call.
InputMap::Action* InputMap::find(const std::string& name) {
    for (Action& a : actions_)
        if (a.name == name) return &a;
    return nullptr;
}

const InputMap::Action* InputMap::find(const std::string& name) const {
    for (const Action& a : actions_)
        if (a.name == name) return &a;
    return nullptr;
}

bool InputMap::add_action(const std::string& name, float deadzone) {
    if (name.empty() || find(name)) return false;
    Action a;
    a.name = name;
    a.deadzone = clamp_unit(deadzone);
    actions_.push_back(std::move(a));
    return true;
}

bool InputMap::has_action(const std::string& name) const { return find(name) != nullptr; }

// The held state goes with the action, so no just-released flag is left to read.
void InputMap::erase_action(const std::string& name) {
    std::erase_if(actions_, [&](const Action& a) { return a.name == name; });
}

std::vector<std::string> InputMap::actions() const {
    std::vector<std::string> names;
    for (const Action& a : actions_)
        names.push_back(a.name);
    return names;
}

// Sources already held keep their strength; the new dead zone applies from the next axis event.
void InputMap::action_set_deadzone(const std::string& name, float deadzone) {
    if (Action* a = find(name)) a->deadzone = clamp_unit(deadzone);
}

float InputMap::action_get_deadzone(const std::string& name) const {
    const Action* a = find(name);
    return a ? a->deadzone : 0.f;
}

void InputMap::action_add_event(const std::string& name, const InputBinding& b) {
    Action* a = find(name);
    if (!a) {
        log_warning(str_format("InputMap: cannot bind an event to unknown action '%s'", name.c_str()));
        return;
    }
    // Equality of bindings includes axis_sign, so it is set to 0 for keys and buttons. Otherwise
    // key 4 with sign 1 and key 4 with sign 0 would be stored as two bindings.
    InputBinding clean = b;
    if (clean.kind == InputBinding::Kind::PAD_AXIS) {
        if (clean.axis_sign != 1 && clean.axis_sign != -1) {
            log_warning(
                str_format("InputMap: pad axis %d of action '%s' needs a sign of +1 or -1", b.code, name.c_str()));
            return;
        }
    } else {
        clean.axis_sign = 0;
    }
    if (std::find(a->events.begin(), a->events.end(), clean) == a->events.end()) a->events.push_back(clean);
}

void InputMap::action_erase_event(const std::string& name, const InputBinding& b) {
    Action* a = find(name);
    if (!a) return;
    // Normalised as in action_add_event, or a stray sign would keep the stored binding from being
    // found.
    InputBinding clean = b;
    if (clean.kind != InputBinding::Kind::PAD_AXIS) clean.axis_sign = 0;
    std::erase(a->events, clean);
    bool was = !a->sources.empty();
    drop_sources(*a, &clean, false);
    note_change(*a, was);
}

void InputMap::action_erase_events(const std::string& name) {
    Action* a = find(name);
    if (!a) return;
    // The state is taken once before the loop and compared once after it, so several held bindings
    // give one release. Synthetic sources survive, and the action stays held if it has one.
    bool was = !a->sources.empty();
    for (const InputBinding& b : a->events)
        drop_sources(*a, &b, false);
    a->events.clear();
    note_change(*a, was);
}

std::vector<InputBinding> InputMap::action_get_events(const std::string& name) const {
    const Action* a = find(name);
    return a ? a->events : std::vector<InputBinding>{};
}

// The result has three meanings: -1 is unrelated, 0 is a release or an axis at rest, above 0 holds
// the action. The device id is not compared. With dead zone 0.5 and sign -1, an axis at -0.8 gives
// v = 0.8 and (0.8 - 0.5) / 0.5 = 0.6.
float InputMap::strength_through(const InputEvent& e, const InputBinding& b, float deadzone) {
    if (!same_kind(e.type, b.kind) || e.code != b.code) return -1.f;
    if (b.kind != InputBinding::Kind::PAD_AXIS) return e.pressed ? 1.f : 0.f;
    float v = e.axis_value * float(b.axis_sign);
    // A dead zone of 1 must leave here, since the rescaling below would divide by zero.
    if (!std::isfinite(v) || deadzone >= 1.f || v <= deadzone) return 0.f;
    return clamp_unit((v - deadzone) / (1.f - deadzone));
}

bool InputMap::event_is_action(const InputEvent& e, const std::string& name) const {
    const Action* a = find(name);
    if (!a) return false;
    if (e.type == InputEvent::Type::ACTION) return e.action == name;
    for (const InputBinding& b : a->events) {
        float s = strength_through(e, b, a->deadzone);
        // For a key or button, 0 is a release and still matches. For an axis, 0 only says it is at
        // rest or on the other half, so it does not.
        if (b.kind == InputBinding::Kind::PAD_AXIS ? s > 0.f : s >= 0.f) return true;
    }
    return false;
}

bool InputMap::event_is_action_pressed(const InputEvent& e, const std::string& name, bool allow_echo) const {
    const Action* a = find(name);
    if (!a || (e.echo && !allow_echo)) return false;
    if (e.type == InputEvent::Type::ACTION) return e.action == name && e.pressed;
    for (const InputBinding& b : a->events)
        if (strength_through(e, b, a->deadzone) > 0.f) return true;
    return false;
}

bool InputMap::event_is_action_released(const InputEvent& e, const std::string& name) const {
    const Action* a = find(name);
    if (!a) return false;
    if (e.type == InputEvent::Type::ACTION) return e.action == name && !e.pressed;
    // Axis bindings are skipped because a strength of 0 does not show that the axis was held
    // before.
    for (const InputBinding& b : a->events)
        if (b.kind != InputBinding::Kind::PAD_AXIS && strength_through(e, b, a->deadzone) == 0.f) return true;
    return false;
}

std::vector<std::string> InputMap::actions_for_event(const InputEvent& e) const {
    std::vector<std::string> names;
    for (const Action& a : actions_)
        if (event_is_action(e, a.name)) names.push_back(a.name);
    return names;
}

void InputMap::set_source(Action& a, const Source& s) {
    for (Source& held : a.sources)
        if (held.synthetic == s.synthetic && held.device == s.device && held.binding == s.binding) {
            held.strength = s.strength;
            return;
        }
    a.sources.push_back(s);
}

// With synthetic set, only the action_press source goes; the binding is ignored and the action
// event's source stays. Otherwise device sources go, on every device, and a null binding means all
// of them.
void InputMap::drop_sources(Action& a, const InputBinding* binding, bool synthetic) {
    std::erase_if(a.sources, [&](const Source& s) {
        if (synthetic) return s.synthetic && s.device != ACTION_EVENT_SOURCE;
        return !s.synthetic && (!binding || s.binding == *binding);
    });
}

// Only a change between empty and not empty counts: a second key pressed while the first is held
// sets no flag.
void InputMap::note_change(Action& a, bool was_pressed) {
    bool now = !a.sources.empty();
    if (now && !was_pressed) a.just_pressed = true;
    if (!now && was_pressed) a.just_released = true;
}

void InputMap::parse_event(const InputEvent& e) {
    if (e.type == InputEvent::Type::ACTION) {
        // An action event drives its own source, apart from devices and action_press.
        if (Action* a = find(e.action)) {
            bool was = !a->sources.empty();
            std::erase_if(a->sources, [](const Source& h) { return h.synthetic && h.device == ACTION_EVENT_SOURCE; });
            const float s = std::clamp(e.axis_value, 0.f, 1.f);
            // A press at strength 0 adds nothing, so it acts as a release. This keeps every listed
            // source above 0.
            if (e.pressed && s > 0.f) a->sources.push_back(Source{{}, ACTION_EVENT_SOURCE, true, s});
            note_change(*a, was);
        }
    } else if (!e.echo) {
        for (Action& a : actions_) {
            bool was = !a.sources.empty();
            for (const InputBinding& b : a.events) {
                float s = strength_through(e, b, a.deadzone);
                // An unrelated event must stop here. Treated as 0, it would reach the erase below
                // and release a binding held on the same device.
                if (s < 0.f) continue;
                Source src{b, e.device_id, false, s};
                if (s > 0.f) {
                    set_source(a, src);
                } else {
                    // Only this device's hold ends; a second pad holding the same button keeps the
                    // action pressed.
                    std::erase_if(a.sources, [&](const Source& h) {
                        return !h.synthetic && h.device == e.device_id && h.binding == b;
                    });
                }
            }
            // Compared after all bindings, so an axis swinging from one bound half to the other
            // within an action does not look like a release.
            note_change(a, was);
        }
    }
    // Emitted once the loops over actions_ are done, also for key repeats and unknown actions.
    event_parsed.emit(e);
}

void InputMap::action_press(const std::string& name, float strength) {
    Action* a = find(name);
    if (!a) return;
    float s = clamp_unit(strength);
    if (s <= 0.f) {
        action_release(name);
        return;
    }
    bool was = !a->sources.empty();
    // The default binding and device 0 are the same on each call, so pressing again only changes
    // the strength.
    set_source(*a, Source{InputBinding{}, 0, true, s});
    note_change(*a, was);
}

void InputMap::action_release(const std::string& name) {
    Action* a = find(name);
    if (!a) return;
    bool was = !a->sources.empty();
    drop_sources(*a, nullptr, true);
    note_change(*a, was);
}

bool InputMap::is_action_pressed(const std::string& name) const {
    const Action* a = find(name);
    return a && !a->sources.empty();
}

bool InputMap::is_action_just_pressed(const std::string& name) const {
    const Action* a = find(name);
    return a && a->just_pressed;
}

bool InputMap::is_action_just_released(const std::string& name) const {
    const Action* a = find(name);
    return a && a->just_released;
}

// The strongest source wins; strengths are not added up.
float InputMap::get_action_strength(const std::string& name) const {
    const Action* a = find(name);
    if (!a) return 0.f;
    float best = 0.f;
    for (const Source& s : a->sources)
        best = std::max(best, s.strength);
    return best;
}

// Opposite directions cancel: 1 on positive and 0.25 on negative give 0.75.
float InputMap::get_axis(const std::string& negative, const std::string& positive) const {
    return get_action_strength(positive) - get_action_strength(negative);
}

// Sources are left alone, so a held action stays pressed into the next frame.
void InputMap::end_frame() {
    for (Action& a : actions_) {
        a.just_pressed = false;
        a.just_released = false;
    }
}

// Synthetic sources go too. A key that is still down does not hold its action again through
// repeats, which parse_event ignores; it takes a new press.
void InputMap::release_all() {
    for (Action& a : actions_) {
        bool was = !a.sources.empty();
        a.sources.clear();
        note_change(a, was);
    }
}

void InputMap::clear() { actions_.clear(); }

} // namespace kv
