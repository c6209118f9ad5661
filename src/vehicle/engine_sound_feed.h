#pragma once
// What the car feeds its engine sound. The car looks for a child node named
// "EngineSound" implementing this interface and calls it at the end of every physics
// step; without one there is simply no engine sound.

namespace korvane {

class EngineSoundFeed {
public:
    virtual ~EngineSoundFeed() = default;
    // speed in m/s; throttle as the input gave it (clamped to 0 .. 1 by the sound).
    virtual void update_from_car(double speed, double throttle) = 0;
};

} // namespace korvane
