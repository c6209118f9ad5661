#pragma once
// The French text table. Every text the player reads comes from here by key:
// a built-in table, plus texts registered at run time under a key prefix (the district
// bundle loader registers its place, street, label and landmark names).
//
// Class-wide, no instances. Lookups are safe from the offer worker thread as long as
// registration happens on the main thread while no offer task runs.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

class Strings {
public:
    // Named placeholder values for `t`, applied by name ("{name}" -> value).
    using Args = std::vector<std::pair<std::string, std::string>>;
    // Suffix -> text entries for `register_table`, registered in this order.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    using Table = std::map<std::string, std::string, std::less<>>;

    // The text shown for a key that no table holds ("??key??").
    static constexpr const char* MISSING_FORMAT = "??%s??";
    static constexpr const char* BOARDING_KEY_FORMAT = "boarding.%02d";
    static constexpr int BUILTIN_COUNT = 291;

    // The text of `key` with its "{name}" placeholders filled from `args` in one pass over
    // the text: a value is never scanned again, so a value holding "{...}" stays as it is.
    // Placeholders without a value stay; values without a placeholder are ignored. When a
    // name is given twice, the first value wins. Unknown key: "??key??", nothing filled.
    static std::string t(std::string_view key, const Args& args = {});

    // True when the built-in table or the registered texts hold `key`.
    static bool has_key(std::string_view key);
    static bool has(std::string_view key) { return has_key(key); }
    // The built-in table only.
    static bool has_builtin(std::string_view key);
    static const Table& builtin_table();

    // Adds texts under `prefix` ("place" and "place." both give "place.<suffix>"; an empty
    // prefix gives the suffixes themselves). All or nothing: a key already held by either
    // table refuses the whole table with an error, and nothing is registered.
    static bool register_table(std::string_view prefix, const Entries& entries);
    // Removes registered keys (built-in keys are never removed); returns how many were held.
    static int64_t unregister_keys(const std::vector<std::string>& keys);

    // A fresh copy of the eight passenger first names, in their fixed order.
    static std::vector<std::string> passenger_names();

    // Number of consecutive boarding lines "boarding.01", "boarding.02", ... in the
    // built-in table.
    static int64_t count_boarding_lines();
    // "boarding.%02d" of n.
    static std::string boarding_key(int64_t n);

private:
    static Table& registered_();
};

} // namespace korvane
