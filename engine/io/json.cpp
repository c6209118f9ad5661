/*
 * Turns text into a Json value with errors reported by line, and reads values without throwing on
 * a wrong type. Parsing takes two passes: a bracket scan refuses documents nested too deep, then
 * the library parses and its exceptions become a JsonParseResult. The typed readers build on each
 * other: a json_get_ function finds the member through json_member and hands it to the matching
 * value reader, so a missing member and one of the wrong type both end in the caller's fallback.
 */
#include "engine/io/json.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/io/file_io.h"

namespace kv {

namespace {

int line_at(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

// Finds the first array or object opened deeper than max_depth, outside strings.
// Returns its byte offset, or npos.
size_t too_deep_at(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets after it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{') {
            // With max_depth 2, "[[[" stops at offset 2, where depth becomes 3. Exactly max_depth
            // levels pass.
            if (++depth > max_depth) return i;
        } else if (c == ']' || c == '}') {
            // Stray closing brackets must not push the depth below zero, or later openings would
            // be undercounted. The parser reports them afterwards.
            depth = std::max(0, depth - 1);
        }
    }
    return std::string_view::npos;
}

// nlohmann's message is "[json.exception.parse_error.N] parse error at line L, column C: what".
std::string strip_position(const std::string& what) {
    size_t at = what.find("parse error");
    if (at == std::string::npos) return what;
    // The search starts at "parse error" to pass over the bracketed prefix; the text after the
    // next ": " is kept. A message of another shape is returned whole.
    size_t colon = what.find(": ", at);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

} // namespace

std::string JsonParseResult::error_text() const {
    return line > 0 ? str_format("line %d: %s", line, message.c_str()) : message;
}

JsonParseResult json_parse(std::string_view text, int max_depth) {
    JsonParseResult r;
    // The scan comes first, so a text that is both malformed and too deep can be reported as too
    // deep even when the syntax error stands earlier.
    size_t deep = too_deep_at(text, max_depth);
    if (deep != std::string_view::npos) {
        r.line = line_at(text, deep);
        r.message = str_format("nested deeper than %d levels", max_depth);
        return r;
    }
    try {
        r.value = Json::parse(text.begin(), text.end());
        r.ok = true;
    } catch (const Json::parse_error& e) {
        // e.byte is the 1-based index of the last character read.
        r.line = line_at(text, e.byte > 0 ? e.byte - 1 : 0);
        r.message = strip_position(e.what());
        r.value = Json();
    } catch (const std::exception& e) {
        // The line stays 0 here, so error_text gives the message alone.
        r.message = e.what();
        r.value = Json();
    }
    return r;
}

JsonParseResult json_parse_file(const std::string& path, int max_depth) {
    auto text = read_file(path);
    if (!text) {
        JsonParseResult r;
        r.message = str_format("cannot read '%s'", path.c_str());
        return r;
    }
    return json_parse(*text, max_depth);
}

std::string json_dump(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

double json_number(const Json& value, double fallback) {
    if (!value.is_number()) return fallback;
    // Integers are converted too; beyond 2^53 the double may be a rounded neighbour.
    double d = value.get<double>();
    return std::isfinite(d) ? d : fallback;
}

int64_t json_int(const Json& value, int64_t fallback) {
    if (value.is_number_integer()) {
        // The library keeps integers above INT64_MAX as unsigned. Reading 9223372036854775808 as
        // int64_t would not keep its value, so the fallback is returned.
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) return fallback;
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        // 3.0 gives 3, while 3.5 gives the fallback. The range is tested before the cast because
        // converting a double that does not fit is undefined.
        double d = value.get<double>();
        // 2^63 is the first double above the range.
        if (std::isfinite(d) && d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return int64_t(d);
    }
    return fallback;
}

std::string json_string(const Json& value, const std::string& fallback) {
    return value.is_string() ? value.get<std::string>() : fallback;
}

bool json_bool(const Json& value, bool fallback) { return value.is_boolean() ? value.get<bool>() : fallback; }

std::string json_to_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return json_dump(value);
}

// The pointer refers into `obj`: it must not be used after `obj` is destroyed or the member is
// erased, so do not pass a temporary and keep the result.
const Json* json_member(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

const Json* json_array(const Json& obj, std::string_view key) {
    const Json* m = json_member(obj, key);
    // An empty array still gives a pointer; nullptr means missing or of another type.
    return m && m->is_array() ? m : nullptr;
}

const Json* json_object(const Json& obj, std::string_view key) {
    const Json* m = json_member(obj, key);
    return m && m->is_object() ? m : nullptr;
}

double json_get_number(const Json& obj, std::string_view key, double fallback) {
    const Json* m = json_member(obj, key);
    return m ? json_number(*m, fallback) : fallback;
}

int64_t json_get_int(const Json& obj, std::string_view key, int64_t fallback) {
    const Json* m = json_member(obj, key);
    // A member that is present but null also yields the fallback, as json_int accepts numbers
    // only.
    return m ? json_int(*m, fallback) : fallback;
}

std::string json_get_string(const Json& obj, std::string_view key, const std::string& fallback) {
    const Json* m = json_member(obj, key);
    return m ? json_string(*m, fallback) : fallback;
}

bool json_get_bool(const Json& obj, std::string_view key, bool fallback) {
    const Json* m = json_member(obj, key);
    return m ? json_bool(*m, fallback) : fallback;
}

} // namespace kv
