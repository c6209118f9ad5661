// UiKit: French formatting of numbers, times, distances and penalties.

#include <cmath>
#include <cstdio>
#include <string>

#include "src/core/strings.h"
#include "src/ui/ui_kit.h"

namespace korvane {

namespace {

// Every ordinary space becomes a no-break space.
std::string no_break(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == ' ')
            out += UiKit::NO_BREAK_SPACE;
        else
            out += c;
    }
    return out;
}

} // namespace

std::string UiKit::format_int(int64_t n) {
    // The magnitude as unsigned, so the most negative value has digits too.
    uint64_t mag = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    std::string digits = std::to_string(mag);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so groups form from the right: 1234567 gets a separator
        // before indexes 1 and 4, and none before the first digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += THOUSANDS_SEP;
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string UiKit::format_time(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    // Rounding up keeps a started second visible: 59.2 gives 01:00, and 00:00 appears only when no
    // time is left or the input is negative.
    long long s = (long long)std::ceil(std::max(seconds, 0.0));
    char buf[48];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
    return buf;
}

std::string UiKit::format_decimal(double v, int digits) {
    if (!std::isfinite(v)) v = 0.0;
    digits = std::max(0, std::min(digits, 9));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string UiKit::format_distance(double meters) {
    if (!std::isfinite(meters)) meters = 0.0;
    double m = std::max(meters, 0.0);
    double rounded = std::round(m / 10.0) * 10.0; // halves away from zero
    // The unit follows the rounded value, so 1000 in metres is never shown: 994 gives 990, while
    // 995 rounds to 1000 and is written as 1,0 in kilometres.
    if (rounded < 1000.0) return no_break(Strings::t("guidance.m", {{"m", std::to_string((long long)rounded)}}));
    double km = std::round(m / 100.0) / 10.0;
    return no_break(Strings::t("guidance.km", {{"km", format_decimal(km, 1)}}));
}

std::string UiKit::format_penalty(double v) {
    double tenths = v * 10.0;
    // One decimal is enough when the value lies within 0.001 of a whole tenth: 1.5 gives 1,5 but
    // 1.25 gives 1,25. NaN fails the comparison and comes out as 0,00.
    bool one = std::abs(tenths - std::round(tenths)) <= 0.01;
    return format_decimal(v, one ? 1 : 2);
}

} // namespace korvane
