#pragma once
// ShadowProxyTrim: leaves out of a model's shadow proxy the flat details that cast nothing the
// face behind them does not already cast: windows, shutters and signs lying a few centimetres
// in front of a larger wall of the same direction that covers them wholly. In the sun's map the
// wall writes the same depth to within those centimetres, far inside the shadow bias.

#include <cstddef>

namespace kv {
struct Surface;
}

namespace korvane {

class ShadowProxyTrim {
public:
    ShadowProxyTrim() = delete;

    // How far in front of the covering face a detail may lie and still be left out.
    static constexpr float FLUSH_M = 0.06f;

    // Removes the covered details from an indexed triangle surface (positions only are read);
    // returns how many triangles were removed.
    static size_t apply(kv::Surface& surface);
};

} // namespace korvane
