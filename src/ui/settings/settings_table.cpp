/*
 * Builds the one list of built-in settings and answers lookups in it. Four small makers turn a
 * key, a default and its limits into a row, so `build` reads as a plain table. `rows` builds that
 * table at its first call and keeps it; `find` scans it, and `spec` relies on `find` and ends the
 * program when the key is absent. Both hand out addresses inside the static table, so callers may
 * keep them as long as it lives.
 */
#include "src/ui/settings/settings_table.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvane {

namespace {

using Row = SettingsTable::Row;

Row text(const char* key, const char* def, std::vector<const char*> options, const char* comment) {
    SettingSpec s;
    // Converted explicitly so that the variant holds a std::string, the type that typed readers
    // such as `UiSettings::text_value` look for.
    s.default_value = std::string(def);
    for (const char* o : options)
        s.options.push_back(std::string(o));
    return {key, s, comment};
}

// The default stays an int64_t while the limits are kept as doubles, in the same two fields that
// decimals use.
Row integer(const char* key, int64_t def, int64_t lo, int64_t hi, int64_t step, const char* comment) {
    SettingSpec s;
    s.default_value = def;
    s.min = static_cast<double>(lo);
    s.max = static_cast<double>(hi);
    s.step = step;
    return {key, s, comment};
}

// Sets no step, so the spec keeps whatever SettingSpec starts with.
Row decimal(const char* key, double def, double lo, double hi, const char* comment) {
    SettingSpec s;
    s.default_value = def;
    s.min = lo;
    s.max = hi;
    return {key, s, comment};
}

Row flag(const char* key, bool def, const char* comment) {
    SettingSpec s;
    s.default_value = def;
    return {key, s, comment};
}

// In each row the default is one of its options or lies within its range (70 in 30 to 100 for
// "touch/opacity"); a new row has to keep to that.
std::vector<Row> build() {
    return {
        text("image/preset", "auto", {"auto", "normal", "low", "mobile"},
             "quality preset of the world; auto picks mobile on phones and normal elsewhere"),
        integer("image/ui_scale", 100, 80, 140, 10, "interface scale in percent (--ui-scale= wins at start-up)"),
        text("image/text_size", "normal", {"normal", "grand", "tres_grand"},
             "text size of the interface (--text-size= wins at start-up)"),
        text("image/hud_density", "standard", {"standard", "minimal"}, "how much the driving HUD shows"),
        text("image/touch_controls", "auto", {"auto", "always", "never"}, "when the on-screen touch controls show"),
        flag("image/reduced_motion", false, "interface motions reduced to fades"),
        decimal("sound/general", 1.0, 0.0, 1.0, "linear volume of the main bus"),
        decimal("sound/music", 1.0, 0.0, 1.0, "linear volume of the music bus"),
        decimal("sound/effects", 1.0, 0.0, 1.0, "linear volume of the effects bus (engine included)"),
        decimal("sound/ambience", 1.0, 0.0, 1.0, "linear volume of the city ambience and rain"),
        decimal("sound/interface", 1.0, 0.0, 1.0, "linear volume of the interface cues"),
        flag("touch/mirror", false, "touch controls with steering on the right and pedals on the left"),
        integer("touch/size", 100, 80, 130, 10, "size of the touch buttons in percent"),
        integer("touch/opacity", 70, 30, 100, 10, "opacity of the touch buttons in percent"),
        text("touch/steering", "buttons", {"buttons", "strip"}, "touch steering by two buttons or a sliding strip"),
        text("camera/shake", "normal", {"normal", "reduit", "desactive"}, "camera shake on impacts (not read yet)"),
        flag("camera/speed_effect", true, "field of view widening with speed (not read yet)"),
        integer("camera/fov", 75, 60, 95, 1, "camera field of view in degrees (not read yet)"),
        text("camera/view", "chase", {"chase", "cockpit"}, "camera placement (not read yet)"),
        flag("camera/vibration_pad", true, "pad rumble on impacts (not read yet)"),
        flag("camera/vibration_phone", true, "phone vibration on impacts (not read yet)"),
        flag("camera/bubbles", true, "speech bubbles over passengers (not read yet)"),
        text("camera/radio_on_start", "off", {"off", "last"}, "radio at the start of a session (not read yet)"),
    };
}

} // namespace

const std::vector<Row>& SettingsTable::rows() {
    // Built on first use, so it does not depend on the order in which other files' statics are
    // initialised.
    static const std::vector<Row> table = build();
    return table;
}

const Row* SettingsTable::find(std::string_view key) {
    // Compares the text, not the pointers, and the first match wins: a second row with the same
    // key would never be found.
    for (const Row& r : rows())
        if (key == r.key) return &r;
    return nullptr;
}

const SettingSpec& SettingsTable::spec(std::string_view key) {
    const Row* r = find(key);
    if (!r) {
        // The view need not end in a null character, so its length is passed along with it.
        std::fprintf(stderr, "SettingsTable: no built-in setting '%.*s'\n", int(key.size()), key.data());
        std::abort();
    }
    return r->spec;
}

} // namespace korvane
