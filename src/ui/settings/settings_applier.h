#pragma once
// What the interface does with the settings store in use: applies each change the moment
// it is made (volumes, display, HUD density, quality preset, key bindings) and writes the
// file once, a moment after the last of a run of changes, or when the game closes.
//
// A failed write keeps the changes pending (written by the next change's save or at
// close) and warns once until a write succeeds again; nothing is reported as saved that
// was not.
//
// The save timer runs on the real time handed to `advance`, which the owner calls every
// frame, paused or not.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/signal.h"
#include "src/ui/settings/setting_spec.h"

namespace korvane {

class SettingsStore;

class SettingsApplier {
public:
    // What the display reads from the settings, the command line winning.
    struct Display {
        int64_t ui_scale_percent = 100;
        std::string text_size = "normal";
        bool reduced_motion = false;
        bool operator==(const Display&) const = default;
    };

    // Where changes go; an unset one does nothing.
    struct Effects {
        std::function<void(int64_t percent)> ui_scale;
        std::function<void(const std::string& size)> text_size;
        std::function<void(bool reduced)> reduced_motion;
        std::function<void(const std::string& density)> hud_density;
        std::function<void(const std::string& preset)> preset;
    };

    explicit SettingsApplier(double debounce_s);

    Effects effects;

    // Listens to `store` instead of the previous one; drops the previous one's unsaved
    // changes and stops the save timer.
    void install(std::shared_ptr<SettingsStore> store);
    const std::shared_ptr<SettingsStore>& store() const { return store_; }

    // The save timer: `real_dt_s` seconds of real time went by.
    void advance(double real_dt_s);
    // Stops the save timer and writes unsaved changes. False when a write failed.
    bool flush();
    bool dirty() const { return dirty_; }
    bool timer_running() const { return timer_left_s_ >= 0.0; }

    // The display values: 100 %, "normal", no reduced motion; then the store's; then the
    // "--ui-scale=" percentage (0: not given) and "--text-size=" name ("": not given).
    static Display display_settings(const SettingsStore* store, int64_t ui_scale_flag,
                                    const std::string& text_size_flag);
    // Makes sure the mixer buses exist, then applies every volume setting of the store
    // (defaults without one).
    static void apply_sound_settings(const SettingsStore* store);

private:
    void on_changed(const std::string& key, const SettingValue& value);

    double debounce_s_;
    std::shared_ptr<SettingsStore> store_;
    kv::ScopedConnection connection_;
    bool dirty_ = false;
    bool warned_ = false;
    double timer_left_s_ = -1.0; // < 0: stopped
};

} // namespace korvane
