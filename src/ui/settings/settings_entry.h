#pragma once
// One row of a settings page: a choice, a slider, a toggle, a key-binding row, an action
// or a line of information, bound to a settings key for the first three.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/core/strings.h"
#include "src/ui/settings/setting_spec.h"

namespace korvane {

class SettingsEntry {
public:
    enum class Kind { OPTIONS, SLIDER, TOGGLE, BINDINGS, ACTION, INFO };

    // What an action row may ask of the screen that shows it.
    class Screen {
    public:
        virtual ~Screen() = default;
        // Shows the font licence text.
        virtual void open_licence() = 0;
    };

    std::string key; // "" for bindings, action and information rows
    Kind kind = Kind::TOGGLE;
    std::string label_key; // "" for a row without label
    // Also the default when the row's key is registered in a store.
    std::optional<SettingValue> default_value;
    std::vector<SettingValue> options;
    double range_min = 0.0;
    double range_max = 1.0;
    double step = 0.01;
    std::function<bool()> hidden;
    // A row of a group shows only once the group is declared.
    std::string group;
    // What an action row runs; `screen` is the screen showing it (may be null).
    std::function<void(Screen* screen)> on_activate;
    // The text of an information row.
    std::function<std::string()> text;
    bool percent = false;
    bool confirm = false;
    std::string action_id; // the input action of a bindings row
    bool emphasis = false; // information shown in the title style
    std::function<Strings::Args()> label_args;

    // The key, or the label key for a row without one.
    std::string id() const { return key.empty() ? label_key : key; }
    // "settings.image.preset" and "auto" give "settings.image.preset.auto".
    std::string option_label_key(const SettingValue& value) const;
    bool is_hidden() const { return hidden && hidden(); }
    // Options: one of them; slider: within the range (as decimals); toggle: a bool;
    // none for the other kinds.
    std::function<bool(const SettingValue&)> validator() const;

    static SettingsEntry choice(const std::string& key, const std::string& label_key, const SettingValue& def,
                                const std::vector<SettingValue>& values);
    static SettingsEntry slider(const std::string& key, const std::string& label_key, const SettingValue& def,
                                double low, double high, double step, bool as_percent = false);
    static SettingsEntry toggle(const std::string& key, const std::string& label_key, bool def);
    static SettingsEntry bindings(const std::string& label_key, const std::string& action);
    static SettingsEntry action(const std::string& label_key, std::function<void(Screen*)> run,
                                bool needs_confirmation = false);
    static SettingsEntry info(const std::string& label_key, std::function<std::string()> text_fn = nullptr);
};

} // namespace korvane
