#pragma once
// One parse of the game's command-line switches: a field per switch, the warnings of the
// parse, and the values derived from them. There is no shared instance: every reader
// parses anew with `from_command_line`, so all readers see the same values. A parse never
// fails: a refused or unknown switch adds a warning and leaves its field as it was.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/ui/kit/safe_area.h"

namespace korvane {

struct CliFlags {
    static constexpr double MAX_TIME_SCALE = 64.0;
    // The longest shift, service or soak a switch may ask for (a day), and the longest
    // real-time wait before or after an autopilot run (an hour); a longer value is ignored
    // with a warning, so that no switch can make a scripted run endless.
    static constexpr double MAX_SESSION_S = 86400.0;
    static constexpr double MAX_WAIT_S = 3600.0;
    static constexpr const char* DISTRICT_DOUALA = "douala_b";
    static constexpr const char* DISTRICT_GRID = "grid";
    static constexpr const char* MODE_SERVICE = "service";
    static constexpr const char* MODE_FREE = "free";
    static constexpr const char* MODE_SHIFT = "shift";
    static constexpr const char* PROFILE_PC = "pc";
    static constexpr const char* PROFILE_PHONE = "phone";
    static constexpr const char* TEXT_NORMAL = "normal";
    static constexpr const char* TEXT_GRAND = "grand";
    static constexpr const char* TEXT_TRES_GRAND = "tres_grand";
    static constexpr const char* MENU_WORLD_ON = "on";
    static constexpr const char* MENU_WORLD_OFF = "off";
    static constexpr const char* SETTINGS_NONE = "none";
    static constexpr int64_t UI_SCALE_MIN = 80;
    static constexpr int64_t UI_SCALE_MAX = 140;
    static constexpr int64_t UI_SCALE_STEP = 10;
    static constexpr double INSETS_MAX_PCT = 30.0;
    // Left, top, right, bottom.
    static constexpr std::array<float, 4> NOTCH_INSETS_PCT = SafeArea::NOTCH_INSETS_PCT;
    static constexpr const char* DEFAULT_DISTRICTS_DIR = "assets/districts";

    bool autopilot = false;
    double shift_seconds = 0.0; // 0: not given
    int64_t world_seed = 0;     // 0: not given
    double time_scale = 1.0;
    bool capture = false;
    bool print_stats = false;
    std::string brand_path;
    double start_delay = 0.0;
    double end_hold = 0.0;
    std::string district = DISTRICT_DOUALA;
    std::string district_path;
    std::string start_at;
    std::string quality = "normal";
    bool quality_given = false;
    std::string mode;
    double service_seconds = 0.0;
    double soak = 0.0;
    std::string profile;
    int64_t ui_scale = 0; // percent; 0: not given
    std::string text_size;
    std::array<float, 4> insets_pct = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom
    bool insets_given = false;
    bool notch = false;
    bool touch = false;
    std::string settings;
    std::string menu_world;
    bool ui_screens = false;
    bool ui_sweep = false;
    // One entry per refused or unknown switch, in argument order.
    std::vector<std::string> warnings;

    bool operator==(const CliFlags&) const = default;

    // A new record with every argument applied in order.
    static CliFlags parse(const std::vector<std::string>& args);
    // `parse` of the test override when it is not empty, else of `args`.
    static CliFlags from_command_line(const std::vector<std::string>& args);
    // The same over the user arguments stored with `set_user_args`.
    static CliFlags from_command_line();

    // Class-wide settings (main thread only).
    // The arguments the engine leaves for the game after taking its own options.
    static void set_user_args(std::vector<std::string> args);
    static const std::vector<std::string>& user_args();
    // While not empty, every `from_command_line` parses this list instead.
    static void set_test_args(std::vector<std::string> args);
    static const std::vector<std::string>& test_args();
    // Folder in which "--district=" looks for bundles; a relative folder is taken from the
    // game folder. An empty text restores the default.
    static void set_districts_dir(std::string dir);
    static const std::string& districts_dir();

    // `world_seed` when given, else the default seed.
    int64_t effective_seed() const;
    // `insets_pct` when given, else the notch insets with "--notch", else all 0.
    std::array<float, 4> effective_insets_pct() const;

    static bool is_valid_mode(std::string_view value);
    static bool is_valid_profile(std::string_view value);
    static bool is_valid_text_size(std::string_view value);
    static bool is_valid_menu_world(std::string_view value);
    static bool is_valid_quality(std::string_view value);
    static bool is_valid_ui_scale(std::string_view value);
    // "douala_b", "grid", or a plain id whose bundle manifest exists under `districts_dir`.
    static bool is_known_district(std::string_view value);

    // Applies one argument (exposed for the parse; tests go through `parse`).
    void apply(const std::string& arg);
};

} // namespace korvane
