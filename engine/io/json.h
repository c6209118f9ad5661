#pragma once
// JSON reading and writing over nlohmann-json, with line-numbered errors, a bounded
// nesting depth and getters that never throw.
//
// This header exposes nlohmann::json (as kv::Json) and is slow to compile: include it
// only from the .cpp files of loaders and writers, never from a widely included header.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kv {

using Json = nlohmann::json;

constexpr int JSON_MAX_DEPTH = 64;

struct JsonParseResult {
    bool ok = false;
    Json value;          // the document when ok
    int line = 0;        // 1-based line of the problem when not ok (0: not about a line)
    std::string message; // the parser's message, without position
    // "line 3: <message>", or the message alone when there is no line.
    std::string error_text() const;
};

// Parses a whole document. Documents nested deeper than max_depth arrays/objects are
// refused before parsing.
JsonParseResult json_parse(std::string_view text, int max_depth = JSON_MAX_DEPTH);
// Reads and parses a file ("cannot read '<path>'" when it cannot be read).
JsonParseResult json_parse_file(const std::string& path, int max_depth = JSON_MAX_DEPTH);

// Compact (indent < 0) or indented text; invalid UTF-8 in strings is replaced, never thrown.
std::string json_dump(const Json& value, int indent = -1);

// Typed readings of a value: the fallback for another type or a non-finite number.
double json_number(const Json& value, double fallback = 0.0);
// A whole number (an integral decimal such as 3.0 counts) within the 64-bit range.
int64_t json_int(const Json& value, int64_t fallback = 0);
std::string json_string(const Json& value, const std::string& fallback = "");
bool json_bool(const Json& value, bool fallback = false);
// Any value as text: a string as it is, null as "", anything else as compact JSON.
std::string json_to_text(const Json& value);

// The member `key` of an object (nullptr when `obj` is not an object or lacks it).
const Json* json_member(const Json& obj, std::string_view key);
// The member only when it is an array / an object.
const Json* json_array(const Json& obj, std::string_view key);
const Json* json_object(const Json& obj, std::string_view key);
// Typed readings of a member, the fallback when missing or of another type.
double json_get_number(const Json& obj, std::string_view key, double fallback = 0.0);
int64_t json_get_int(const Json& obj, std::string_view key, int64_t fallback = 0);
std::string json_get_string(const Json& obj, std::string_view key, const std::string& fallback = "");
bool json_get_bool(const Json& obj, std::string_view key, bool fallback = false);

} // namespace kv
