#pragma once
// OcclusionBuffer: a small depth picture of a view made on the CPU from solid boxes that lie
// inside opaque geometry (the occluders), to leave out what those boxes hide before it is
// drawn. Both sides are conservative: a buffer pixel takes an occluder's depth only where
// the box's outline covers the whole pixel, and then the box's farthest depth; a box is
// hidden only when every pixel its outline touches holds a depth nearer than its nearest
// point. Depths are the view's clip w (the distance along the view axis); an occluder reaching
// behind the camera hides by its part in front, a tested box reaching behind the near plane is
// never hidden.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/aabb.h"

namespace kv {

// A solid box of a node's geometry, in the node's space: `center` and its three half edges.
// `solid` holds the whole solid the box lies in, in the box's own frame (in_frame: metres from
// `center` along its half edges), so that it stays tight round a building turned on the
// ground: its faces are seen from outside only (culled from inside), so a camera inside
// `solid` may see through them and the box hides nothing.
struct OccluderBox {
    glm::vec3 center{0.f};
    glm::vec3 half[3] = {glm::vec3(0.f), glm::vec3(0.f), glm::vec3(0.f)};
    Aabb solid;

    // A point of the node's space in the box's own frame.
    glm::vec3 in_frame(const glm::vec3& p) const {
        glm::vec3 out(0.f);
        for (int k = 0; k < 3; ++k) {
            const float len = glm::length(half[k]);
            out[k] = len > 0.f ? glm::dot(p - center, half[k]) / len : 0.f;
        }
        return out;
    }
};

class OcclusionBuffer {
public:
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 90;
    // Boxes whose outline covers fewer buffer pixels hide too little to be worth their fill.
    static constexpr float MIN_OCCLUDER_PIXELS = 4.f;

    // Empties the picture.
    void clear();
    // Draws an occluder whose corners `clip_from_box` takes to the view's clip space, or the part
    // of it in front of the camera. False when it was left out (behind the camera or around it,
    // too small, off the picture).
    bool add(const OccluderBox& box, const glm::mat4& clip_from_box);
    // Whether the box `box` (in the space `clip_from_box` takes to clip space) lies wholly
    // behind what the occluders drawn so far cover.
    bool hides(const Aabb& box, const glm::mat4& clip_from_box) const;

    int occluders() const { return occluders_; }
    // The depth held at a pixel (column x from the left, row y from the bottom); a very large
    // value where nothing was drawn.
    float depth_at(int x, int y) const { return depth_[size_t(y) * WIDTH + size_t(x)]; }

private:
    std::vector<float> depth_ = std::vector<float>(size_t(WIDTH) * HEIGHT, FAR);
    int occluders_ = 0;
    bool any_ = false;
    static constexpr float FAR = 3.0e38f;
};

} // namespace kv
