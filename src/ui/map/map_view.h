#pragma once
// MapView: the district map control, full-screen inside the city map or compact inside the
// phone's map app. It shows the whole district of the session's DistrictGraph at one of five
// zoom steps, follows the car or stays where it was panned, and reads and writes the shared
// MapState. Two planes: the static map (MapStaticPlan), drawn once per zoom step into the
// view's own offscreen view and shown as a texture that panning only moves; and the overlays
// (demand, bottlenecks, route, pin, the car's arrow, registered layers, every overlay label),
// rebuilt every OVERLAY_PERIOD_S. In FREE sessions the full-screen view adds a cursor that
// places or clears the free-driving marker, and a toast when no road is near.
//
// Index of the implementation:
//   map_view.cpp          nodes, tree life, begin and end, the state's triggers, colours
//   map_view_layout.cpp   frame, caption, fit scale, projection, centre, pane, backdrop,
//                         the static rebuild
//   map_view_overlays.cpp overlay items, labels and their paint
//   map_view_input.cpp    the per-frame step, cursor, marker, toast, input
//
// The player car and the route guide are held with their nodes' lifetimes and checked at
// each use, so a view that outlives its world reads them as absent.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/lifetime.h"
#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "src/core/brand_config.h"
#include "src/core/game_state.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/map/map_gesture.h"
#include "src/ui/map/map_label_placer.h"
#include "src/ui/map/map_static_plan.h"

namespace kv {
class Font;
class Label;
class Node3D;
class Panel;
class TextureRect;
class Viewport;
} // namespace kv

namespace korvane {

class DistrictData;
class DistrictGraph;
class MapLayerRegistry;
class MapState;
class RouteGuide;

class MapView : public kv::Control {
public:
    static constexpr std::array<double, 5> ZOOM_LEVELS = {1.0, 1.5, 2.25, 3.375, 4.0};
    static constexpr float BG_ALPHA = 0.92f;
    static constexpr float FIT_MARGIN_PX = 12.f;
    static constexpr double EXTENT_PAD_M = 120.0;
    static constexpr double FALLBACK_HALF_M = 500.0;
    static constexpr float MIN_COMPACT_PX = 64.f;
    static constexpr float BACKDROP_OVERLAP_PX = 1.f;
    static constexpr float CAPTION_TITLE_MIN_PX = 48.f;
    static constexpr double MIN_FIT_SCALE = 0.001;
    static constexpr double OVERLAY_PERIOD_S = 0.1;
    static constexpr double CURSOR_SPEED_PX_S = 600.0;
    static constexpr float PLACE_PICK_PX = 24.f;
    static constexpr double NO_ROAD_SECONDS = 2.0;
    static constexpr float DRAG_START_PX = 6.f;
    static constexpr float STICK_DEADZONE = 0.25f;
    static constexpr const char* BUILTIN_LAYERS[] = {"route", "target", "demand", "congestion"};
    static constexpr float PLAYER_RING_PX = 17.f;
    static constexpr float PIN_HEAD_RADIUS_PX = 12.f;
    static constexpr float PIN_HEAD_RISE_PX = 20.f;
    static constexpr float LABEL_ANCHOR_GAP_PX = 4.f;
    static constexpr float ZONE_LABEL_GAP_PX = 2.f;
    static constexpr std::array<float, 4> DISTRICT_SHIFTS_PX = {18.f, 36.f, 54.f, 72.f};
    static constexpr float CROWDED_ALPHA = 0.4f;
    static constexpr float DISTRICT_INK_ALPHA = 0.85f;
    static constexpr double DEFAULT_BOTTLENECK_RADIUS_M = 150.0;
    static constexpr int NO_TEXT_PX = 1000000;

    // One overlay item of the last refresh.
    struct OverlayItem {
        std::string kind; // "demand", "bottleneck", "route", "target" or "player"
        std::string id;
        double x = 0.0, z = 0.0, radius_m = 0.0, level = 0.0;
        std::vector<glm::vec3> points; // route
        glm::vec3 position{0.f};       // target, player
        std::string pin;               // "pickup", "destination" or "marker"
        std::string label;
        double heading = 0.0; // radians clockwise from north
    };
    // The view's paint colours.
    struct Colors {
        glm::vec4 ink{1.f}, dark{0.f, 0.f, 0.f, 1.f}, accent{1.f}, positive{1.f}, background{0.f, 0.f, 0.f, 1.f};
    };

    // A plane of the view: draws through the view's paint operation of its role.
    class Painter : public kv::Control {
    public:
        Painter(std::string name, MapView* view, std::string role);
        MapView* map = nullptr;
        std::string role; // "static", "overlay", "cursor", "background" or "caption"

    protected:
        void _draw(kv::Canvas& canvas) override;
    };

    MapView();
    ~MapView() override;

    // --- collaborators ---
    void setup(kv::Node3D* player, RouteGuide* guide);
    // The car and the guide while their nodes live, else null.
    kv::Node3D* player() const;
    RouteGuide* guide() const;
    void bind_state(std::shared_ptr<MapState> other);
    const std::shared_ptr<MapState>& state() const { return state_; }
    void set_compact(bool on);
    bool is_compact() const { return compact_; }
    int max_texture_px() const { return max_texture_px_; }
    void set_max_texture_px(int px) { max_texture_px_ = std::max(px, 1); }

    // --- showing ---
    bool begin_view();
    void end_view();
    bool is_active() const { return active_; }

    // --- zoom, pan, projection ---
    void zoom_in();
    void zoom_out();
    void set_zoom_index(int index);
    void pan_by(glm::vec2 px);
    double zoom_level() const;
    int zoom_index() const;
    double pixels_per_m() const { return fit_scale_ * zoom_level(); }
    glm::vec2 pane_point(const glm::vec3& world) const;
    glm::vec2 world_to_map(const glm::vec3& world) const;
    glm::vec3 map_to_world(glm::vec2 px) const;
    glm::dvec2 view_center() const { return center_; }
    bool is_following() const;
    kv::Rect2 frame_rect() const { return frame_; }
    kv::Rect2 caption_rect() const;
    kv::Rect2 extent() const { return kv::Rect2(glm::vec2(extent_lo_), glm::vec2(extent_hi_ - extent_lo_)); }
    glm::vec2 static_size() const { return static_size_; }
    glm::vec2 pane_position() const { return pane_pos_; }

    // --- the static map ---
    int static_rebuilds() const { return rebuilds_; }
    int static_paints() const { return paints_; }
    std::vector<std::string> static_texts() const;
    int landmark_dot_count() const { return int(plan_.dots().size()); }
    glm::ivec2 static_texture_size() const;
    const MapStaticPlan& static_plan() const { return plan_; }
    std::string attribution_text() const;
    std::string title_text() const;
    std::string hint_text() const;
    int smallest_text_px() const;
    const Colors& ui_colors() const { return colors_; }
    // The offscreen view holding the static picture.
    kv::Viewport* static_viewport() const { return static_view_; }

    // --- overlays ---
    void refresh_overlays();
    int overlay_refreshes() const { return refreshes_; }
    std::vector<OverlayItem> overlay_items() const { return items_; }
    std::vector<MapLabelPlacer::Placed> overlay_labels() const { return labels_; }
    std::vector<kv::Rect2> marker_boxes() const;
    // A bottleneck's disc and rim colours from the ink and its level (clamped to 0..1); false,
    // drawing nothing, for a level that is not a number. Its label needs a level above 0.3.
    static bool bottleneck_look(const glm::vec4& ink, double level, glm::vec4& disc, glm::vec4& rim);
    static bool bottleneck_labelled(double level);
    static kv::Rect2 player_box(glm::vec2 at);
    static kv::Rect2 pin_box(glm::vec2 at);
    bool layer_shown(std::string_view id) const;

    // --- cursor, marker, toast ---
    static double cursor_speed_px_s(double zoom);
    glm::vec2 cursor_px() const { return cursor_; }
    glm::vec3 cursor_world() const { return map_to_world(cursor_); }
    void set_cursor_px(glm::vec2 px);
    void set_cursor_world(const glm::vec3& world);
    void move_cursor(glm::vec2 dir, double delta);
    bool place_marker();
    void clear_marker();
    std::string toast_text() const;
    double toast_seconds_left() const { return toast_left_; }

    // --- frame and input ---
    void tick(double delta);
    bool handle_event(const kv::InputEvent& event);
    bool handle_touch(const kv::InputEvent& event);
    // The held-key and stick direction of the cursor.
    glm::vec2 cursor_direction() const;

    // --- painters ---
    void paint_static(kv::Canvas& canvas);
    void paint_overlay(kv::Canvas& canvas);
    void paint_cursor(kv::Canvas& canvas);
    void paint_background(kv::Canvas& canvas);
    // The caption strip: a flat band of the surface colour with a hairline on top.
    void paint_caption(kv::Canvas& canvas);

    kv::Signal<glm::vec2> tapped;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _ready() override;
    void _process(double delta) override;
    void _gui_input(const kv::InputEvent& event) override;
    void _resized() override;

private:
    // map_view.cpp
    void build_nodes_();
    void build_caption_();
    void connect_();
    void disconnect_();
    void on_state_changed_();
    void apply_tokens_();
    bool take_district_();
    void full_sequence_();
    bool is_free_fullscreen_() const;
    GameState::Mode mode_() const;
    // map_view_layout.cpp
    glm::vec2 screen_size_() const;
    void layout_();
    void layout_caption_();
    glm::vec2 map_area_() const;
    glm::dvec2 clamp_center_(glm::dvec2 wanted) const;
    void sync_center_();
    void update_pane_();
    void rebuild_static_();
    int text_px_(const char* fullscreen_role, const char* compact_role) const;
    // map_view_overlays.cpp
    void build_items_();
    void place_overlay_labels_();
    void paint_extra_layers_(kv::Canvas& canvas);
    void paint_pin_(kv::Canvas& canvas, glm::vec2 p, const std::string& pin) const;
    void paint_arrow_(kv::Canvas& canvas, glm::vec2 p, double heading) const;
    glm::vec3 car_position_() const;
    double car_heading_() const;
    // map_view_input.cpp
    void reset_input_();
    void show_toast_(const std::string& text);
    void hide_toast_();
    bool handle_mouse_(const kv::InputEvent& event);
    int zoom_input_(const kv::InputEvent& event, bool& from_pad_or_focus) const;

    bool compact_ = false;
    bool built_ = false;
    bool active_ = false;
    bool state_bound_ = false;
    int max_texture_px_ = 4096;
    std::shared_ptr<MapState> state_;
    std::shared_ptr<MapLayerRegistry> layers_;
    kv::Lifetime listen_;
    kv::Node3D* player_ = nullptr;
    std::weak_ptr<void> player_life_;
    RouteGuide* guide_ = nullptr;
    std::weak_ptr<void> guide_life_;
    std::shared_ptr<const DistrictGraph> graph_;
    std::shared_ptr<const DistrictData> data_;
    glm::dvec2 extent_lo_{-FALLBACK_HALF_M}, extent_hi_{FALLBACK_HALF_M};
    double fit_scale_ = 0.1;
    glm::vec2 static_size_{0.f};
    int built_zoom_ = -1;
    glm::dvec2 center_{0.0};
    float caption_h_ = 0.f;
    kv::Rect2 frame_;
    glm::vec2 laid_out_{0.f};
    glm::vec2 pane_pos_{0.f};
    kv::Rect2 covered_;
    int rebuilds_ = 0, paints_ = 0, refreshes_ = 0;
    MapStaticPlan plan_;
    Colors colors_;
    BrandConfig brand_;
    bool has_tokens_ = false;
    Tokens tokens_;
    std::shared_ptr<kv::Font> font_;
    bool syncing_ = false;
    // overlays
    double overlay_clock_ = 0.0;
    std::vector<OverlayItem> items_;
    std::vector<MapLabelPlacer::Placed> labels_;
    std::map<std::string, bool, std::less<>> seen_layers_;
    // cursor and input
    glm::vec2 cursor_{0.f};
    double toast_left_ = 0.0;
    bool pressed_ = false, dragging_ = false, panning_ = false;
    glm::vec2 press_at_{0.f};
    MapGesture gesture_;
    std::array<bool, 4> held_keys_{}; // right, left, down, up
    std::map<int, glm::vec2> sticks_; // left stick per pad
    glm::vec2 laid_out_screen_{0.f};
    // nodes
    kv::Viewport* static_view_ = nullptr;
    Painter* background_ = nullptr;
    kv::Control* frame_node_ = nullptr;
    kv::Control* pane_ = nullptr;
    kv::TextureRect* texture_ = nullptr;
    Painter* overlays_ = nullptr;
    Painter* cursor_plane_ = nullptr;
    Painter* caption_ = nullptr;
    kv::Label* title_ = nullptr;
    kv::Label* hint_ = nullptr;
    kv::Label* attribution_ = nullptr;
    kv::Panel* toast_ = nullptr;
    kv::Label* toast_label_ = nullptr;
};

} // namespace korvane
