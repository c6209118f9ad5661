#pragma once
// DrawRange: the draw distance of a node that stands for things spread over a patch of the
// ground (the copies of a cell, a chunk's street furniture): the renderer measures the
// distance to the centre of the node's bounds, so the limit is pushed out by how far they
// reach from it in plan, and the things at their edge are drawn as far as one standing alone.

namespace kv {
struct Aabb;
class VisualInstance3D;
} // namespace kv

namespace korvane {

class DrawRange {
public:
    DrawRange() = delete;

    // How far the corners of `box` stand from its centre in plan: half its plan diagonal.
    static float reach(const kv::Aabb& box);
    // Draws `node` only while the camera is within `range` of what it holds, and `slack`
    // beyond: its draw distance `range`, its margin the reach of the bounds of `measured`
    // (null: the node's own) plus `slack`.
    static void set(kv::VisualInstance3D& node, float range, float slack = 0.f,
                    const kv::VisualInstance3D* measured = nullptr);
};

} // namespace korvane
