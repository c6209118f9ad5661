/*
 * Keeps an offscreen picture in two alternating slots and judges when it has gone stale. A caller
 * builds a Plan with plan() and hands it to request() with a painter; the back slot's viewport
 * then renders once through its draw_2d handler, and _process later turns that slot into the front
 * one and emits refreshed. The static functions work on a plan alone and need no instance. front_
 * and back_ index slots_, with -1 for none.
 */
#include "src/ui/minimap/minimap_cache.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"

namespace korvane {

MinimapCache::MinimapCache() : kv::Node("StaticLayerCache") {
    for (int i = 0; i < 2; ++i) {
        auto* view = add_new_child<kv::Viewport>("Picture" + std::to_string(i), glm::ivec2(MIN_SIDE_PX));
        view->use_3d = false;
        view->transparent_background = false;
        // Nothing is painted before the first request.
        view->update_mode = kv::ViewportUpdate::DISABLED;
        Slot& slot = slots_[i];
        slot.view = view;
        view->draw_2d.connect(lifetime(), [&slot](kv::Canvas& canvas) {
            if (!slot.painter || slot.plan.empty()) return;
            // The painter works in logical units and k enlarges them to raster pixels:
            // logical_side 300 with side_px 600 gives k = 2.
            const float k = float(slot.plan.side_px) / float(slot.plan.logical_side);
            canvas.set_transform(glm::mat3(k, 0.f, 0.f, 0.f, k, 0.f, 0.f, 0.f, 1.f));
            slot.painter(canvas, slot.plan);
            canvas.set_transform(glm::mat3(1.f));
        });
    }
    set_process(true);
}

MinimapCache::~MinimapCache() = default;

MinimapCache::Plan MinimapCache::plan(glm::dvec2 centre, double radius_m, double logical_px_per_m, double raster_scale,
                                      std::string signature) {
    Plan p;
    p.center = centre;
    p.radius_m = radius_m;
    // A 200 m radius gives half_m 300. At 0.5 px per metre logical is then 300, and a raster scale
    // of 1 gives factor 2 and side_px 600. Past MAX_SIDE_PX the factor shrinks instead of the
    // covered area.
    p.half_m = radius_m * (1.0 + ZOOM_TOLERANCE + MARGIN_SHARE);
    const double logical = std::max(std::ceil(2.0 * p.half_m * logical_px_per_m), double(MIN_SIDE_PX));
    const double factor = std::min(std::max(raster_scale, 1.0) * OVERSAMPLE, double(MAX_SIDE_PX) / logical);
    p.logical_side = int(std::min(logical, 1e6));
    p.side_px = int(std::clamp(std::ceil(logical * factor), double(MIN_SIDE_PX), double(MAX_SIDE_PX)));
    p.signature = std::move(signature);
    return p;
}

bool MinimapCache::covers(const Plan& plan, glm::dvec2 centre, double radius_m) {
    if (plan.empty()) return false;
    return glm::distance(centre, plan.center) + radius_m + EDGE_PAD_M <= plan.half_m;
}

// Turns true before covers() fails, so the old picture can bridge the wait: with radius 200 and
// half_m 300 it asks beyond 60 m of drift, while coverage lasts to 90 m.
bool MinimapCache::needs_refresh(const Plan& plan, glm::dvec2 centre, double radius_m, const std::string& signature) {
    if (!covers(plan, centre, radius_m)) return true;
    if (!(plan.radius_m > 0.0) || std::abs(radius_m / plan.radius_m - 1.0) > ZOOM_TOLERANCE) return true;
    if (glm::distance(centre, plan.center) > REFRESH_SHARE * (plan.half_m - plan.radius_m)) return true;
    return signature != plan.signature;
}

glm::vec2 MinimapCache::uv(const Plan& plan, glm::dvec2 world) {
    if (!(plan.half_m > 0.0)) return glm::vec2(0.5f);
    return glm::vec2((world - plan.center) / (2.0 * plan.half_m) + glm::dvec2(0.5));
}

void MinimapCache::request(const Plan& plan, Painter painter) {
    if (pending_ || !tree() || plan.empty() || !slots_[0].view || !slots_[1].view) return;
    pending_ = true;
    // Later pictures go to the slot that is not on show, so texture() keeps returning a finished
    // one.
    back_ = front_ < 0 ? 0 : 1 - front_;
    Slot& slot = slots_[back_];
    slot.plan = plan;
    slot.painter = std::move(painter);
    slot.view->set_size(glm::ivec2(plan.side_px));
    slot.view->update_mode = kv::ViewportUpdate::ONCE;
    slot.view->request_render();
    settle_frame_ = tree()->frame_count() + SETTLE_FRAMES;
}

void MinimapCache::_process(double /*delta*/) {
    if (!pending_ || !tree() || tree()->frame_count() < settle_frame_) return;
    // The state changes before the signal, so listeners already read the new picture.
    front_ = back_;
    back_ = -1;
    pending_ = false;
    ++pictures_;
    refreshed.emit();
}

void MinimapCache::_exit_tree() {
    // The picture being painted is dropped: after re-entry the cache takes requests again.
    if (pending_) {
        pending_ = false;
        back_ = -1;
    }
    kv::Node::_exit_tree();
}

MinimapCache::Plan MinimapCache::params() const { return front_ < 0 ? Plan{} : slots_[front_].plan; }

std::shared_ptr<kv::Texture> MinimapCache::texture() const {
    return front_ < 0 ? nullptr : slots_[front_].view->texture();
}

} // namespace korvane
