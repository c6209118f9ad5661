/*
 * Keeps the settings as values by "section/name" key and moves them between memory and a config
 * file. A key counts only if spec_for() finds a spec for it, and values pass through that spec's
 * coerce() on their way in. Keys read from the file without a spec wait in `pending_`, are written
 * back unchanged, and are adopted once a spec turns up. A file that cannot be accepted is rejected
 * whole, and an ephemeral store neither reads nor writes.
 */
#include "src/ui/settings/settings_store.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "src/core/brand_config.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_table.h"
#include "src/ui/settings/sound_levels.h"

namespace korvane {

namespace {

constexpr const char* SOUND_PREFIX = "sound/";

// "image/ui_scale" -> ("image", "ui_scale"); false when either part would be empty.
bool split_key(const std::string& key, std::string& section, std::string& name) {
    // Splits at the first slash only: "a/b/c" gives "a" and "b/c", while "image", "/x" and
    // "image/" are refused.
    const size_t slash = key.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == key.size()) return false;
    section = key.substr(0, slash);
    name = key.substr(slash + 1);
    return true;
}

bool in_scope(const std::string& key, const std::string& section) {
    // The slash is part of the comparison, so "image" does not cover a key such as "images/x". An
    // empty section covers all keys.
    return section.empty() || kv::starts_with(key, section + "/");
}

} // namespace

std::string SettingsStore::default_path() {
    return kv::path_join(kv::user_data_dir(kv::ascii_lower(BrandConfig::DEFAULT_NAME)),
                         BrandConfig::settings_file_name());
}

std::shared_ptr<SettingsStore> SettingsStore::for_run(const std::string& settings_flag, bool scripted_run) {
    auto store = std::make_shared<SettingsStore>();
    // A scripted run stays in memory even if a file is named. Only a file named by the flag sets
    // `named_file`, which later keeps reject() from moving it.
    if (scripted_run || settings_flag == PATH_NONE) {
        store->ephemeral = true;
    } else if (!settings_flag.empty()) {
        store->path = settings_flag;
        store->named_file = true;
    }
    return store;
}

std::optional<SettingSpec> SettingsStore::spec_for(const std::string& key) const {
    // The first source that knows the key wins: the fixed table, then keys registered at run time,
    // then sound levels, then key bindings.
    if (const SettingsTable::Row* row = SettingsTable::find(key)) return row->spec;
    if (auto it = extra_specs_.find(key); it != extra_specs_.end()) return it->second;
    if (kv::starts_with(key, SOUND_PREFIX)) {
        if (auto row = SoundLevels::current().find(key.substr(std::string_view(SOUND_PREFIX).size()))) {
            SettingSpec spec;
            spec.default_value = row->default_linear;
            spec.min = 0.0;
            spec.max = 1.0;
            return spec;
        }
    }
    if (Keybindings::is_setting_key(key)) return Keybindings::setting_spec();
    return std::nullopt;
}

SettingsLoadResult SettingsStore::load(const std::string& file_path) {
    path = file_path;
    values_.clear();
    pending_.clear();
    // A missing file is no failure: the store is simply empty and each key answers with its
    // default.
    if (ephemeral || !kv::file_exists(path)) return {};

    kv::ConfigFile file;
    if (!file.load(path)) return reject(file.last_error());

    // A file without a version counts as version 0 and goes through migrate().
    int64_t version = 0;
    if (auto v = file.find_value(META_SECTION, META_VERSION)) {
        const int64_t* i = std::get_if<int64_t>(&*v);
        if (!i) return reject("its version is not an integer");
        version = *i;
    }
    if (version < 0 || version > VERSION)
        return reject(kv::str_format("version %lld is not one this build reads", static_cast<long long>(version)));
    if (version < VERSION) migrate(version, file);

    // Gathered apart from the members, which are replaced only after the last key has passed.
    std::map<std::string, SettingValue> values;
    std::map<std::string, SettingValue> pending;
    for (const std::string& section : file.sections()) {
        if (section == META_SECTION) continue;
        for (const std::string& name : file.section_keys(section)) {
            const std::string key = section + "/" + name;
            const SettingValue raw = *file.find_value(section, name);
            std::optional<SettingSpec> spec = spec_for(key);
            if (!spec) {
                pending[key] = raw;
                continue;
            }
            std::optional<SettingValue> v = spec->coerce(raw);
            // One unacceptable value rejects the entire file, not just its own key.
            if (!v)
                return reject(kv::str_format("'%s' holds %s, which it does not accept", key.c_str(),
                                             kv::ConfigFile::value_to_text(raw).c_str()));
            values[key] = *v;
        }
    }
    values_ = std::move(values);
    pending_ = std::move(pending);
    return {};
}

SettingsLoadResult SettingsStore::reject(const std::string& why) {
    values_.clear();
    pending_.clear();
    // A file the user named is never moved. Going ephemeral makes save() skip it, so its content
    // survives.
    if (named_file) {
        ephemeral = true;
        kv::log_warning(kv::str_format("SettingsStore: %s was rejected (%s); this run keeps its settings in memory "
                                       "and leaves the file as it is",
                                       path.c_str(), why.c_str()));
    } else {
        const std::string aside = path + REJECTED_SUFFIX;
        if (kv::rename_file(path, aside)) {
            kv::log_warning(kv::str_format("SettingsStore: %s was rejected (%s); moved to %s, settings reset",
                                           path.c_str(), why.c_str(), aside.c_str()));
        } else {
            // The rejected file is still in place, so the run must not save over it.
            ephemeral = true;
            kv::log_warning(kv::str_format("SettingsStore: %s was rejected (%s) and could not be moved to %s; this "
                                           "run keeps its settings in memory",
                                           path.c_str(), why.c_str(), aside.c_str()));
        }
    }
    return {false, NOTICE_RESET};
}

void SettingsStore::migrate(int64_t /*file_version*/, kv::ConfigFile& /*file*/) {}

std::string SettingsStore::to_text() const {
    kv::ConfigFile file;
    file.set_value(META_SECTION, META_VERSION, VERSION);
    // Pending entries go in first and live values second, so a live value wins if both hold the
    // same key.
    std::map<std::string, SettingValue> merged = pending_;
    for (const auto& [key, value] : values_)
        merged[key] = value;
    std::string section, name;
    for (const auto& [key, value] : merged)
        if (split_key(key, section, name) && section != META_SECTION) file.set_value(section, name, value);
    return file.to_text();
}

bool SettingsStore::save() {
    last_error_.clear();
    // Not writing is the intended result here, so it counts as success.
    if (ephemeral) return true;
    const std::string folder = kv::path_parent(path);
    if (!folder.empty() && !kv::make_dirs(folder)) {
        last_error_ = kv::str_format("cannot create the folder '%s'", folder.c_str());
        return false;
    }
    if (!kv::write_file_atomic(path, to_text(), &last_error_)) {
        if (last_error_.empty()) last_error_ = "cannot write the file";
        return false;
    }
    return true;
}

std::optional<SettingValue> SettingsStore::get_value(const std::string& key) const {
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    std::optional<SettingSpec> spec = spec_for(key);
    if (!spec) return std::nullopt;
    // The key gained a spec after the file was read. Its raw value is tried once: if it fits, it
    // becomes a live value, else it is dropped and the default is returned. No signal goes out,
    // since this is only a late load.
    if (auto it = pending_.find(key); it != pending_.end()) {
        std::optional<SettingValue> v = spec->coerce(it->second);
        pending_.erase(it);
        if (v) {
            values_[key] = *v;
            return v;
        }
    }
    return spec->default_value;
}

bool SettingsStore::set_value(const std::string& key, const SettingValue& value) {
    std::optional<SettingSpec> spec = spec_for(key);
    if (!spec) return false;
    std::optional<SettingValue> v = spec->coerce(value);
    if (!v) return false;
    // Compared after coercion and against the default too: setting an untouched key to its default
    // stores nothing and announces nothing.
    if (get_value(key) == v) return true;
    values_[key] = *v;
    changed.emit(key, *v);
    return true;
}

void SettingsStore::reset_defaults(const std::string& section) {
    // The signals wait until both maps are done, because a handler may set values and so disturb
    // the loop over `values_`.
    std::vector<std::pair<std::string, SettingValue>> announced;
    for (auto it = values_.begin(); it != values_.end();) {
        if (!in_scope(it->first, section)) {
            ++it;
            continue;
        }
        std::optional<SettingSpec> spec = spec_for(it->first);
        // Only keys whose visible value really changes are announced; one stored at its default is
        // erased quietly.
        if (spec && !(it->second == spec->default_value)) announced.emplace_back(it->first, spec->default_value);
        it = values_.erase(it);
    }
    // Pending entries of the section go as well, or an old value would come back once its key
    // gained a spec.
    std::erase_if(pending_, [&](const auto& kv_pair) { return in_scope(kv_pair.first, section); });
    for (const auto& [key, def] : announced)
        changed.emit(key, def);
}

void SettingsStore::register_key(const std::string& key, const SettingValue& default_value,
                                 std::function<bool(const SettingValue&)> validator) {
    if (key.empty() || has_key(key)) return;
    SettingSpec spec;
    spec.default_value = default_value;
    spec.validator = std::move(validator);
    // A value loaded before its key was registered is taken over now; one that does not fit is
    // discarded.
    if (auto it = pending_.find(key); it != pending_.end()) {
        if (auto v = spec.coerce(it->second)) values_[key] = *v;
        pending_.erase(it);
    }
    // Stored last, as the move empties the spec that the coercion above still needs.
    extra_specs_[key] = std::move(spec);
}

} // namespace korvane
