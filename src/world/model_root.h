#pragma once
// The root node of every model made by ModelLibrary. `fallback` tells a box-built stand-in
// (no model file) from a loaded model, so callers can re-colour the stand-in's `Body`.

#include <string>

#include "engine/scene/node_3d.h"

namespace korvane {

class ModelRoot : public kv::Node3D {
public:
    explicit ModelRoot(std::string name, bool is_fallback = false)
        : kv::Node3D(std::move(name)), fallback(is_fallback) {}

    bool fallback = false;
};

} // namespace korvane
