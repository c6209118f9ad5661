#pragma once
// MixerSoundLevels: the settings' sound levels on the real mixer: the volume rows of
// AudioBusRegistry and its bus levels. main.cpp installs one for the whole run.

#include "src/ui/settings/sound_levels.h"

namespace korvane {

class MixerSoundLevels : public SoundLevels {
public:
    std::vector<Row> rows() const override;
    void ensure_buses() override;
    bool apply_linear(const std::string& id, double v) override;
    void reset_bus_levels() override;
};

} // namespace korvane
