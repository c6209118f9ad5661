/*
 * Holds small text helpers that mostly stand alone. Both parsers answer bad input with nullopt and
 * demand that from_chars consumes the whole text. print_line builds on escape_control, which uses
 * str_format for control bytes without a short escape. trim returns a view into the caller's text,
 * so that text must outlive the result, while split returns owned strings.
 */
#include "engine/core/format.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kv {

std::string str_format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // vsnprintf uses up its va_list, so the measuring pass runs on a copy and the writing pass on
    // the original.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // One extra byte for the terminator, cut off again below: "%d" with 42 measures 2, writes
        // into 3 and keeps 2.
        out.resize(size_t(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(size_t(n));
    }
    va_end(args);
    return out;
}

std::optional<int64_t> parse_int(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars takes a minus sign but no plus.
    if (*begin == '+') ++begin;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // "12x" leaves ptr short of end, and a value beyond int64_t sets ec.
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return value;
}

std::optional<double> parse_double(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*begin == '+') ++begin;
    if (begin == end) return std::nullopt;
    // from_chars would accept "inf"/"nan": only digits, sign, point and exponent are numbers here.
    for (const char* p = begin; p != end; ++p) {
        char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')) return std::nullopt;
    }
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // "1-2" passes the character check, but from_chars stops after the 1, so it is refused here.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string escape_control(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // As signed char, UTF-8 bytes from 0x80 up would be negative and be taken for control
    // characters.
    for (unsigned char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7f)
            out += str_format("\\x%02x", unsigned(c));
        else
            out += char(c);
    }
    return out;
}

void print_line(std::string_view line) {
    // Escaping comes before the newline is added, so a newline inside the text cannot split the
    // line.
    std::string out = escape_control(line);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            // Empty parts are kept: "a,,b" split at the comma gives three parts, and empty text
            // gives one empty part.
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string_view trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n'))
        ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n'))
        --e;
    return text.substr(b, e - b);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool ends_with(std::string_view text, std::string_view suffix) {
    // The size check keeps the unsigned subtraction from wrapping.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace kv
