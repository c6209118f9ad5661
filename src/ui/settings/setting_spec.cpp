/*
 * Checks a candidate value against a setting's spec and returns it in the type of the default
 * value, or nothing when it is refused. Conversion comes first, and the options, range, step and
 * validator then see the converted value. A failed check refuses the value; it is not clamped or
 * rounded to fit.
 */
#include "src/ui/settings/setting_spec.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

std::optional<SettingValue> to_type(const SettingValue& value, const SettingValue& like) {
    if (std::holds_alternative<int64_t>(like)) {
        if (std::holds_alternative<int64_t>(value)) return value;
        if (auto d = std::get_if<double>(&value)) {
            // Whole numbers well inside the 64-bit range only.
            if (!std::isfinite(*d) || std::fabs(*d) > 9.0e15) return std::nullopt;
            const double rounded = std::round(*d);
            if (std::fabs(*d - rounded) > SettingSpec::INTEGER_TOLERANCE) return std::nullopt;
            return SettingValue(static_cast<int64_t>(rounded));
        }
        return std::nullopt;
    }
    if (std::holds_alternative<double>(like)) {
        if (auto i = std::get_if<int64_t>(&value)) return SettingValue(static_cast<double>(*i));
        if (auto d = std::get_if<double>(&value); d && std::isfinite(*d)) return value;
        return std::nullopt;
    }
    // Other kinds are not converted: the value must hold the same alternative as the default.
    if (value.index() != like.index()) return std::nullopt;
    return value;
}

double as_double(const SettingValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    return 0.0;
}

bool is_number(const SettingValue& v) {
    return std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v);
}

} // namespace

std::optional<SettingValue> SettingSpec::coerce(const SettingValue& value) const {
    std::optional<SettingValue> v = to_type(value, default_value);
    if (!v) return std::nullopt;
    // Variants are equal only when they hold the same type, so this comparison relies on the
    // conversion above.
    if (!options.empty() && std::find(options.begin(), options.end(), *v) == options.end()) return std::nullopt;
    if (is_number(*v)) {
        const double x = as_double(*v);
        if (min && x < *min) return std::nullopt;
        if (max && x > *max) return std::nullopt;
    }
    if (auto i = std::get_if<int64_t>(&*v); i && step && *step > 0) {
        // Steps count from the minimum, or from 0 without one: with minimum 5 and step 10, 25
        // passes (20 % 10 is 0) and 20 is refused (15 % 10 is 5).
        const int64_t origin = min ? static_cast<int64_t>(std::llround(*min)) : 0;
        int64_t rest = (*i - origin) % *step;
        if (rest < 0) rest += *step;
        if (rest != 0) return std::nullopt;
    }
    if (validator && !validator(*v)) return std::nullopt;
    return v;
}

} // namespace korvane
