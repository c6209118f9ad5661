#pragma once
// The game's own settings, each declared once: its key, what it accepts and what it is
// for. The settings store validates against this table, the settings pages take their
// defaults, options and ranges from it, and the tests walk it.

#include <string_view>
#include <vector>

#include "src/ui/settings/setting_spec.h"

namespace korvane {

class SettingsTable {
public:
    struct Row {
        const char* key;
        SettingSpec spec;
        const char* comment; // one line: what the setting does
    };

    // The built-in keys in their fixed order ("image/", "sound/", "touch/", "camera/").
    static const std::vector<Row>& rows();
    // The row of a built-in key, or null.
    static const Row* find(std::string_view key);
    // The spec of a built-in key; the table must hold it (a typo in the game's own code
    // is a programming error).
    static const SettingSpec& spec(std::string_view key);
};

} // namespace korvane
