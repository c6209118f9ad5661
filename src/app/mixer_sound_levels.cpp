/*
 * Answers SoundLevels from the audio code and keeps nothing itself: rows() copies the bus entries
 * afresh on each call, levels go to AudioBusRegistry by id, and the other two calls go to
 * AudioManager.
 */
#include "src/app/mixer_sound_levels.h"

#include "src/audio/audio_bus_registry.h"
#include "src/audio/audio_manager.h"

namespace korvane {

std::vector<SoundLevels::Row> MixerSoundLevels::rows() const {
    std::vector<Row> out;
    for (const AudioBusRegistry::Row& r : AudioBusRegistry::entries())
        out.push_back(Row{r.id, r.label_key, r.default_linear});
    return out;
}

void MixerSoundLevels::ensure_buses() { AudioManager::ensure_buses(); }

bool MixerSoundLevels::apply_linear(const std::string& id, double v) { return AudioBusRegistry::apply_linear(id, v); }

void MixerSoundLevels::reset_bus_levels() { AudioManager::reset_bus_levels(); }

} // namespace korvane
