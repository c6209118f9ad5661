#pragma once
// MapApp ("map"): the district map in the phone, in district worlds only. The map is the
// shared MapView in its compact form; its zoom step, follow mode, centre and layer switches
// are the hub's one MapState, and its layers the hub's MapLayerRegistry, so the phone and the
// full-screen city map are two views of one state. Below the map: one toggle per layer of
// the session's mode, the zoom buttons and "Plein écran", which opens the city map. While
// shown, the app asks the phone to redraw every OVERLAY_PERIOD_S so the moving map shows.
//
// A drag that starts on the map pans it (the phone then neither scrolls nor goes back); a
// pinch zooms in whole steps of MapGesture's ratios, accumulated over the events of one
// gesture (events less than PINCH_IDLE_MSEC apart). A factor that is not a positive finite
// number is ignored, and one event makes at most the steps the zoom range holds.
//
//   MapScreen > MapColumn > (Map, Controls > margin > column > (Layers > Layer_<id>...,
//     ZoomRow > (ZoomOut, ZoomIn[, Fullscreen]), [Fullscreen])), Redraw
//
// Index: map_app.cpp (availability, screen, controls and their sync), map_app_input.cpp
// (drags, touches, pinches, the full-screen button).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/lifetime.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/phone/phone_app.h"

namespace kv {
class Button;
class Control;
class FlowContainer;
class Node3D;
class Theme;
} // namespace kv

namespace korvane {

class MapLayerRegistry;
class MapState;
class MapView;
class RouteGuide;

class MapApp : public PhoneApp {
public:
    static constexpr const char* APP_ID = "map";
    static constexpr const char* TOGGLE_PREFIX = "Layer_";
    static constexpr int64_t PINCH_IDLE_MSEC = 600;
    static constexpr const char* ZOOM_OUT_TEXT = "\u2212"; // the minus sign, not the hyphen
    static constexpr const char* ZOOM_IN_TEXT = "+";

    MapApp();
    ~MapApp() override;

    // Used as the car and the route guide instead of the scene's (staged runs).
    kv::Node3D* player_override = nullptr;
    RouteGuide* guide_override = nullptr;

    Availability availability(const Context& ctx) const override;
    void on_opened() override;
    void on_closed() override;
    std::unique_ptr<kv::Control> build_screen(glm::vec2 size, const Tokens& tokens) override;
    void on_drag(glm::vec2 pos, glm::vec2 delta) override;
    bool owns_touch(glm::vec2 pos) const override;
    void on_pinch(glm::vec2 center, float factor) override;

    // The live map view, or null.
    MapView* map_view() const;
    // The live toggle of a layer, or null.
    kv::Button* toggle_button(const std::string& layer_id) const;
    // The layers shown for the session's mode, in the registry's order.
    std::vector<std::string> toggle_ids() const;
    // The live zoom and full-screen buttons, or null.
    kv::Button* zoom_out_button() const;
    kv::Button* zoom_in_button() const;
    kv::Button* fullscreen_button() const;
    // Opens the city map unless it is open already or there is none.
    void open_fullscreen();

    // The monotonic milliseconds pinches are timed by (tests replace it).
    static std::function<int64_t()>& now_msec_source();

private:
    bool alive_() const { return root_ != nullptr && !root_life_.expired(); }
    void teardown_();
    void build_toggles_();
    void sync_controls_();
    void on_layers_changed_();

    std::shared_ptr<MapState> state_;
    std::shared_ptr<MapLayerRegistry> layers_;
    kv::Lifetime listen_;
    // The screen's nodes, valid while root_life_ lives.
    kv::Control* root_ = nullptr;
    std::weak_ptr<void> root_life_;
    kv::Control* column_ = nullptr;
    MapView* view_ = nullptr;
    kv::FlowContainer* layer_row_ = nullptr;
    kv::Button* zoom_out_ = nullptr;
    kv::Button* zoom_in_ = nullptr;
    kv::Button* fullscreen_ = nullptr;
    kv::Node* redraw_ = nullptr;
    std::map<std::string, kv::Button*> toggles_;
    Tokens tokens_;
    std::shared_ptr<kv::Theme> on_theme_, off_theme_;
    // What the controls last showed.
    std::optional<std::map<std::string, bool, std::less<>>> applied_layers_;
    int applied_zoom_ = 0;
    // The pinch in progress.
    double pinch_ratio_ = 1.0;
    std::optional<int64_t> last_pinch_msec_;
};

} // namespace korvane
