#include "src/ui/settings/sound_levels.h"

namespace korvane {

namespace {

SoundLevels* installed = nullptr;

} // namespace

std::optional<SoundLevels::Row> SoundLevels::find(const std::string& id) const {
    for (Row& r : rows())
        if (r.id == id) return r;
    return std::nullopt;
}

SoundLevels& SoundLevels::current() {
    static BuiltinSoundLevels stand_in;
    return installed ? *installed : stand_in;
}

void SoundLevels::install(SoundLevels* levels) { installed = levels; }

std::vector<SoundLevels::Row> BuiltinSoundLevels::rows() const {
    return {
        {"general", "settings.sound.general", 1.0},     {"music", "settings.sound.music", 1.0},
        {"effects", "settings.sound.effects", 1.0},     {"ambience", "settings.sound.ambience", 1.0},
        {"interface", "settings.sound.interface", 1.0},
    };
}

// An id outside `rows` is refused before `applied_` is touched; a repeated id overwrites its
// entry, so each row has at most one.
bool BuiltinSoundLevels::apply_linear(const std::string& id, double v) {
    for (const Row& r : rows())
        if (r.id == id) {
            for (auto& [row, level] : applied_)
                if (row == id) {
                    level = v;
                    return true;
                }
            applied_.emplace_back(id, v);
            return true;
        }
    return false;
}

} // namespace korvane
