#pragma once
// MusicIntensity: whether the music plays its high layer. It rises when the car comes within
// MUSIC_NEAR_M of the destination with a passenger on board and falls again beyond
// MUSIC_FAR_M, or when nobody is on board.

#include <optional>

namespace korvane {

class MusicIntensity {
public:
    bool high() const { return high_; }
    // One report: the ground distance to the destination with a passenger on board, else
    // nothing. True when the intensity changed.
    bool update(std::optional<double> dest_distance_m);
    // Back to low; true when it was high.
    bool reset();

private:
    bool high_ = false;
};

} // namespace korvane
