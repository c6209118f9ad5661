#pragma once
// What one settings key accepts: its default (whose type is the key's type), and
// optionally a list of allowed values, a range, an integer step and a validator.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/io/config_file.h"

namespace korvane {

using SettingValue = kv::ConfigValue;

struct SettingSpec {
    // A decimal counts as an integer when it lies this close to a whole number:
    // 120.0 (or 120.0000001) reads as 120, 120.5 and 120.01 are refused.
    static constexpr double INTEGER_TOLERANCE = 1e-6;

    SettingValue default_value = false;
    std::vector<SettingValue> options;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<int64_t> step; // integers only; counted from `min`, or 0 without one
    std::function<bool(const SettingValue&)> validator;

    // The value made to the key's type and checked against every rule, or nothing when it
    // does not pass. Bool takes only a bool; integer takes an integer or a finite decimal
    // within INTEGER_TOLERANCE of a whole number; decimal takes any finite number; text
    // takes only text.
    std::optional<SettingValue> coerce(const SettingValue& value) const;
};

} // namespace korvane
