#pragma once
// CityMap ("CityMap", scenes/city_map, group "city_map"): the full-screen map of a district
// world, an interface layer at LAYER_INDEX, above the 3D world and below the HUD (whose
// minimap disc and speed block stay visible over the map's bottom corners). It holds one
// MapView in full-screen use ("View"), opens and closes it, and passes it every input event
// while open. In a FREE session opening it pauses the scene tree (not the game: `paused` of
// GameState stays false) and hides the mouse pointer; every way out (its key, the pause key,
// a pause by any means, a session starting or ending, the menu's showcase, leaving the tree)
// gives back the pause
// and the pointer state it changed, and only that.
//
// The world root makes it in district worlds, hands it the car and the route guide, and
// connects `opened` and `closed` to the HUD's set_map_open.

#include "engine/core/signal.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas_layer.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/ui/map/map_view.h"
#include "src/world/world_links.h"

namespace kv {
class SceneRegistry;
}

namespace korvane {

class CityMap : public kv::CanvasLayer, public CityMapLink, public CityMapSceneLink {
public:
    static constexpr const char* NODE_NAME = "CityMap";
    static constexpr const char* SCENE_PATH = "scenes/city_map";
    static constexpr const char* GROUP = "city_map";
    static constexpr int LAYER_INDEX = 9;
    static constexpr float BG_ALPHA = MapView::BG_ALPHA;
    static constexpr auto DISTRICT_SHIFTS_PX = MapView::DISTRICT_SHIFTS_PX;

    CityMap();
    ~CityMap() override;
    static void register_scene(kv::SceneRegistry& registry);

    // --- CityMapSceneLink ---
    void setup(kv::Node3D* player, RouteGuide* guide) override;
    // Off (the menu's showcase over the live world) also closes an open map.
    void set_input_enabled(bool enabled) override;
    kv::Signal<>& opened_signal() override { return opened; }
    kv::Signal<>& closed_signal() override { return closed; }

    kv::Node3D* player() const { return view_->player(); }
    MapView* view() const { return view_; }
    bool input_enabled() const { return input_enabled_; }

    // --- CityMapLink ---
    bool is_open() const override { return open_; }
    void close() override;
    // Refused silently when open, when the game is paused or when there is no district.
    bool open();
    void toggle();
    // True when the event was consumed.
    bool handle_event(const kv::InputEvent& event);
    void tick(double delta) { view_->tick(delta); }
    bool paused_by_map() const { return paused_by_map_; }

    // The operations the harness drives, handed to the view.
    void set_zoom_index(int index) { view_->set_zoom_index(index); }
    int zoom_index() const { return view_->zoom_index(); }
    void set_cursor_world(const glm::vec3& world) { view_->set_cursor_world(world); }
    glm::vec2 cursor_px() const { return view_->cursor_px(); }
    bool place_marker() { return view_->place_marker(); }
    kv::Rect2 frame_rect() const { return view_->frame_rect(); }

    kv::Signal<> opened;
    kv::Signal<> closed;

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _input(const kv::InputEvent& event) override;

private:
    // Clears the open flag, gives back the tree's pause and the pointer.
    void restore_();

    MapView* view_ = nullptr;
    bool open_ = false;
    bool input_enabled_ = true;
    bool paused_by_map_ = false;
    bool pointer_hidden_by_map_ = false;
    kv::MouseMode saved_pointer_ = kv::MouseMode::VISIBLE;
    kv::Lifetime session_;
};

} // namespace korvane
