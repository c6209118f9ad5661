#pragma once
// One physics step of car controls, as an input source hands it to the car. A freshly
// made record means "no input". The record does not clamp: the car clamps where it uses
// the values.

namespace korvane {

struct CarInput {
    double throttle = 0.0; // accelerator, 0 .. 1
    double brake = 0.0;    // brake, 0 .. 1; held at standstill it engages reverse
    double steer = 0.0;    // -1 full left .. +1 full right
    bool handbrake = false;
    bool horn = false;    // held; the car reacts to the press
    bool recover = false; // held; the car recovers after a short hold
};

} // namespace korvane
