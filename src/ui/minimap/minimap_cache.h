#pragma once
// MinimapCache ("StaticLayerCache"): the minimap's static layer (water, demand discs, roads
// and their jam tints) kept as a north-up picture larger than the minimap's window, so the
// minimap draws one textured quad a frame instead of every road. Two offscreen 2D views
// ("Picture0", "Picture1") are used in turn: the picture in use stays while the next is
// painted, and the new one replaces it two frames after it was asked for. The static rules
// (plan, covers, needs_refresh, uv) tell the minimap when a new picture is wanted.
//
// A cache that leaves the tree while a picture is being painted drops that picture, so it
// takes new requests again once it is back.

#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace kv {
class Canvas;
class Texture;
class Viewport;
} // namespace kv

namespace korvane {

class MinimapCache : public kv::Node {
public:
    static constexpr double ZOOM_TOLERANCE = 0.1;
    static constexpr double MARGIN_SHARE = 0.4;
    static constexpr double REFRESH_SHARE = 0.6;
    static constexpr double EDGE_PAD_M = 10.0;
    static constexpr double OVERSAMPLE = 2.0;
    static constexpr int MAX_SIDE_PX = 2048;
    static constexpr int MIN_SIDE_PX = 32;
    static constexpr int SETTLE_FRAMES = 2;

    // One picture: its centre (world x, z), the window radius it was made for, half its side
    // in metres, its side in logical pixels (the painter's canvas) and in raster pixels, and
    // the caller's signature (a picture is stale when it differs).
    struct Plan {
        glm::dvec2 center{0.0};
        double radius_m = 0.0;
        double half_m = 0.0;
        int logical_side = 0;
        int side_px = 0;
        std::string signature;
        bool empty() const { return side_px <= 0; }
        bool operator==(const Plan&) const = default;
    };
    using Painter = std::function<void(kv::Canvas&, const Plan&)>;

    MinimapCache();
    ~MinimapCache() override;

    static Plan plan(glm::dvec2 centre, double radius_m, double logical_px_per_m, double raster_scale,
                     std::string signature = {});
    static bool covers(const Plan& plan, glm::dvec2 centre, double radius_m);
    static bool needs_refresh(const Plan& plan, glm::dvec2 centre, double radius_m, const std::string& signature = {});
    static glm::vec2 uv(const Plan& plan, glm::dvec2 world);

    // Paints a new picture; ignored while one is pending or outside the tree.
    void request(const Plan& plan, Painter painter);
    bool has_picture() const { return front_ >= 0; }
    bool is_pending() const { return pending_; }
    // The front picture's plan (empty before the first) and image (null before the first).
    Plan params() const;
    std::shared_ptr<kv::Texture> texture() const;
    int picture_count() const { return pictures_; }

    kv::Signal<> refreshed;

protected:
    void _exit_tree() override;
    void _process(double delta) override;

private:
    struct Slot {
        kv::Viewport* view = nullptr;
        Plan plan;
        Painter painter;
    };
    Slot slots_[2];
    int front_ = -1;
    int back_ = -1;
    bool pending_ = false;
    uint64_t settle_frame_ = 0;
    int pictures_ = 0;
};

} // namespace korvane
