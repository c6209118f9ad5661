#pragma once
// printf-style formatting into std::string, number parsing that never throws,
// and the one printer of scripted-run result lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

std::string str_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Whole-text parses: leading/trailing spaces are refused, as is any trailing junk.
std::optional<int64_t> parse_int(std::string_view text);
// Finite decimals only ("nan", "inf" and overflowing values like 1e400 are refused).
std::optional<double> parse_double(std::string_view text);

// Replaces control characters (below 0x20 and 0x7f) with \n, \t, \r or \xHH.
std::string escape_control(std::string_view text);

// Writes one whole line to stdout (control characters escaped) and flushes.
void print_line(std::string_view line);

std::vector<std::string> split(std::string_view text, char sep);
std::string_view trim(std::string_view text);
// ASCII letters in lower case; every other byte as it is.
std::string ascii_lower(std::string_view text);
bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);

} // namespace kv
