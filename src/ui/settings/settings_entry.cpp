/*
 * Builds the rows of settings pages and derives from a row its option labels and its value check.
 * Each static builder fills the fields its kind uses and leaves the rest at the class defaults.
 * `validator` then turns the kind, with its options or range, into a function that the registry
 * hands to the store along with the row's key.
 */
#include "src/ui/settings/settings_entry.h"

#include <algorithm>

namespace korvane {

std::string SettingsEntry::option_label_key(const SettingValue& value) const {
    const std::string* choice = std::get_if<std::string>(&value);
    return label_key + "." + (choice ? *choice : kv::ConfigFile::value_to_text(value));
}

std::function<bool(const SettingValue&)> SettingsEntry::validator() const {
    switch (kind) {
    case Kind::OPTIONS:
        // Captures a copy of the options, so the check stays usable after the row is gone.
        // Equality includes the type: the integer 1 does not match an option stored as the decimal
        // 1.0.
        return [values = options](const SettingValue& v) {
            return std::find(values.begin(), values.end(), v) != values.end();
        };
    case Kind::SLIDER:
        // Both ends belong to the range, and the step is not checked: with 0 to 1, both 1 and
        // 0.333 pass, while 1.01, a bool or a text is refused.
        return [lo = range_min, hi = range_max](const SettingValue& v) {
            double x = 0.0;
            if (auto i = std::get_if<int64_t>(&v))
                x = static_cast<double>(*i);
            else if (auto d = std::get_if<double>(&v))
                x = *d;
            else
                return false;
            return lo <= x && x <= hi;
        };
    case Kind::TOGGLE:
        return [](const SettingValue& v) { return std::holds_alternative<bool>(v); };
    default:
        return nullptr;
    }
}

SettingsEntry SettingsEntry::choice(const std::string& key, const std::string& label_key, const SettingValue& def,
                                    const std::vector<SettingValue>& values) {
    SettingsEntry e;
    e.key = key;
    e.kind = Kind::OPTIONS;
    e.label_key = label_key;
    e.default_value = def;
    e.options = values;
    return e;
}

SettingsEntry SettingsEntry::slider(const std::string& key, const std::string& label_key, const SettingValue& def,
                                    double low, double high, double step, bool as_percent) {
    SettingsEntry e;
    e.key = key;
    e.kind = Kind::SLIDER;
    e.label_key = label_key;
    e.default_value = def;
    e.range_min = low;
    e.range_max = high;
    e.step = step;
    e.percent = as_percent;
    return e;
}

SettingsEntry SettingsEntry::toggle(const std::string& key, const std::string& label_key, bool def) {
    SettingsEntry e;
    e.key = key;
    e.kind = Kind::TOGGLE;
    e.label_key = label_key;
    e.default_value = def;
    return e;
}

// Leaves `key` empty, so `id()` falls back to the label key, which then has to be unique within a
// page for `register_entry`.
SettingsEntry SettingsEntry::bindings(const std::string& label_key, const std::string& action) {
    SettingsEntry e;
    e.kind = Kind::BINDINGS;
    e.label_key = label_key;
    e.action_id = action;
    return e;
}

SettingsEntry SettingsEntry::action(const std::string& label_key, std::function<void(Screen*)> run,
                                    bool needs_confirmation) {
    SettingsEntry e;
    e.kind = Kind::ACTION;
    e.label_key = label_key;
    e.on_activate = std::move(run);
    e.confirm = needs_confirmation;
    return e;
}

SettingsEntry SettingsEntry::info(const std::string& label_key, std::function<std::string()> text_fn) {
    SettingsEntry e;
    e.kind = Kind::INFO;
    e.label_key = label_key;
    e.text = std::move(text_fn);
    return e;
}

} // namespace korvane
