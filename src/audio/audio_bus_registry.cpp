/*
 * Turns linear volume settings into bus levels on the audio server. Rows come from a fixed
 * built-in table and from a shared run-time list that register_row extends and reset empties. In
 * apply_all a setting passes from key through the lookup to apply_linear, which finds the row,
 * converts the value with level_db and writes the bus. Unknown ids travel as an empty Row, so
 * callers test empty() instead of catching an error.
 */
#include "src/audio/audio_bus_registry.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"
#include "src/audio/audio_manager.h"

namespace korvane {

namespace {

const std::vector<AudioBusRegistry::Row>& builtin() {
    static const std::vector<AudioBusRegistry::Row> rows = {
        {"general", "settings.sound.general", AudioManager::BUS_MASTER, 1.0, std::nullopt},
        {"music", "settings.sound.music", AudioManager::BUS_MUSIC, 1.0, std::nullopt},
        {"effects", "settings.sound.effects", AudioManager::BUS_SFX, 1.0, std::nullopt},
        {"ambience", "settings.sound.ambience", AudioManager::BUS_AMBIENCE, 1.0, std::nullopt},
        {"interface", "settings.sound.interface", AudioManager::BUS_INTERFACE, 1.0, std::nullopt},
    };
    return rows;
}

std::vector<AudioBusRegistry::Row>& registered() {
    static std::vector<AudioBusRegistry::Row> rows;
    return rows;
}

} // namespace

std::vector<AudioBusRegistry::Row> AudioBusRegistry::entries() {
    // A copy, so a lookup called from apply_all may register or reset rows without upsetting the
    // loop.
    std::vector<Row> all = builtin();
    all.insert(all.end(), registered().begin(), registered().end());
    return all;
}

AudioBusRegistry::Row AudioBusRegistry::find(std::string_view id) {
    for (const Row& r : builtin())
        if (r.id == id) return r;
    for (const Row& r : registered())
        if (r.id == id) return r;
    return Row{};
}

bool AudioBusRegistry::register_row(const std::string& id, const std::string& label_key, const std::string& bus,
                                    double default_linear, double design_db) {
    // An empty id is how find reports no match, so it cannot name a row. Searching both lists also
    // keeps a registered row from shadowing a built-in one.
    if (id.empty() || !find(id).empty()) return false;
    // clamp would let NaN through, so non-finite defaults become full volume first.
    const double d = std::isfinite(default_linear) ? std::clamp(default_linear, 0.0, 1.0) : 1.0;
    // The design level is stored even when the caller omits it: a row registered on "Music"
    // without one plays from 0 dB, not from the bus's -3 dB.
    registered().push_back(Row{id, label_key, bus, d, std::isfinite(design_db) ? design_db : 0.0});
    return true;
}

void AudioBusRegistry::reset() { registered().clear(); }

std::string AudioBusRegistry::key(std::string_view id) { return std::string(KEY_PREFIX) + std::string(id); }

double AudioBusRegistry::design_db(std::string_view id) {
    const Row row = find(id);
    if (row.empty()) return 0.0;
    if (row.design_db) return *row.design_db;
    return AudioManager::design_db(row.bus);
}

double AudioBusRegistry::level_db(std::string_view id, double v) {
    const double linear = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
    // The floor keeps log10 away from zero. For "music" at 0.5 this gives -6.02 + -3 = -9.02 dB.
    return 20.0 * std::log10(std::max(linear, MIN_LINEAR)) + design_db(id);
}

bool AudioBusRegistry::apply_linear(std::string_view id, double v) {
    const Row row = find(id);
    if (row.empty()) return false;
    kv::AudioServer& server = kv::AudioServer::instance();
    const int bus = server.bus_index(row.bus);
    // apply_all ignores this result, so a row whose bus does not exist yet is skipped without
    // notice; create the buses first.
    if (bus < 0) return false;
    server.set_bus_volume_db(bus, level_db(id, v));
    return true;
}

void AudioBusRegistry::apply_all(const SettingLookup& settings) {
    for (const Row& row : entries()) {
        // Calling an empty std::function throws, so without a lookup each row takes its default.
        std::optional<double> v = settings ? settings(key(row.id)) : std::nullopt;
        apply_linear(row.id, v ? *v : row.default_linear);
    }
}

} // namespace korvane
