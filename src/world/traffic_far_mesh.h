#pragma once
// TrafficFarMesh: one mesh a traffic vehicle is drawn with from afar, beyond FAR_FROM_M of
// the camera, in place of its parts (body, lights, each wheel and tyre a draw of its own).
// It is the model's every surface moved into the model's space and merged by material kind,
// the wheels standing still as the file has them; the body's "pal_body" surfaces stay one
// surface of their own, so ModelLibrary::tint_body gives each copy its colour. Past that
// distance a wheel is under five pixels across: its spin and steering are not seen.
//
// Made once per model and shared. Null for a model without its file (the box stand-ins) or
// without wheels. Main thread only.

#include <memory>
#include <string_view>

namespace kv {
class Mesh;
}

namespace korvane {

class TrafficFarMesh {
public:
    TrafficFarMesh() = delete;

    // At 80 m a pixel of the normal view (65 degrees high over 720 pixels) is about 14 cm:
    // a wheel is under five pixels across and its turn under one.
    static constexpr float FAR_FROM_M = 80.f;

    static std::shared_ptr<kv::Mesh> of(std::string_view model);
};

} // namespace korvane
