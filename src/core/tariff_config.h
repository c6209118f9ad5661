#pragma once
// A district tariff: fourteen values read by name from a small JSON data file.
// A field the file leaves out keeps its default; a field of the wrong type or out of
// range is refused with an error and keeps its default.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct TariffConfig {
    // The two tariff files, relative to the game folder: timed shifts and services.
    static constexpr const char* SHIFT_PATH = "resources/tariff_douala.json";
    static constexpr const char* SERVICE_PATH = "resources/tariff_service.json";
    // A tariff file larger than this is refused (it is a few hundred bytes).
    static constexpr size_t MAX_RECORD_BYTES = size_t(64) << 10;

    int64_t base_fcfa = 500;
    double base_distance_m = 400.0;
    double base_time_s = 40.0;
    double per_m_fcfa = 1.1;
    double per_s_fcfa = 2.0;
    double approach_free_m = 100.0;
    double approach_per_m_fcfa = 0.6;
    double demand_cap = 1.5;
    int64_t round_up_to_fcfa = 100;
    double free_wait_s = 10.0;
    double wait_per_s_fcfa = 3.0;
    int64_t cancel_fee_fcfa = 300;
    int64_t damage_fee_fcfa = 100;
    // Tip as a share of the fare, by stars; stars without an entry tip nothing.
    std::map<int64_t, double> tip_rates = {{5, 0.2}, {4, 0.1}};

    // Reads a tariff file (a path relative to the game folder, or absolute). Nothing (with an error logged) when the
    // file is missing, is not JSON or is not an object.
    static std::optional<TariffConfig> load(const std::string& path);
    // The same from text; `source` names it in messages.
    static std::optional<TariffConfig> parse(std::string_view text, std::string_view source);
    // load(), or the defaults with the warning
    // "GameState: could not load <path>, using TariffConfig defaults".
    static TariffConfig load_or_defaults(const std::string& path);

    bool operator==(const TariffConfig&) const = default;
};

} // namespace korvane
