/*
 * Finds texts by key and fills in their named placeholders. Lookups go through find_text, which
 * asks the built-in table first and the registered one second. register_table refuses a key that
 * either table holds, so registering cannot hide or replace a text. Keys registered this way can
 * be taken out again with unregister_keys.
 */
#include "src/core/strings.h"

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace korvane {

namespace {

const char* const PASSENGER_NAMES[] = {
    "Aïcha", "Brice", "Mireille", "Junior", "Estelle", "Hervé", "Prisca", "Fabrice",
};

// The pointer refers into a table and holds only until that entry is erased, which is why t
// returns a copy.
const std::string* find_text(std::string_view key, const Strings::Table& registered) {
    const Strings::Table& builtin = Strings::builtin_table();
    if (auto it = builtin.find(key); it != builtin.end()) {
        return &it->second;
    }
    if (auto it = registered.find(key); it != registered.end()) {
        return &it->second;
    }
    return nullptr;
}

const std::string* find_arg(std::string_view name, const Strings::Args& args) {
    for (const auto& [arg_name, value] : args) {
        if (arg_name == name) {
            return &value;
        }
    }
    return nullptr;
}

// One pass over the template: every "{name}" with a value is replaced, the rest copied.
std::string fill(std::string_view text, const Strings::Args& args) {
    std::string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const size_t close = text.find('}', open + 1);
        // A brace that never closes is plain text, so the rest is copied unchanged.
        if (close == std::string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        // When there is no further brace this is npos, the largest size_t, and the test below is
        // false.
        const size_t inner_open = text.find('{', open + 1);
        if (inner_open < close) {
            // "{{name}": the first brace is plain text, the placeholder starts later.
            out.push_back('{');
            i = open + 1;
            continue;
        }
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (const std::string* value = find_arg(name, args)) {
            out.append(*value);
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        i = close + 1;
    }
    return out;
}

} // namespace

// A function-local static is created on first use, so registering does not depend on the
// initialisation order of other files.
Strings::Table& Strings::registered_() {
    static Table table;
    return table;
}

std::string Strings::t(std::string_view key, const Args& args) {
    const std::string* text = find_text(key, registered_());
    if (text == nullptr) {
        return kv::str_format(MISSING_FORMAT, std::string(key).c_str());
    }
    if (args.empty()) {
        return *text;
    }
    return fill(*text, args);
}

bool Strings::has_key(std::string_view key) { return find_text(key, registered_()) != nullptr; }

bool Strings::has_builtin(std::string_view key) { return builtin_table().count(key) > 0; }

bool Strings::register_table(std::string_view prefix, const Entries& entries) {
    std::string lead(prefix);
    if (!lead.empty() && lead.back() != '.') {
        lead.push_back('.');
    }
    Table& registered = registered_();
    // Entries gather here first, so returning on a clash leaves the registered table as it was. It
    // also catches a key given twice within the same entries.
    Table staged;
    for (const auto& [suffix, text] : entries) {
        std::string key = lead + suffix;
        if (has_builtin(key) || registered.count(key) > 0 || staged.count(key) > 0) {
            kv::log_error(kv::str_format(
                "Strings.register_table: duplicate key '%s' (nothing from this table was registered)", key.c_str()));
            return false;
        }
        staged.emplace(std::move(key), text);
    }
    // Every key was checked above, so merge moves all the entries across and none stays behind.
    registered.merge(staged);
    return true;
}

int64_t Strings::unregister_keys(const std::vector<std::string>& keys) {
    Table& registered = registered_();
    int64_t removed = 0;
    for (const std::string& key : keys) {
        removed += static_cast<int64_t>(registered.erase(key));
    }
    return removed;
}

std::vector<std::string> Strings::passenger_names() { return {std::begin(PASSENGER_NAMES), std::end(PASSENGER_NAMES)}; }

std::string Strings::boarding_key(int64_t n) { return kv::str_format(BOARDING_KEY_FORMAT, static_cast<int>(n)); }

int64_t Strings::count_boarding_lines() {
    int64_t n = 0;
    while (has_builtin(boarding_key(n + 1))) {
        ++n;
    }
    return n;
}

} // namespace korvane
