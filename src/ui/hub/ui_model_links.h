#pragma once
// What the interface hub asks of the long-lived models it owns but other parts of the
// interface provide: the settings, the menu entries, the notification centre and notifier,
// the phone model, the message threads, the map state and layers and the interface cue
// player. The hub makes each through UiParts at start-up; a part that is not provided is
// left out and the hub skips what it would have done with it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/signal.h"
#include "src/ui/cards/phone_notification.h"
#include "src/ui/phone/phone_state.h"

namespace korvane {

// The settings store, its pages, the key bindings and the sound levels.
class UiSettingsLink {
public:
    // The display settings as stored.
    struct Display {
        int64_t ui_scale_percent = 100;
        std::string text_size = "normal";
        bool reduced_motion = false;
    };
    virtual ~UiSettingsLink() = default;
    // Creates and loads the store (in memory only when `ephemeral`); the load notice,
    // already translated, or "".
    virtual std::string create_store(bool ephemeral) = 0;
    virtual Display stored_display() const = 0;
    // The settings registry on the store, with its built-in pages.
    virtual void create_registry() = 0;
    // Makes sure the mixer buses exist and applies every volume setting.
    virtual void apply_sound_settings() = 0;
    // Applies the stored key bindings over the registered defaults.
    virtual void apply_key_bindings() = 0;
    // A stored text value ("image/touch_controls"), or `fallback`.
    virtual std::string text_value(std::string_view key, std::string_view fallback) const = 0;
    // Writes unsaved changes now.
    virtual void flush() = 0;
};

// The main menu's entry registry.
class MenuEntriesLink {
public:
    virtual ~MenuEntriesLink() = default;
    virtual void register_builtins() = 0;
};

// The notification centre.
class NotificationLink {
public:
    virtual ~NotificationLink() = default;
    virtual void tick(double delta) = 0;
    // Whether an urgent notification answers accept and decline.
    virtual bool owns_accept_decline() const = 0;
    // Whether the short input guard after an urgent card is running at that time.
    virtual bool guard_active(int64_t now_msec) const = 0;
    // A "toast" notice of normal priority with that title, no app and no lines.
    virtual void post_notice(const std::string& title) = 0;
    // The visible set, the queue or a live record changed.
    virtual kv::Signal<>& changed() = 0;
    // A record was posted; one was answered with that action id; one expired.
    virtual kv::Signal<NotificationRef>& posted() = 0;
    virtual kv::Signal<NotificationRef, std::string>& answered() = 0;
    virtual kv::Signal<NotificationRef>& expired() = 0;
};

// The game notifier: turns session signals into notifications.
class NotifierLink {
public:
    virtual ~NotifierLink() = default;
    virtual void poll() = 0;
    // A passenger's spoken line (the boarding line the guidance strip passes on).
    virtual void say(const std::string& /*name*/, const std::string& /*text*/) {}
};

// The phone model.
class PhoneLink {
public:
    virtual ~PhoneLink() = default;
    virtual PhoneState state() const = 0;
    virtual bool keyboard_focus() const = 0;
    // False when closed; otherwise one step back and true.
    virtual bool back() = 0;
    virtual void close() = 0;
    // Opens an app at a route ({"screen": "ride"}); false when the app may not open now.
    virtual bool open_app(const std::string& app_id, const std::map<std::string, std::string>& route) = 0;
    virtual void refresh_badges() = 0;
    virtual void register_defaults() = 0;
    virtual kv::Signal<>& apps_changed() = 0;
    // The new state after every change; the id of an app that refused to open; a step back.
    virtual kv::Signal<PhoneState>& state_changed() = 0;
    virtual kv::Signal<std::string>& refused() = 0;
    virtual kv::Signal<>& backed() = 0;
};

// The phone's message threads.
class ThreadsLink {
public:
    virtual ~ThreadsLink() = default;
    // Adds the tips thread once.
    virtual void ensure_tips() = 0;
    // Adds a line from the passenger to that sender's thread.
    virtual void add_line(const std::string& sender, const std::string& text) = 0;
    virtual kv::Signal<>& changed() = 0;
};

// The map layer registry.
class MapLayersLink {
public:
    virtual ~MapLayersLink() = default;
    virtual void register_builtins() = 0;
};

// The map view state shared by the full-screen map and the phone's map app.
class MapStateLink {
public:
    virtual ~MapStateLink() = default;
    // Adds every layer of the registry it lacks.
    virtual void ensure_layers(MapLayersLink& layers) = 0;
};

// The phone clock.
class UiClockLink {
public:
    virtual ~UiClockLink() = default;
};

// The interface cue player (the hub's child "Sound").
class UiCueLink {
public:
    virtual ~UiCueLink() = default;
    virtual void bind_notifications(NotificationLink& centre) = 0;
    virtual void bind_phone(PhoneLink& phone) = 0;
};

} // namespace korvane
