#pragma once
// A configuration file of sections and typed keys.
//
//   ; comment (also "#")
//   [section]
//   flag=true
//   count=42
//   scale=1.25
//   name="text with \"escapes\"\n"
//
// Values are bool (true/false), integers (64-bit), decimals (written with a '.', with as
// many digits as it takes to read back the same double) and double-quoted text with the
// escapes \" \\ \n \t \r. Sections and keys keep the order they were read or first set
// in, so keys this build does not know survive a load and a save unchanged. Comments and
// blank lines are not kept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv {

using ConfigValue = std::variant<bool, int64_t, double, std::string>;

class ConfigFile {
public:
    // A settings file larger than this is refused (it is a few hundred bytes).
    static constexpr size_t MAX_FILE_BYTES = size_t(1) << 20;

    // Replaces the content with the file's. On failure (unreadable or malformed) the
    // content is left as it was, false returns and last_error() tells why
    // ("line 3: ..." for a malformed line).
    bool load(const std::string& path);
    bool parse(std::string_view text);
    // Writes the content through an atomic write; false (with last_error()) on failure.
    bool save(const std::string& path) const;
    std::string to_text() const;
    const std::string& last_error() const { return error_; }

    std::optional<ConfigValue> find_value(const std::string& section, const std::string& key) const;
    ConfigValue get_value(const std::string& section, const std::string& key, const ConfigValue& fallback) const;
    // False for a name that cannot be written (empty, with a line break, '=' in a key,
    // ']' in a section, surrounding spaces, or a key starting with '[', ';' or '#').
    bool set_value(const std::string& section, const std::string& key, const ConfigValue& value);
    bool has_section(const std::string& section) const;
    bool has_section_key(const std::string& section, const std::string& key) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> section_keys(const std::string& section) const;
    // Erasing the last key of a section erases the section.
    void erase_section_key(const std::string& section, const std::string& key);
    void erase_section(const std::string& section);
    void clear() { sections_.clear(); }

    // The text form of a value as written in the file, and its reading back.
    static std::string value_to_text(const ConfigValue& value);
    static std::optional<ConfigValue> value_from_text(std::string_view text, std::string* error = nullptr);

private:
    struct Entry {
        std::string key;
        ConfigValue value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    Section* section_ptr(const std::string& name);
    const Section* section_ptr(const std::string& name) const;

    std::vector<Section> sections_;
    mutable std::string error_;
};

} // namespace kv
