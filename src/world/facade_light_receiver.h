#pragma once
// What a node of the group "facade_light" offers the day cycle: the share of lit windows
// (0..1, the evening's street light) and how wet the streets are (0..1).

namespace korvane {

class FacadeLightReceiver {
public:
    virtual ~FacadeLightReceiver() = default;
    virtual void set_facade_light(double lights, double wetness) = 0;
};

} // namespace korvane
