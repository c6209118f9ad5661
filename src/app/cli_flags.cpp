/*
 * Turns the game's command-line switches into a CliFlags value and hands a chosen part of them to
 * LaunchOptions for the layers below. The user arguments, the test arguments and the districts
 * directory sit in process-wide stores, and whichever setter changes one of them parses the
 * arguments afresh and publishes again. Non-empty test arguments replace the user arguments both
 * there and in from_command_line. Parsing applies the arguments one by one from left to right; a
 * refused one leaves its field as it was and adds a warning, so a bad switch never stops the rest.
 */
#include "src/app/cli_flags.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/format.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "src/core/launch_options.h"
#include "src/core/tunables.h"

namespace korvane {

namespace {

// The stores are function-local statics, built on first use, so a setter called while other
// globals are still being initialised finds them ready.
std::vector<std::string>& user_args_store() {
    static std::vector<std::string> args;
    return args;
}

std::vector<std::string>& test_args_store() {
    static std::vector<std::string> args;
    return args;
}

std::string& districts_dir_store() {
    static std::string dir = CliFlags::DEFAULT_DISTRICTS_DIR;
    return dir;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, digits, an optional fraction, an optional exponent; then finite.
std::optional<double> parse_number(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // The digits before the point are required, so ".5" is refused, and so is a lone sign.
    size_t digits = i;
    while (i < n && is_digit(text[i]))
        ++i;
    if (i == digits) return std::nullopt;
    if (i < n && text[i] == '.') {
        ++i;
        size_t frac = i;
        while (i < n && is_digit(text[i]))
            ++i;
        // A point needs digits after it: "1.5" passes, "1." does not.
        if (i == frac) return std::nullopt;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exp = i;
        while (i < n && is_digit(text[i]))
            ++i;
        if (i == exp) return std::nullopt;
    }
    // The whole text must be used up, which refuses "10s" or a trailing space. Words such as "inf"
    // or "nan" already failed at the first digit check.
    if (i != n) return std::nullopt;
    return kv::parse_double(text); // refuses what overflows to infinity
}

// Optional sign followed by digits, within 64 bits.
std::optional<int64_t> parse_whole(std::string_view text) {
    // Skips the sign, if there is one. For an empty text i is 0 and for a lone "-" it is 1; both
    // equal the size and are refused on the next line.
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (!is_digit(text[k])) return std::nullopt;
    return kv::parse_int(text);
}

// Accepts lower-case ASCII letters, digits and underscores. Slashes and dots are refused, so an id
// joined to the districts directory names a direct child of it: "../x" does not get through.
bool is_plain_id(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || is_digit(c) || c == '_')) return false;
    return true;
}

// The value of a switch whose value ends at a second "=".
std::string_view first_field(std::string_view value) {
    // With "--shift-seconds=60=x" the value is "60=x" and this gives "60". Only the number
    // switches use it; paths and ids keep everything after their first "=".
    size_t eq = value.find('=');
    return eq == std::string_view::npos ? value : value.substr(0, eq);
}

const char* const SECONDS_AT_LEAST_0 = "ignored %s (a number of seconds of at least 0 is expected)";

// The layers below the composition root read what they need of the switches from here.
void publish_launch_options() {
    // Has to read the stores after the caller has changed them, hence the setters store first and
    // publish second. The parse starts from a fresh CliFlags, so nothing of an earlier publication
    // lingers. Its warnings are not passed on; a caller that wants them parses for itself.
    const std::vector<std::string>& args = test_args_store().empty() ? user_args_store() : test_args_store();
    const CliFlags flags = CliFlags::parse(args);
    LaunchOptions options;
    options.args = args;
    options.shift_seconds = flags.shift_seconds;
    options.seed = flags.effective_seed();
    options.autopilot = flags.autopilot;
    options.capture = flags.capture;
    options.ui_screens = flags.ui_screens;
    options.ui_sweep = flags.ui_sweep;
    options.settings = flags.settings;
    options.profile = flags.profile;
    options.ui_scale = flags.ui_scale;
    options.text_size = flags.text_size;
    options.touch = flags.touch;
    options.insets_pct = flags.effective_insets_pct();
    options.district = flags.district;
    options.district_path = flags.district_path;
    // Resolved the same way as in is_known_district, so the directory published is the one in
    // which "--district=" was checked.
    options.districts_dir = kv::resource_path(CliFlags::districts_dir());
    options.start_at = flags.start_at;
    options.quality = flags.quality;
    options.quality_given = flags.quality_given;
    LaunchOptions::publish(std::move(options));
}

} // namespace

void CliFlags::set_user_args(std::vector<std::string> args) {
    user_args_store() = std::move(args);
    publish_launch_options();
}
const std::vector<std::string>& CliFlags::user_args() { return user_args_store(); }
// An empty list ends the override: the user arguments count again, as they were kept meanwhile.
void CliFlags::set_test_args(std::vector<std::string> args) {
    test_args_store() = std::move(args);
    publish_launch_options();
}
const std::vector<std::string>& CliFlags::test_args() { return test_args_store(); }

// An empty name restores the default. The new directory can change which "--district=" values are
// accepted, so the arguments are parsed again for publication; a CliFlags parsed earlier keeps its
// old answer.
void CliFlags::set_districts_dir(std::string dir) {
    districts_dir_store() = dir.empty() ? std::string(DEFAULT_DISTRICTS_DIR) : std::move(dir);
    publish_launch_options();
}
const std::string& CliFlags::districts_dir() { return districts_dir_store(); }

// When a value switch is repeated the last accepted value wins: "--seed=5 --seed=x" leaves 5 and
// adds one warning.
CliFlags CliFlags::parse(const std::vector<std::string>& args) {
    CliFlags flags;
    for (const std::string& arg : args)
        flags.apply(arg);
    return flags;
}

// Test arguments take precedence even over a list the caller passes in explicitly.
CliFlags CliFlags::from_command_line(const std::vector<std::string>& args) {
    const auto& override_args = test_args_store();
    return parse(override_args.empty() ? args : override_args);
}

CliFlags CliFlags::from_command_line() { return from_command_line(user_args_store()); }

// A world_seed of 0 means no seed of its own, so "--seed=0" is accepted but plays with
// DEFAULT_SEED.
int64_t CliFlags::effective_seed() const { return world_seed != 0 ? world_seed : Tunables::DEFAULT_SEED; }

// Explicit insets win over "--notch" whatever their order, even when all four are 0; that is why
// insets_given is tested rather than the values.
std::array<float, 4> CliFlags::effective_insets_pct() const {
    if (insets_given) return insets_pct;
    if (notch) return NOTCH_INSETS_PCT;
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

bool CliFlags::is_valid_mode(std::string_view v) { return v == MODE_SERVICE || v == MODE_FREE || v == MODE_SHIFT; }
bool CliFlags::is_valid_profile(std::string_view v) { return v == PROFILE_PC || v == PROFILE_PHONE; }
bool CliFlags::is_valid_text_size(std::string_view v) {
    return v == TEXT_NORMAL || v == TEXT_GRAND || v == TEXT_TRES_GRAND;
}
bool CliFlags::is_valid_menu_world(std::string_view v) { return v == MENU_WORLD_ON || v == MENU_WORLD_OFF; }
bool CliFlags::is_valid_quality(std::string_view v) {
    return v == "normal" || v == "low" || v == "mobile" || v == "auto";
}

bool CliFlags::is_valid_ui_scale(std::string_view v) {
    if (v.empty()) return false;
    for (char c : v)
        if (!is_digit(c)) return false;
    // Digits alone may still be too many for 64 bits, so the parse result is tested before it is
    // used. The step is counted from 0, not from UI_SCALE_MIN.
    auto n = kv::parse_int(v);
    return n && *n >= UI_SCALE_MIN && *n <= UI_SCALE_MAX && *n % UI_SCALE_STEP == 0;
}

// The two built-in names pass without a look at the disk. Others need a plain id and a
// manifest.json in their directory; the contents of the manifest are not read here.
bool CliFlags::is_known_district(std::string_view v) {
    if (v == DISTRICT_DOUALA || v == DISTRICT_GRID) return true;
    if (!is_plain_id(v)) return false;
    std::string dir = kv::resource_path(districts_dir());
    return kv::file_exists(kv::path_join(kv::path_join(dir, std::string(v)), "manifest.json"));
}

// Handles one argument: the first matching case sets its field or adds a warning, and the chain
// ends there.
void CliFlags::apply(const std::string& arg) {
    const std::string_view a(arg);
    // Warnings show the argument with its control characters escaped: a value holding a
    // line break must not forge a line of its own on the terminal.
    const std::string shown = kv::escape_control(arg);
    const char* s = shown.c_str();
    // Passes exactly one argument, so its formats may hold a single %s; messages with more values
    // call str_format directly.
    auto warn = [&](const char* fmt) { warnings.push_back(kv::str_format(fmt, s)); };
    // A value switch: true when `a` starts with `prefix`, with `value` the rest.
    std::string_view value;
    auto is = [&](std::string_view prefix) {
        if (!kv::starts_with(a, prefix)) return false;
        // A view into `arg`, valid only during this call; the string fields assigned from it take
        // copies.
        value = a.substr(prefix.size());
        return true;
    };
    // A length in seconds, positive or at least 0, up to `most`.
    auto seconds = [&](double& field, bool positive, double most) {
        // Too large a length is ignored, not cut down to `most`. With `positive`, 0 is refused as
        // well: "--shift-seconds=0" warns, while "--service-seconds=0" is accepted.
        auto v = parse_number(first_field(value));
        if (!v || !(positive ? *v > 0.0 : *v >= 0.0))
            warn(positive ? "ignored %s (a positive number of seconds is expected)" : SECONDS_AT_LEAST_0);
        else if (*v > most)
            warnings.push_back(kv::str_format("ignored %s (at most %.0f seconds are allowed)", s, most));
        else
            field = *v;
    };

    if (a == "--autopilot") {
        autopilot = true;
    } else if (a == "--capture") {
        capture = true;
    } else if (a == "--print-stats") {
        print_stats = true;
    } else if (is("--shift-seconds=")) {
        seconds(shift_seconds, true, MAX_SESSION_S);
    } else if (is("--seed=")) {
        auto v = parse_whole(first_field(value));
        if (v && *v >= 0)
            world_seed = *v;
        else
            warn("ignored %s (a non-negative integer is expected)");
    } else if (is("--time-scale=")) {
        auto v = parse_number(first_field(value));
        if (!v || !(*v >= 1.0)) {
            warn("ignored %s (a number of at least 1 is expected)");
        } else {
            // Unlike the lengths in seconds, too large a scale is clamped and still takes effect,
            // with a warning. One below 1, such as 0.5, is ignored rather than raised.
            time_scale = std::min(*v, MAX_TIME_SCALE);
            if (*v > MAX_TIME_SCALE)
                warnings.push_back(kv::str_format("clamped %s to %g (the largest time scale)", s, MAX_TIME_SCALE));
        }
    } else if (is("--start-delay=")) {
        seconds(start_delay, false, MAX_WAIT_S);
    } else if (is("--end-hold=")) {
        seconds(end_hold, false, MAX_WAIT_S);
    } else if (is("--brand=")) {
        if (!value.empty())
            brand_path = value;
        else
            warn("ignored %s (a path is expected)");
    } else if (is("--district=")) {
        if (is_known_district(value)) {
            district = value;
        } else {
            warnings.push_back(
                kv::str_format("ignored %s (%s, %s or a district that has a bundle under %s is expected)", s,
                               DISTRICT_DOUALA, DISTRICT_GRID, districts_dir().c_str()));
        }
    } else if (is("--district-path=")) {
        if (!value.empty())
            district_path = value;
        else
            warn("ignored %s (a directory is expected)");
    } else if (is("--start-at=")) {
        if (!value.empty())
            start_at = value;
        else
            warn("ignored %s (a place id is expected)");
    } else if (is("--quality=")) {
        if (is_valid_quality(value)) {
            quality = value;
            // Records that a quality was asked for, which the value alone cannot tell when it
            // equals the default. A refused value does not set it.
            quality_given = true;
        } else {
            warnings.push_back(
                kv::str_format("ignored %s (%s, %s, %s or %s is expected)", s, "low", "normal", "mobile", "auto"));
        }
    } else if (is("--mode=")) {
        if (is_valid_mode(value))
            mode = value;
        else
            warnings.push_back(
                kv::str_format("ignored %s (%s, %s or %s is expected)", s, MODE_SERVICE, MODE_FREE, MODE_SHIFT));
    } else if (is("--service-seconds=")) {
        seconds(service_seconds, false, MAX_SESSION_S);
    } else if (is("--soak=")) {
        seconds(soak, false, MAX_SESSION_S);
    } else if (is("--profile=")) {
        if (is_valid_profile(value))
            profile = value;
        else
            warnings.push_back(kv::str_format("ignored %s (%s or %s is expected)", s, PROFILE_PC, PROFILE_PHONE));
    } else if (is("--ui-scale=")) {
        if (is_valid_ui_scale(value)) {
            // The dereference relies on is_valid_ui_scale having just parsed the same text
            // successfully.
            ui_scale = *kv::parse_int(value);
        } else {
            warnings.push_back(kv::str_format("ignored %s (an integer from %d to %d in steps of %d is expected)", s,
                                              int(UI_SCALE_MIN), int(UI_SCALE_MAX), int(UI_SCALE_STEP)));
        }
    } else if (is("--text-size=")) {
        if (is_valid_text_size(value))
            text_size = value;
        else
            warnings.push_back(
                kv::str_format("ignored %s (%s, %s or %s is expected)", s, TEXT_NORMAL, TEXT_GRAND, TEXT_TRES_GRAND));
    } else if (is("--insets=")) {
        std::vector<std::string> parts = kv::split(value, ',');
        // The parts are gathered here first, so a bad one leaves insets_pct wholly unchanged.
        // "0,5,0,3" gives left 0, top 5, right 0, bottom 3; "1,2,3" fails on the count, and
        // "1,2,3,4=x" on its last part.
        std::array<float, 4> got{};
        bool ok = parts.size() == 4;
        for (size_t i = 0; ok && i < 4; ++i) {
            auto v = parse_number(parts[i]);
            ok = v && *v >= 0.0 && *v <= INSETS_MAX_PCT;
            if (ok) got[i] = float(*v);
        }
        if (ok) {
            insets_pct = got;
            insets_given = true;
        } else {
            warnings.push_back(
                kv::str_format("ignored %s (four percentages from 0 to %d, left,top,right,bottom, are expected)", s,
                               int(INSETS_MAX_PCT)));
        }
    } else if (a == "--notch") {
        notch = true;
    } else if (a == "--touch") {
        touch = true;
    } else if (is("--settings=")) {
        if (!value.empty())
            settings = value;
        else
            warnings.push_back(kv::str_format("ignored %s (a file path or %s is expected)", s, SETTINGS_NONE));
    } else if (is("--menu-world=")) {
        if (is_valid_menu_world(value))
            menu_world = value;
        else
            warnings.push_back(kv::str_format("ignored %s (%s or %s is expected)", s, MENU_WORLD_ON, MENU_WORLD_OFF));
    } else if (a == "--ui-screens") {
        ui_screens = true;
    } else if (a == "--ui-sweep") {
        ui_sweep = true;
    } else if (kv::starts_with(a, "--")) {
        // Also reached by a plain switch given a value ("--touch=1") and by a value switch without
        // its "=" ("--seed"), since neither matches its case above.
        warn("unknown flag %s");
    } else {
        warn("ignored %s (game switches begin with --)");
    }
}

} // namespace korvane
