#pragma once
// UTF-8 helpers: code points, and accent-insensitive case folding of Latin letters.

#include <string>
#include <string_view>

namespace kv {

// Invalid or truncated sequences decode to U+FFFD, one per bad byte.
std::u32string utf8_decode(std::string_view text);
std::string utf8_encode(std::u32string_view text);
void utf8_append(std::string& out, char32_t cp);
size_t utf8_length(std::string_view text);
// The first `count` code points of `text`.
std::string utf8_prefix(std::string_view text, size_t count);

// Lower case for ASCII, Latin-1 and Latin Extended-A letters.
char32_t fold_case(char32_t cp);
// The base letter of an accented Latin letter ("é" -> "e"), lower case; other code points unchanged.
char32_t fold_accent(char32_t cp);
// Lower case and accent-free, for matching names: "Rue de l'Hôpital" -> "rue de l'hopital".
std::u32string fold_for_match(std::string_view text);
std::string fold_for_match_utf8(std::string_view text);

} // namespace kv
