#pragma once
// AudioBusRegistry: the player's volume settings, one row per bus (static, no instance).
// Each row's setting "sound/<id>" holds a linear volume 0 .. 1 applied on top of the
// bus's design level: level = design level + 20·log10(max(v, 0.0001)), so 1 keeps the
// design level, 0.5 takes 6.02 dB off and 0 takes 80 dB off (-83 dB for "Music").
//
// The settings store and its sound page read the rows; the hub applies them at start
// (apply_all) and on each change (apply_linear).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class AudioBusRegistry {
public:
    struct Row {
        std::string id;
        std::string label_key;
        std::string bus;
        double default_linear = 1.0;
        std::optional<double> design_db; // only rows registered at run time carry one

        bool empty() const { return id.empty(); }
    };
    // Reads a setting by key; nullopt when the setting has no value.
    using SettingLookup = std::function<std::optional<double>(const std::string& key)>;

    static constexpr const char* KEY_PREFIX = "sound/";
    static constexpr double MIN_LINEAR = 0.0001;

    // The built-in rows (general, music, effects, ambience, interface), then the registered ones.
    static std::vector<Row> entries();
    // The row with that id, or an empty row.
    static Row find(std::string_view id);
    // False when the id is already a row; the default is clamped to 0 .. 1.
    static bool register_row(const std::string& id, const std::string& label_key, const std::string& bus,
                             double default_linear, double design_db = 0.0);
    // Removes the registered rows.
    static void reset();
    // "sound/<id>".
    static std::string key(std::string_view id);
    // 0 dB for an unknown id; a registered row's own design level; else its bus's.
    static double design_db(std::string_view id);
    // The bus level for a volume setting v.
    static double level_db(std::string_view id, double v);
    // Sets the row's bus to level_db(id, v); false for an unknown id or a missing bus.
    static bool apply_linear(std::string_view id, double v);
    // Applies every row from its setting, or from its default when the setting has no value.
    static void apply_all(const SettingLookup& settings);
};

} // namespace korvane
