// UiKit: French formatting of numbers, times, distances and penalties, and the spacing rule
// of French typography that every text follows.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "src/core/strings.h"
#include "src/ui/kit/ui_kit.h"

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

constexpr std::string_view NBSP = "\u00a0";
// Longest first, so "km/h" is not read as "km".
constexpr std::string_view UNITS[] = {"km/h", "FCFA", "min", "km", "m", "s", "%"};

bool is_word_char(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80 || c == '\'' || c == '/' || c == '_' || c == '{';
}

// Whether text[0..at) ends in a number: a digit, a "{name}" slot or a "%s"/"%d" slot.
bool ends_in_number(std::string_view text, size_t at) {
    if (at == 0) return false;
    const char c = text[at - 1];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '}') return true;
    return (c == 's' || c == 'd') && at >= 2 && text[at - 2] == '%';
}

// The length of the unit that starts text at `at` and ends a word there, or 0.
size_t unit_at(std::string_view text, size_t at) {
    for (std::string_view unit : UNITS) {
        if (text.substr(at, unit.size()) != unit) continue;
        const size_t end = at + unit.size();
        if (end == text.size() || !is_word_char(text[end])) return unit.size();
    }
    return 0;
}

} // namespace

std::string UiKit::french_spacing(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') {
            out += text[i];
            continue;
        }
        const bool before_colon = i + 1 < text.size() && text[i + 1] == ':';
        const bool before_unit = ends_in_number(text, i) && i + 1 < text.size() && unit_at(text, i + 1) > 0;
        if (before_colon || before_unit)
            out += NBSP;
        else
            out += ' ';
    }
    return out;
}

UiKit::KeyHint UiKit::split_key_hint(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return {"", std::string(text), false};
    size_t key_end = colon;
    for (;;) {
        if (key_end >= 1 && text[key_end - 1] == ' ') {
            key_end -= 1;
        } else if (key_end >= NBSP.size() && text.substr(key_end - NBSP.size(), NBSP.size()) == NBSP) {
            key_end -= NBSP.size();
        } else {
            break;
        }
    }
    return {std::string(text.substr(0, key_end)), std::string(text.substr(colon)), true};
}

std::string UiKit::join_key_hint(const std::string& key, const std::string& tail) {
    if (key.empty()) return tail;
    return key + std::string(NBSP) + tail;
}

std::string UiKit::format_int(int64_t n) {
    // The magnitude as unsigned, so the most negative value has digits too.
    uint64_t mag = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    std::string digits = std::to_string(mag);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += THOUSANDS_SEP;
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string UiKit::format_time(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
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
    if (rounded < 1000.0) return no_break(Strings::t("guidance.m", {{"m", std::to_string((long long)rounded)}}));
    double km = std::round(m / 100.0) / 10.0;
    return no_break(Strings::t("guidance.km", {{"km", format_decimal(km, 1)}}));
}

std::string UiKit::format_penalty(double v) {
    double tenths = v * 10.0;
    bool one = std::abs(tenths - std::round(tenths)) <= 0.01;
    return format_decimal(v, one ? 1 : 2);
}

} // namespace korvane
