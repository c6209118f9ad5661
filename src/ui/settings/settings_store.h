#pragma once
// The player's device settings: typed values under path-like keys ("image/ui_scale",
// "sound/music"), each checked against its spec, read from and written to the settings
// file, and announced on every real change.
//
// The settings file (korvane_settings.cfg in the per-user data folder, or the file named
// by "--settings="):
//
//   [meta]
//   version=1
//
//   [image]
//   text_size="grand"
//   ui_scale=120
//
// "meta" comes first, then every key in ascending order of its full text, so sections
// come in alphabetical order. A store key "a/b" is key "b" of section "a". Values are
// true/false, integers, decimals and double-quoted text in which \" \\ \n \t \r stand
// for a quote, a backslash, a line break, a tab and a carriage return (any other
// character stands for itself). Keys this build does not know are kept and written back.
//
// A file that cannot be read, whose version is not 0 or 1, or with a known key whose
// value does not pass is rejected whole: the store answers defaults and asks for the reset
// notice. So that nothing the player wrote is lost, the rejected default file is first
// moved aside to "<file>.bad" (the newest rejected file is kept there); a file named on
// the command line is never moved nor written over: that run keeps its settings in memory.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/signal.h"
#include "engine/io/config_file.h"
#include "src/ui/settings/setting_spec.h"

namespace korvane {

struct SettingsLoadResult {
    bool ok = true;
    std::string notice_key; // "" or the text key of the notice to show the player
    bool operator==(const SettingsLoadResult&) const = default;
};

class SettingsStore {
public:
    static constexpr int64_t VERSION = 1;
    static constexpr const char* META_SECTION = "meta";
    static constexpr const char* META_VERSION = "version";
    static constexpr const char* NOTICE_RESET = "settings.notice.reset";
    // Appended to a rejected file's path when it is moved aside.
    static constexpr const char* REJECTED_SUFFIX = ".bad";

    // korvane_settings.cfg in the per-user data folder; never follows a brand given on
    // the command line.
    static std::string default_path();
    // The "--settings=" value that keeps the settings in memory.
    static constexpr const char* PATH_NONE = "none";
    // The store a run uses, not loaded yet: in memory for scripted runs and for
    // "--settings=none"; else the file "--settings=<path>" names ("" when not given), or
    // the default file.
    static std::shared_ptr<SettingsStore> for_run(const std::string& settings_flag, bool scripted_run);

    // The file last loaded from and saved to.
    std::string path = default_path();
    // In memory: `load` reads nothing and `save` writes nothing.
    bool ephemeral = false;
    // The file was named by the player ("--settings="): a rejected one is left as it is
    // and the store goes in memory instead of moving it aside.
    bool named_file = false;

    // A stored value really changed (for a reset: the default).
    kv::Signal<const std::string&, const SettingValue&> changed;

    SettingsLoadResult load(const std::string& file_path);
    SettingsLoadResult load() { return load(path); }
    // True when the file was written (or the store is in memory); false on a write or
    // rename failure, which leaves the old file as it was.
    bool save();
    // The text `save` writes.
    std::string to_text() const;

    // The stored value, else the default; nothing for an unknown key.
    std::optional<SettingValue> get_value(const std::string& key) const;
    // False for an unknown key or a value that does not pass. Setting the value the key
    // already reads stores and announces nothing.
    bool set_value(const std::string& key, const SettingValue& value);
    bool has_key(const std::string& key) const { return spec_for(key).has_value(); }
    std::optional<SettingSpec> spec_for(const std::string& key) const;
    // Removes the stored values of one section ("" for all) and drops its pending values,
    // then announces, with its default, every key whose removed value differed from it.
    void reset_defaults(const std::string& section = "");
    // Adds a key at run time (one that already has a spec is left alone); a value of it
    // read from the file is adopted now when it passes, dropped when not.
    void register_key(const std::string& key, const SettingValue& default_value,
                      std::function<bool(const SettingValue&)> validator = nullptr);
    // Brings a file older than VERSION up to date; nothing to convert yet.
    void migrate(int64_t file_version, kv::ConfigFile& file);

    // Whether a value or a raw file value is held for the key (tests, the screen).
    bool is_stored(const std::string& key) const { return values_.count(key) != 0; }
    bool is_pending(const std::string& key) const { return pending_.count(key) != 0; }

    // Why the last `save` failed ("" after a success).
    const std::string& last_error() const { return last_error_; }

private:
    SettingsLoadResult reject(const std::string& why);

    mutable std::map<std::string, SettingValue> values_;
    mutable std::map<std::string, SettingValue> pending_;
    std::map<std::string, SettingSpec> extra_specs_;
    std::string last_error_;
};

} // namespace korvane
