/*
 * Carries each change of the installed store to the part of the game it affects and batches the
 * writes to disk. The store's signal leads to `on_changed`, which picks the effect by key and
 * then, for a store that is not ephemeral, marks it dirty and restarts the countdown. `advance`
 * runs the countdown down to `flush`, which saves. The two static functions use none of this
 * state: they read a store once, for display values and volumes.
 */
#include "src/ui/settings/settings_applier.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_store.h"
#include "src/ui/settings/sound_levels.h"

namespace korvane {

namespace {

constexpr const char* SOUND_PREFIX = "sound/";

double number_of(const SettingValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    return 0.0;
}

} // namespace

SettingsApplier::SettingsApplier(double debounce_s) : debounce_s_(debounce_s) {}

void SettingsApplier::install(std::shared_ptr<SettingsStore> store) {
    // Disconnects before the store is replaced, so a null `store` leaves nothing connected.
    connection_ = kv::ScopedConnection();
    store_ = std::move(store);
    if (store_)
        connection_ = store_->changed.connect(
            [this](const std::string& key, const SettingValue& value) { on_changed(key, value); });
    dirty_ = false;
    timer_left_s_ = -1.0;
}

void SettingsApplier::on_changed(const std::string& key, const SettingValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (kv::starts_with(key, SOUND_PREFIX)) {
        SoundLevels::current().apply_linear(key.substr(std::string_view(SOUND_PREFIX).size()), number_of(value));
    } else if (key == "image/ui_scale") {
        // A value that is neither integer nor decimal arrives as 0 here, since `number_of` gives
        // 0.0 for it.
        if (effects.ui_scale) effects.ui_scale(static_cast<int64_t>(number_of(value)));
    } else if (key == "image/text_size") {
        if (effects.text_size && text) effects.text_size(*text);
    } else if (key == "image/reduced_motion") {
        if (effects.reduced_motion) effects.reduced_motion(value == SettingValue(true));
    } else if (key == "image/hud_density") {
        if (effects.hud_density && text) effects.hud_density(*text);
    } else if (key == "image/preset") {
        if (effects.preset && text) effects.preset(*text);
    } else if (kv::starts_with(key, Keybindings::SETTING_PREFIX)) {
        Keybindings::apply();
    }
    // The effects above have already run, so a change in an ephemeral store still shows in the
    // game but is not scheduled for saving.
    if (!store_ || store_->ephemeral) return;
    dirty_ = true;
    // Each change restarts the full delay: with a delay of 0.5 s, changes at 0.0 s and 0.4 s lead
    // to one save at about 0.9 s.
    timer_left_s_ = debounce_s_;
}

void SettingsApplier::advance(double real_dt_s) {
    if (timer_left_s_ < 0.0) return;
    timer_left_s_ -= real_dt_s;
    if (timer_left_s_ <= 0.0) flush();
}

bool SettingsApplier::flush() {
    // Stopped before the save, so a failing write is not tried again every frame; `dirty_` stays
    // set for the next attempt.
    timer_left_s_ = -1.0;
    if (!dirty_ || !store_) return true;
    if (store_->save()) {
        dirty_ = false;
        warned_ = false;
        return true;
    }
    if (!warned_) {
        warned_ = true;
        kv::log_warning(kv::str_format("SettingsApplier: the settings could not be saved to %s (%s); the changes "
                                       "stay pending until the next change or the end of the game",
                                       store_->path.c_str(), store_->last_error().c_str()));
    }
    return false;
}

SettingsApplier::Display SettingsApplier::display_settings(const SettingsStore* store, int64_t ui_scale_flag,
                                                           const std::string& text_size_flag) {
    Display d;
    if (store) {
        // A stored value of another type is passed over and the default stays.
        if (auto v = store->get_value("image/ui_scale"); v && std::holds_alternative<int64_t>(*v))
            d.ui_scale_percent = std::get<int64_t>(*v);
        if (auto v = store->get_value("image/text_size"); v && std::holds_alternative<std::string>(*v))
            d.text_size = std::get<std::string>(*v);
        if (auto v = store->get_value("image/reduced_motion"); v && std::holds_alternative<bool>(*v))
            d.reduced_motion = std::get<bool>(*v);
    }
    if (ui_scale_flag > 0) d.ui_scale_percent = ui_scale_flag;
    if (!text_size_flag.empty()) d.text_size = text_size_flag;
    return d;
}

void SettingsApplier::apply_sound_settings(const SettingsStore* store) {
    SoundLevels& levels = SoundLevels::current();
    levels.ensure_buses();
    for (const SoundLevels::Row& row : levels.rows()) {
        double v = row.default_linear;
        if (store)
            if (auto value = store->get_value(std::string(SOUND_PREFIX) + row.id)) v = number_of(*value);
        levels.apply_linear(row.id, v);
    }
}

} // namespace korvane
