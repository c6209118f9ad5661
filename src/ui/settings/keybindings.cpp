/*
 * Layers the player's stored codes over the default bindings and reads the result back for the
 * interface. The store holds the choices and the input map holds what is in force: rebind and swap
 * check against the map, write to the store and then call apply, which rebuilds the map from both.
 * Labels, glyphs, hints and holder lookups read the map, so they show a change once apply has run.
 * The attached store and map are shared by all callers, and without a live store rebind and swap
 * refuse.
 */
#include "src/ui/settings/keybindings.h"

#include <algorithm>
#include <map>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "engine/core/format.h"
#include "engine/input/input_map.h"
#include "src/core/input_setup.h"
#include "src/core/strings.h"
#include "src/ui/kit/key_glyphs.h"
#include "src/ui/settings/settings_store.h"

namespace korvane {

// The header spells the scancode as a plain number and does not include SDL; the build stops here
// if the two ever differ.
static_assert(Keybindings::FIXED_KEY == SDL_SCANCODE_ESCAPE);

namespace {

std::weak_ptr<SettingsStore>& attached_store() {
    static std::weak_ptr<SettingsStore> store;
    return store;
}

// A plain pointer that owns nothing: an attached map must outlive its use here, or be replaced by
// another attach first.
kv::InputMap*& attached_map() {
    static kv::InputMap* map = nullptr;
    return map;
}

template <size_t N> bool contains(const std::array<const char*, N>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const char* a) { return name == a; });
}

bool is_action(const std::string& name) { return contains(InputSetup::ACTION_NAMES, name); }

// The stored code of a slot, or -1.
int stored_code(SettingsStore* store, const std::string& action, const std::string& slot) {
    if (!store) return -1;
    std::optional<SettingValue> v = store->get_value(Keybindings::setting_key(action, slot));
    if (!v) return -1;
    // A value of another type or outside 0 to 65535 reads as unbound, so 70000 gives -1 and the
    // action falls back to its defaults.
    const int64_t* i = std::get_if<int64_t>(&*v);
    return i && *i >= 0 && *i <= 0xFFFF ? static_cast<int>(*i) : -1;
}

std::vector<int> codes_of(const kv::InputMap& map, const std::string& action, kv::InputBinding::Kind kind) {
    std::vector<int> codes;
    for (const kv::InputBinding& b : map.action_get_events(action))
        if (b.kind == kind) codes.push_back(b.code);
    return codes;
}

// Keeps the first occurrence and its place. Order matters because slot_key and glyph_of take the
// first suitable code.
void push_once(std::vector<int>& list, int code) {
    if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
}

} // namespace

// Records the two without touching any binding; the map changes when apply next runs.
void Keybindings::attach(const std::shared_ptr<SettingsStore>& store, kv::InputMap* map) {
    attached_store() = store;
    attached_map() = map;
}

std::shared_ptr<SettingsStore> Keybindings::store() { return attached_store().lock(); }

kv::InputMap& Keybindings::input_map() { return attached_map() ? *attached_map() : kv::InputMap::instance(); }

SettingSpec Keybindings::setting_spec() {
    SettingSpec spec;
    // The 64-bit integer default also fixes the type that SettingSpec::coerce converts to. No
    // maximum is set, so the upper range is checked in stored_code.
    spec.default_value = SETTING_NONE;
    spec.min = static_cast<double>(SETTING_NONE);
    return spec;
}

bool Keybindings::rebindable(const std::string& action) {
    // Pause is not in REBINDABLE but is accepted here: its Escape stays fixed while a further key
    // can be chosen beside it.
    return contains(REBINDABLE, action) || action == FIXED_KEY_HOLDER;
}

bool Keybindings::rebindable_on(const std::string& action, const std::string& slot) {
    if (!rebindable(action)) return false;
    if (slot == DEVICE_KEY) return true;
    if (slot != DEVICE_PAD) return false;
    const auto defaults = InputSetup::defaults();
    auto it = defaults.find(action);
    return it != defaults.end() && !it->second.buttons.empty();
}

std::string Keybindings::setting_key(const std::string& action, const std::string& slot) {
    return std::string(SETTING_PREFIX) + action + "." + slot;
}

bool Keybindings::is_setting_key(const std::string& key) {
    if (!kv::starts_with(key, SETTING_PREFIX)) return false;
    const std::string rest = key.substr(std::string_view(SETTING_PREFIX).size());
    // Splits at the last dot: "controls/horn.key" gives the action "horn" and the slot "key".
    const size_t dot = rest.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string slot = rest.substr(dot + 1);
    return is_action(rest.substr(0, dot)) && (slot == DEVICE_KEY || slot == DEVICE_PAD);
}

bool Keybindings::clashes(const std::string& a, const std::string& b) {
    if (a == b) return false;
    if (contains(DRIVE_KEYS, a) || contains(DRIVE_KEYS, b)) return true;
    // With the driving keys dealt with, two actions clash when both are inside GROUP_DRIVING or
    // both outside it. Horn and recover clash (true, true); horn and accept_ride do not (true,
    // false).
    return contains(GROUP_DRIVING, a) == contains(GROUP_DRIVING, b);
}

int Keybindings::slot_key(const std::string& action) {
    for (int code : codes_of(input_map(), action, kv::InputBinding::Kind::KEY))
        if (code != FIXED_KEY) return code;
    return -1;
}

int Keybindings::slot_button(const std::string& action) {
    std::vector<int> buttons = codes_of(input_map(), action, kv::InputBinding::Kind::PAD_BUTTON);
    return buttons.empty() ? -1 : buttons.front();
}

std::string Keybindings::slot_label(const std::string& action, const std::string& slot) {
    if (slot == DEVICE_KEY) {
        const int code = slot_key(action);
        return code < 0 ? "" : KeyGlyphs::physical_key_label(code);
    }
    if (slot == DEVICE_PAD) return glyph_of(action, true);
    return "";
}

std::string Keybindings::holder_of(const std::string& action, const std::string& slot, int code) {
    kv::InputMap& map = input_map();
    InputSetup::ensure_registered(map);
    const auto kind = slot == DEVICE_PAD ? kv::InputBinding::Kind::PAD_BUTTON : kv::InputBinding::Kind::KEY;
    // Searches all codes in force, secondary default keys included, and returns the first holder
    // in ACTION_NAMES order. An action does not clash with itself, so pressing a key it already
    // has is no conflict.
    for (const char* other : InputSetup::ACTION_NAMES) {
        if (!clashes(action, other)) continue;
        std::vector<int> codes = codes_of(map, other, kind);
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) return other;
    }
    return "";
}

Keybindings::RebindResult Keybindings::rebind(const std::string& action, const std::string& slot,
                                              const kv::InputEvent* event) {
    if (!event || !rebindable_on(action, slot)) return {};
    // Key code 0 is SDL's unknown scancode and is refused, while pad button 0 is a real button and
    // is accepted.
    int code = -1;
    if (slot == DEVICE_KEY && event->type == kv::InputEvent::Type::KEY && event->code > 0)
        code = event->code;
    else if (slot == DEVICE_PAD && event->type == kv::InputEvent::Type::PAD_BUTTON && event->code >= 0)
        code = event->code;
    if (code < 0) return {};
    // Needs its own test because the clash rule would let Escape through for some actions: horn
    // and pause are in different groups, so holder_of would not report pause.
    if (slot == DEVICE_KEY && code == FIXED_KEY) return {false, FIXED_KEY_HOLDER};
    if (std::string holder = holder_of(action, slot, code); !holder.empty()) return {false, holder};
    std::shared_ptr<SettingsStore> s = store();
    if (!s || !s->set_value(setting_key(action, slot), int64_t(code))) return {};
    apply();
    return {true, ""};
}

bool Keybindings::swap(const std::string& a, const std::string& b, const std::string& slot, int code) {
    if (a == b || !rebindable_on(a, slot) || !rebindable_on(b, slot)) return false;
    const bool key = slot == DEVICE_KEY;
    const int code_a = key ? slot_key(a) : slot_button(a);
    // Example with clashing actions: b has default keys 10 and 11, a has 20, and the player
    // pressed 11. Then a stores 11 and b stores 20. In apply, 20 replaces b's 10, and b's 11 is
    // dropped because a has taken it, so the key ends up with a alone.
    int code_b = code;
    if (code >= 0) {
        if (key && code == FIXED_KEY) return false;
        std::vector<int> held =
            codes_of(input_map(), b, key ? kv::InputBinding::Kind::KEY : kv::InputBinding::Kind::PAD_BUTTON);
        if (std::find(held.begin(), held.end(), code) == held.end()) return false;
    } else {
        code_b = key ? slot_key(b) : slot_button(b);
    }
    // Both sides need a code to give away; an unbound slot would otherwise write -1 into the other
    // action.
    if (code_a < 0 || code_b < 0) return false;
    std::shared_ptr<SettingsStore> s = store();
    if (!s) return false;
    // Each write announces a change that may apply the bindings half-way: both are
    // written before the final apply.
    const bool ok =
        s->set_value(setting_key(a, slot), int64_t(code_b)) && s->set_value(setting_key(b, slot), int64_t(code_a));
    apply();
    return ok;
}

void Keybindings::reset_defaults() {
    if (std::shared_ptr<SettingsStore> s = store()) s->reset_defaults("controls");
    // Runs without a store too, in which case the map is rebuilt from the defaults alone.
    apply();
}

void Keybindings::apply() {
    kv::InputMap& map = input_map();
    InputSetup::ensure_registered(map);
    std::shared_ptr<SettingsStore> s = store();
    const std::map<std::string, ActionDefaults> defaults = InputSetup::defaults();

    // Collected for all actions before any is rebuilt, since whether a default key survives
    // depends on what the other actions have stored.
    std::map<std::string, int> stored_keys;
    for (const char* action : InputSetup::ACTION_NAMES) {
        const int code = stored_code(s.get(), action, DEVICE_KEY);
        stored_keys[action] = code == FIXED_KEY ? -1 : code;
    }
    // A default key that a clashing action has taken with a stored binding.
    auto taken = [&](const std::string& action, int code) {
        for (const auto& [other, stored] : stored_keys)
            if (stored == code && clashes(action, other)) return true;
        return false;
    };

    for (const char* name : InputSetup::ACTION_NAMES) {
        const std::string action = name;
        const ActionDefaults& d = defaults.at(action);
        const int stored = stored_keys[action];

        std::vector<int> keys;
        // Nothing stored: the defaults apply, minus those a clashing action has taken. An action
        // can end up with no key this way.
        if (stored < 0) {
            for (int k : d.keys)
                if (k == FIXED_KEY || !taken(action, k)) push_once(keys, k);
        } else {
            // Escape goes in first and is not subject to the taken test, so a stored key cannot
            // push it out of an action that has it by default.
            for (int k : d.keys)
                if (k == FIXED_KEY) push_once(keys, k);
            push_once(keys, stored);
            // The stored key replaces the first default key that is not fixed.
            bool replaced = false;
            // With defaults 41 (Escape), 19 and 20 and a stored 30, the list becomes 41, 30, 20:
            // 19 gives way to the stored key and 20 stays unless it is taken.
            for (int k : d.keys) {
                if (k == FIXED_KEY) continue;
                if (!replaced) {
                    replaced = true;
                    continue;
                }
                if (!taken(action, k)) push_once(keys, k);
            }
        }

        // Unlike a key, a stored button replaces the whole list of default buttons. A button
        // stored for a slot that cannot be rebound is ignored.
        std::vector<int> buttons = d.buttons;
        if (rebindable_on(action, DEVICE_PAD)) {
            const int button = stored_code(s.get(), action, DEVICE_PAD);
            if (button >= 0) buttons = {button};
        }

        std::vector<kv::InputBinding> wanted;
        for (int k : keys)
            wanted.push_back(kv::InputBinding::key(k));
        for (int b : buttons)
            wanted.push_back(kv::InputBinding::pad_button(b));
        // The axis binding comes from the defaults alone and keeps just the direction of its
        // value: below zero gives -1, anything else 1.
        if (d.axis >= 0) wanted.push_back(kv::InputBinding::pad_axis(d.axis, d.axis_value < 0.0 ? -1 : 1));

        // Bindings that already match, in the same order, are left alone, so repeated calls, such
        // as those set off by store changes, do not erase and add them again.
        if (map.action_get_events(action) == wanted) continue;
        map.action_erase_events(action);
        for (const kv::InputBinding& b : wanted)
            map.action_add_event(action, b);
    }
}

std::string Keybindings::glyph_of(const std::string& action, bool pad) {
    const kv::InputMap& map = input_map();
    if (!map.has_action(action)) return "";
    if (!pad) {
        std::vector<int> keys = codes_of(map, action, kv::InputBinding::Kind::KEY);
        // This is the first key of any kind, so for pause it can be Escape, where slot_label skips
        // to the changeable key.
        return keys.empty() ? "" : KeyGlyphs::physical_key_label(keys.front());
    }
    // A button wins over an axis wherever it stands in the list, so the axis glyph is held back
    // until the loop ends. The first axis decides; if it is neither a trigger nor the left stick,
    // the result is empty.
    std::string axis_glyph;
    bool axis_seen = false;
    for (const kv::InputBinding& b : map.action_get_events(action)) {
        if (b.kind == kv::InputBinding::Kind::PAD_BUTTON)
            return b.code == SDL_CONTROLLER_BUTTON_BACK ? GLYPH_BACK : KeyGlyphs::pad_button_glyph(b.code);
        if (b.kind == kv::InputBinding::Kind::PAD_AXIS && !axis_seen) {
            axis_seen = true;
            if (b.code == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
                axis_glyph = GLYPH_RT;
            else if (b.code == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
                axis_glyph = GLYPH_LT;
            else if (b.code == SDL_CONTROLLER_AXIS_LEFTX || b.code == SDL_CONTROLLER_AXIS_LEFTY)
                axis_glyph = GLYPH_LS;
        }
    }
    return axis_glyph;
}

std::vector<std::string> Keybindings::hint_list(const std::string& device) {
    // Any name other than "gamepad" is treated as the keyboard.
    const bool pad = device == DEVICE_GAMEPAD;
    std::vector<std::string> lines;
    std::vector<std::string> glyphs;
    for (const char* action : DRIVE_ACTIONS) {
        std::string g = glyph_of(action, pad);
        // Actions can share a glyph, which is then shown once. With the triggers on accelerate and
        // brake and the left stick on both steering actions, the line reads "RT LS LT".
        if (!g.empty() && std::find(glyphs.begin(), glyphs.end(), g) == glyphs.end()) glyphs.push_back(g);
    }
    if (!glyphs.empty()) {
        std::string joined;
        for (const std::string& g : glyphs)
            joined += (joined.empty() ? "" : " ") + g;
        lines.push_back(Strings::t("controls.hint.drive", {{"keys", joined}}));
    }
    for (const Hint& h : HINTS) {
        std::string g = glyph_of(h.action, pad);
        // An action with nothing bound on this device gets no hint, so the list can be shorter
        // than HINTS or empty.
        if (!g.empty()) lines.push_back(Strings::t(h.text_key, {{"key", g}}));
    }
    return lines;
}

std::string Keybindings::device_name(kv::InputDevice device) {
    return device == kv::InputDevice::GAMEPAD ? DEVICE_GAMEPAD : DEVICE_KEYBOARD;
}

std::vector<std::string> Keybindings::listed() { return {LISTED.begin(), LISTED.end()}; }

} // namespace korvane
