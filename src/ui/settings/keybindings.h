#pragma once
// The player's key and pad-button choices for the fourteen input actions: stored in the
// settings under "controls/<action>.key" and "controls/<action>.pad" (a key code or button
// index, -1 for none), layered over the defaults of InputSetup, refused when two actions
// would clash, and turned into the glyphs and control hints the interface shows.
//
// Clash rule: the four driving actions clash with every action; handbrake, horn and
// recover clash among themselves; the seven interface actions clash among themselves; an
// action of the first group never clashes with one of the second (horn and accept_ride may
// share a key). Escape always pauses: no other action can get it.
//
// All operations are static. They read and write the store given to `attach` (the one the
// interface uses) and rebuild the game's input map, or the map given to `attach`.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_event.h"
#include "src/ui/settings/setting_spec.h"

namespace kv {
class InputMap;
}

namespace korvane {

class SettingsStore;

class Keybindings {
public:
    static constexpr const char* DEVICE_KEY = "key";
    static constexpr const char* DEVICE_PAD = "pad";
    static constexpr const char* DEVICE_KEYBOARD = "keyboard";
    static constexpr const char* DEVICE_GAMEPAD = "gamepad";
    static constexpr const char* SETTING_PREFIX = "controls/";
    static constexpr int64_t SETTING_NONE = -1;
    // The physical Escape key (SDL scancode), kept by pause.
    static constexpr int FIXED_KEY = 41;
    static constexpr const char* FIXED_KEY_HOLDER = "pause";

    static constexpr std::array<const char*, 13> REBINDABLE = {
        "accelerate",  "brake",     "steer_left", "steer_right", "handbrake",     "horn",   "recover",
        "accept_ride", "secondary", "open_map",   "open_phone",  "phone_recents", "camera",
    };
    static constexpr std::array<const char*, 14> LISTED = {
        "accelerate",  "brake",     "steer_left", "steer_right", "handbrake",     "horn",   "recover",
        "accept_ride", "secondary", "open_map",   "open_phone",  "phone_recents", "camera", "pause",
    };
    static constexpr std::array<const char*, 7> GROUP_DRIVING = {
        "accelerate", "brake", "steer_left", "steer_right", "handbrake", "horn", "recover",
    };
    static constexpr std::array<const char*, 4> DRIVE_KEYS = {"accelerate", "brake", "steer_left", "steer_right"};
    // Order of the driving hint.
    static constexpr std::array<const char*, 4> DRIVE_ACTIONS = {"accelerate", "steer_left", "brake", "steer_right"};
    struct Hint {
        const char* action;
        const char* text_key;
    };
    static constexpr std::array<Hint, 8> HINTS = {{
        {"handbrake", "controls.hint.handbrake"},
        {"horn", "controls.hint.horn"},
        {"recover", "controls.hint.recover"},
        {"accept_ride", "controls.hint.accept"},
        {"secondary", "controls.hint.decline"},
        {"open_phone", "controls.hint.phone"},
        {"open_map", "controls.hint.map"},
        {"phone_recents", "controls.hint.recents"},
    }};
    static constexpr const char* GLYPH_BACK = "Back";
    static constexpr const char* GLYPH_RT = "RT";
    static constexpr const char* GLYPH_LT = "LT";
    static constexpr const char* GLYPH_LS = "LS";

    struct RebindResult {
        bool ok = false;
        std::string conflict; // the action that already holds the code, or ""
        bool operator==(const RebindResult&) const = default;
    };

    // Where bindings are stored (held weakly; null: nowhere) and which map they rebuild
    // (null: the game's).
    static void attach(const std::shared_ptr<SettingsStore>& store, kv::InputMap* map = nullptr);
    static std::shared_ptr<SettingsStore> store();
    static kv::InputMap& input_map();

    // The store's spec of every binding key: an integer code, default and minimum -1.
    static SettingSpec setting_spec();

    static bool rebindable(const std::string& action);
    // The key slot of every rebindable action; the pad slot only of those with default
    // pad buttons (the driving actions' pad input is an axis).
    static bool rebindable_on(const std::string& action, const std::string& slot);
    static std::string setting_key(const std::string& action, const std::string& slot);
    static bool is_setting_key(const std::string& key);
    static bool clashes(const std::string& a, const std::string& b);

    // The action's first key that is not Escape, or -1.
    static int slot_key(const std::string& action);
    // The action's first pad button, or -1.
    static int slot_button(const std::string& action);
    // The printed label of the slot's key, or the action's pad glyph.
    static std::string slot_label(const std::string& action, const std::string& slot);

    // Binds the slot to the event's key or pad button. Refused (with no conflict) for no
    // event, a slot that cannot be rebound, an event of another kind or no store; refused
    // with conflict "pause" for Escape, and with the holder for a code a clashing action
    // already uses.
    static RebindResult rebind(const std::string& action, const std::string& slot, const kv::InputEvent* event);
    // The clashing action that uses the code on that slot now, or "".
    static std::string holder_of(const std::string& action, const std::string& slot, int code);
    // With a code (the one the player pressed, which b holds): a gets that code and b gets
    // a's slot code, so the wanted code really moves even when it is one of b's secondary
    // keys. Without one (-1): the two slot codes are exchanged. False when a equals b,
    // either slot cannot be rebound, b does not hold the code, a code is missing or there
    // is no store.
    static bool swap(const std::string& a, const std::string& b, const std::string& slot, int code = -1);
    // Forgets every stored binding and applies the defaults.
    static void reset_defaults();
    // Rebuilds the map from the defaults and the stored bindings. A stored key takes the
    // place of the primary default key; the secondary default keys stay unless a clashing
    // action has stored one of them (a swap moved it there). A stored Escape is ignored.
    static void apply();

    // The control hints for "keyboard" or "gamepad".
    static std::vector<std::string> hint_list(const std::string& device);
    static std::string device_name(kv::InputDevice device);
    static std::string glyph_of(const std::string& action, bool pad);
    static std::vector<std::string> listed();
};

} // namespace korvane
