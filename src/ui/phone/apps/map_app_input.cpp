// MapApp: drags and touches on the map, pinch steps and the full-screen button.
#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/scene/scene_tree.h"
#include "src/ui/hub/ui.h"
#include "src/ui/map/city_map.h"
#include "src/ui/map/map_gesture.h"
#include "src/ui/map/map_state.h"
#include "src/ui/map/map_view.h"
#include "src/ui/phone/apps/map_app.h"

namespace korvane {

std::function<int64_t()>& MapApp::now_msec_source() {
    static std::function<int64_t()> source = [] { return int64_t(kv::ticks_msec()); };
    return source;
}

bool MapApp::owns_touch(glm::vec2 pos) const {
    const MapView* view = map_view();
    return view != nullptr && view->is_active() && view->global_rect().contains(pos);
}

void MapApp::on_drag(glm::vec2 pos, glm::vec2 delta) {
    if (owns_touch(pos)) view_->pan_by(delta);
}

void MapApp::on_pinch(glm::vec2, float factor) {
    if (!alive_() || !std::isfinite(factor) || factor <= 0.f) return;
    const int64_t now = now_msec_source()();
    if (!last_pinch_msec_ || now - *last_pinch_msec_ > PINCH_IDLE_MSEC) pinch_ratio_ = 1.0;
    last_pinch_msec_ = now;
    pinch_ratio_ *= double(factor);
    // One event makes at most the steps of the whole zoom range, and a gesture that spanned it
    // starts afresh: a huge factor neither loops long nor leaves a ratio that goes on zooming
    // at the next events.
    int steps = 0;
    while (pinch_ratio_ >= MapGesture::ZOOM_IN_RATIO - MapGesture::RATIO_EPSILON && steps < MapState::ZOOM_MAX_INDEX) {
        pinch_ratio_ /= MapGesture::ZOOM_IN_RATIO;
        ++steps;
        view_->zoom_in();
    }
    while (pinch_ratio_ <= MapGesture::ZOOM_OUT_RATIO + MapGesture::RATIO_EPSILON && steps < MapState::ZOOM_MAX_INDEX) {
        pinch_ratio_ /= MapGesture::ZOOM_OUT_RATIO;
        ++steps;
        view_->zoom_out();
    }
    if (steps == MapState::ZOOM_MAX_INDEX) pinch_ratio_ = 1.0;
}

void MapApp::open_fullscreen() {
    Ui* hub = Ui::instance();
    kv::SceneTree* tree = hub != nullptr ? hub->tree() : nullptr;
    auto* city = tree != nullptr ? dynamic_cast<CityMap*>(tree->first_node_in_group(Ui::CITY_MAP_GROUP)) : nullptr;
    if (city != nullptr && !city->is_open()) city->toggle();
}

} // namespace korvane
