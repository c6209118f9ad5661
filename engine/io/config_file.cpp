/*
 * Reads and writes settings as text: [section] headers followed by key=value lines, with typed
 * values. Sections and their entries sit in vectors, so file order is kept and lookups are linear
 * and exact. parse fills a separate ConfigFile and moves its sections in only when the whole text
 * was good, so a failed load or parse leaves the old contents and only sets error_. set_value
 * applies the same name rules as parse, and value_to_text writes forms that value_from_text can
 * tell apart, so that saved text can be read back.
 */
#include "engine/io/config_file.h"

#include <charconv>
#include <cmath>

#include "engine/core/format.h"
#include "engine/io/file_io.h"

namespace kv {

namespace {

// Counting '\r' as blank lets parse accept lines ending in "\r\n", since it splits at '\n' only.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view strip(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\n\r") != std::string_view::npos; }

// Blanks at either end are refused because parse strips them, and the name would read back as a
// different one.
bool valid_section_name(std::string_view s) {
    return !s.empty() && strip(s) == s && !has_line_break(s) && s.find(']') == std::string_view::npos;
}

// An '=' would end the key early when read back, and a leading '[', ';' or '#' would turn the line
// into a header or a comment.
bool valid_key_name(std::string_view s) {
    return !s.empty() && strip(s) == s && !has_line_break(s) && s.find('=') == std::string_view::npos &&
           s.front() != '[' && s.front() != ';' && s.front() != '#';
}

std::string decimal_text(double d) {
    // The shortest text that reads back as the same double, whatever the locale.
    char buf[64];
    // The result code is not checked: the shortest form of a double takes at most 24 characters,
    // well within the buffer.
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string text(buf, res.ptr);
    // Always show a decimal point so the value reads back as a decimal.
    if (text.find_first_of(".") == std::string::npos) {
        // The point goes before an exponent: 5 becomes "5.0", and "1e+30" becomes "1.0e+30".
        size_t e = text.find_first_of("eE");
        if (e == std::string::npos)
            text += ".0";
        else
            text.insert(e, ".0");
    }
    return text;
}

// Line breaks have to be escaped because parse cuts the text into lines before it looks at quotes.
// Bytes not listed here pass through unchanged.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

std::optional<std::string> unquote(std::string_view s, std::string* error) {
    // s starts with '"'.
    std::string out;
    // Starts past the opening quote. After the loop, i is on the closing quote, or at s.size()
    // when there was none.
    size_t i = 1;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') break;
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the escaped character, so an escaped quote does not end the text. A backslash
        // at the very end leaves i at s.size() and is reported as a missing quote.
        if (++i >= s.size()) break;
        switch (s[i]) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            if (error) *error = str_format("unknown escape '\\%c' in text", s[i]);
            return std::nullopt;
        }
    }
    if (i >= s.size()) {
        if (error) *error = "text without its closing quote";
        return std::nullopt;
    }
    // The closing quote must be the last character, so a comment after a quoted value is an error.
    if (i + 1 != s.size()) {
        if (error) *error = "unexpected characters after the closing quote";
        return std::nullopt;
    }
    return out;
}

} // namespace

// The form carries the type: quotes mark text and a decimal point marks a double. The text "true"
// is written with its quotes and stays apart from the bool.
std::string ConfigFile::value_to_text(const ConfigValue& value) {
    if (auto b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (auto i = std::get_if<int64_t>(&value)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&value)) return decimal_text(*d);
    return quote(std::get<std::string>(value));
}

// The order of the tests decides the type: quoted text, the two bool words, integer, then double.
// Bool words must be lower case.
std::optional<ConfigValue> ConfigFile::value_from_text(std::string_view text, std::string* error) {
    std::string_view s = strip(text);
    if (s.empty()) {
        if (error) *error = "missing value";
        return std::nullopt;
    }
    if (s.front() == '"') {
        auto str = unquote(s, error);
        if (!str) return std::nullopt;
        return ConfigValue(std::move(*str));
    }
    if (s == "true") return ConfigValue(true);
    if (s == "false") return ConfigValue(false);
    if (auto i = parse_int(s)) return ConfigValue(*i);
    // Signs and digits alone never fall through to the double below, where a large integer would
    // silently lose digits. 99999999999999999999 is beyond 64 bits and gives an error.
    if (s.find_first_not_of("+-0123456789") == std::string_view::npos) {
        if (error) *error = str_format("integer out of range '%.*s'", int(s.size()), s.data());
        return std::nullopt;
    }
    if (auto d = parse_double(s)) return ConfigValue(*d);
    if (error) *error = str_format("cannot read value '%.*s'", int(s.size()), s.data());
    return std::nullopt;
}

bool ConfigFile::load(const std::string& path) {
    std::string why;
    auto text = read_file(path, MAX_FILE_BYTES, &why);
    if (!text) {
        // The reason is placed after "it", so read_file has to supply a phrase that continues the
        // sentence.
        error_ = str_format("cannot read '%s': it %s", path.c_str(), why.c_str());
        return false;
    }
    return parse(*text);
}

bool ConfigFile::parse(std::string_view text) {
    ConfigFile parsed;
    Section* current = nullptr;
    int line_no = 0;
    size_t pos = 0;
    // The <= gives the part after the last '\n' a turn, even when it is empty. For "a\n", pos goes
    // 0, 2, 3 and the loop ends after two lines.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = strip(text.substr(pos, end - pos));
        pos = end + 1;
        ++line_no;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        // Sets the error on this object, not on parsed, which is thrown away when parse returns.
        auto fail = [&](const std::string& why) {
            error_ = str_format("line %d: %s", line_no, why.c_str());
            return false;
        };
        if (line.front() == '[') {
            // A lone "[" fails here too, so the line has at least two characters when size() - 2
            // is taken below.
            if (line.back() != ']') return fail("a section header must end with ']'");
            std::string name(strip(line.substr(1, line.size() - 2)));
            if (!valid_section_name(name)) return fail("bad section name");
            // A header seen before reopens its section, and later keys are merged into it.
            current = parsed.section_ptr(name);
            if (!current) {
                parsed.sections_.push_back({name, {}});
                // Adding a section may move the others in memory, so current is taken again after
                // each push_back.
                current = &parsed.sections_.back();
            }
            continue;
        }
        // Splits at the first '=', so the value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("expected 'key=value' or '[section]'");
        std::string key(strip(line.substr(0, eq)));
        if (!valid_key_name(key)) return fail("bad key name");
        if (!current) return fail(str_format("key '%s' outside any section", key.c_str()));
        std::string why;
        auto value = value_from_text(line.substr(eq + 1), &why);
        if (!value) return fail(why);
        bool replaced = false;
        for (Entry& e : current->entries)
            if (e.key == key) {
                e.value = std::move(*value); // a repeated key: the last one wins
                replaced = true;
                break;
            }
        if (!replaced) current->entries.push_back({key, std::move(*value)});
    }
    // Reached only when every line was good; from here the old sections are gone.
    sections_ = std::move(parsed.sections_);
    error_.clear();
    return true;
}

// Comments and spacing of a parsed file are not stored, so they do not come back. A section
// without entries is still written as a bare header.
std::string ConfigFile::to_text() const {
    std::string out;
    for (const Section& s : sections_) {
        if (!out.empty()) out += '\n';
        out += '[' + s.name + "]\n";
        for (const Entry& e : s.entries)
            out += e.key + '=' + value_to_text(e.value) + '\n';
    }
    return out;
}

bool ConfigFile::save(const std::string& path) const {
    std::string why;
    if (!write_file_atomic(path, to_text(), &why)) {
        error_ = str_format("cannot write '%s': %s", path.c_str(), why.c_str());
        return false;
    }
    error_.clear();
    return true;
}

// The pointer is good only until sections_ is changed.
ConfigFile::Section* ConfigFile::section_ptr(const std::string& name) {
    for (Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

const ConfigFile::Section* ConfigFile::section_ptr(const std::string& name) const {
    for (const Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

std::optional<ConfigValue> ConfigFile::find_value(const std::string& section, const std::string& key) const {
    if (const Section* s = section_ptr(section))
        for (const Entry& e : s->entries)
            if (e.key == key) return e.value;
    return std::nullopt;
}

// The fallback's type is not enforced: a stored integer 5 comes back as an integer even when the
// fallback is a double. Callers must check which type they hold.
ConfigValue ConfigFile::get_value(const std::string& section, const std::string& key,
                                  const ConfigValue& fallback) const {
    auto v = find_value(section, key);
    return v ? *v : fallback;
}

bool ConfigFile::set_value(const std::string& section, const std::string& key, const ConfigValue& value) {
    // All checks come before the section is created, so a refused call leaves no empty section
    // behind. It returns false without touching error_.
    if (!valid_section_name(section) || !valid_key_name(key)) return false;
    if (auto d = std::get_if<double>(&value); d && !std::isfinite(*d)) return false;
    Section* s = section_ptr(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (Entry& e : s->entries)
        if (e.key == key) {
            // Replaced in place: the key keeps its position, while the type of its value may
            // change.
            e.value = value;
            return true;
        }
    s->entries.push_back({key, value});
    return true;
}

bool ConfigFile::has_section(const std::string& section) const { return section_ptr(section) != nullptr; }

bool ConfigFile::has_section_key(const std::string& section, const std::string& key) const {
    return find_value(section, key).has_value();
}

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_)
        names.push_back(s.name);
    return names;
}

// An unknown section and one without entries both give an empty list; has_section tells them
// apart.
std::vector<std::string> ConfigFile::section_keys(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = section_ptr(section))
        for (const Entry& e : s->entries)
            keys.push_back(e.key);
    return keys;
}

void ConfigFile::erase_section_key(const std::string& section, const std::string& key) {
    Section* s = section_ptr(section);
    if (!s) return;
    std::erase_if(s->entries, [&](const Entry& e) { return e.key == key; });
    // A section goes with its last key. The pointer s must not be used after this call.
    if (s->entries.empty()) erase_section(section);
}

void ConfigFile::erase_section(const std::string& section) {
    std::erase_if(sections_, [&](const Section& s) { return s.name == section; });
}

} // namespace kv
