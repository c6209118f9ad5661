#pragma once
// Minimap ("Minimap"): the driving HUD's small map, heading-up around the player car, with
// the roads, the planned route, the ride target and the car marker. In a district world
// (its graph a DistrictGraph with its bundle) it also shows water, jammed roads, demand
// discs and landmark labels, and zooms out with speed (300 m standing, toward 550 m from
// 22 m/s). The static layer (water, discs, roads, tints) comes from a cached north-up
// picture (MinimapCache) drawn as one textured quad; when that picture cannot serve the
// window it is painted directly. Labels never overlap each other, keep off the car marker
// and, in a round view, inside the disc. It clips to its rect and ignores the pointer.
//
// The world scene root makes it through the MinimapLink seam and puts it into the HUD's
// minimap disc, or into a layer of its own ("MinimapLayer") at the window's top right.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/control.h"
#include "src/core/brand_config.h"
#include "src/ui/kit/shape_mesh.h"
#include "src/ui/map/map_style.h"
#include "src/ui/minimap/minimap_cache.h"
#include "src/world/world_links.h"

namespace kv {
class SceneRegistry;
}

namespace korvane {

class DistrictData;
class RoadGraph;
class RouteGuide;

class Minimap : public kv::Control, public MinimapLink {
public:
    static constexpr const char* SCENE_PATH = "scenes/minimap";

    static constexpr float PX_PER_M = 0.85f;
    static constexpr float ARROW_MARGIN_PX = 14.f;
    static constexpr float BG_ALPHA = 0.78f;
    static constexpr float DISTRICT_BG_ALPHA = 1.f;
    static constexpr double DISTRICT_CELL_M = 100.0;
    static constexpr float DEFAULT_HALF_PX = 100.f;
    static constexpr float LABEL_MIN_GAP_PX = 40.f;
    static constexpr int LABEL_FONT_SIZE = 11;
    static constexpr float LABEL_OUTLINE_PX = 4.f;
    static constexpr float LABEL_DOT_RADIUS_PX = 3.f;
    static constexpr int LABEL_DOT_SEGMENTS = 16;
    static constexpr float LABEL_TEXT_GAP_PX = 3.f;
    static constexpr float LABEL_EDGE_MARGIN_PX = 3.f;
    static constexpr int LABEL_MAX_LINES = 2;
    static constexpr float LABEL_HALO_ALPHA = 0.92f;
    static constexpr float MARKER_X = -8.f, MARKER_Y = -11.f, MARKER_W = 16.f, MARKER_H = 20.f;
    static constexpr int TARGET_SEGMENTS = 24;
    static constexpr double CONGESTION_MIN_LEVEL = 0.15;
    static constexpr double CACHE_CHECK_S = 0.1;
    static constexpr int CACHE_CONGESTION_STEPS = 120;
    static constexpr double REDRAW_EPS_S = 0.000001;
    static constexpr float GRID_ROAD_ALPHA = 0.55f;
    static constexpr float GRID_ROAD_PX = 3.f;
    static constexpr float GRID_CULL_PX = 60.f;

    enum class Kind { PICKUP, DESTINATION };

    // A label drawn over the roads: kind "congestion" or "demand".
    struct OverlayLabel {
        std::string kind;
        std::string text;
        kv::Rect2 rect;
    };
    struct DrawStats {
        bool district = false;
        bool cached = false; // the static layer came from the cache's picture
        int edges = 0, bridges = 0, water = 0, congested = 0, route = 0, draws = 0;
    };

    Minimap();
    ~Minimap() override;
    static void register_scene(kv::SceneRegistry& registry);

    kv::Node3D* player = nullptr;
    std::shared_ptr<const RoadGraph> graph;
    bool has_target = false;
    glm::vec3 target_pos{0.f};
    Kind target_kind = Kind::PICKUP;
    RouteGuide* route_guide = nullptr;
    bool round_view = false;
    int redraw_hz = 0; // 0: every frame

    // --- MinimapLink ---
    void setup(kv::Node3D* car, std::shared_ptr<const RoadGraph> road_graph) override;
    void set_district_data(std::shared_ptr<const DistrictData> d) override;
    void set_route_guide(RouteGuide* guide) override;
    void set_round_view(bool round) override { round_view = round; }
    void set_redraw_hz(int hz) override { redraw_hz = hz; }
    kv::Control* control() override { return this; }
    double window_radius_m() const override;

    std::shared_ptr<const DistrictData> district_data() const { return district_; }
    bool is_district_mode() const;
    double px_per_m() const;
    static double radius_for_speed(double mps);
    static double eased_radius(double current, double target, double delta_s);
    void step_radius(double delta_s, double speed_mps);
    void set_target(const glm::vec3& pos, Kind kind);
    void clear_target();
    glm::vec2 world_to_map(const glm::vec3& world);
    glm::vec3 screen_to_world(glm::vec2 pixel);
    std::array<glm::vec2, 4> quad_uvs(const MinimapCache::Plan& plan);

    glm::vec4 route_color() const { return MapStyle::route_color_of(brand_); }
    glm::vec4 route_outline_color() const { return MapStyle::route_outline_color_of(brand_); }
    glm::vec4 road_color(int cls, bool bridge) const { return MapStyle::road_color_of(brand_, cls, bridge); }
    glm::vec4 water_color() const { return MapStyle::water_color_of(brand_); }

    // --- checks ---
    bool in_window(const glm::vec3& world);
    std::vector<int32_t> visible_edges();
    int visible_water();
    std::vector<MapStyle::LandmarkLabel> visible_labels();
    MapStyle::CongestionLabel visible_congestion_label();
    std::vector<MapStyle::DemandDisc> visible_demand_zones();
    std::vector<std::vector<glm::vec3>> route_segments_in_window();
    const DrawStats& last_draw_stats() const { return stats_; }
    const std::vector<std::string>& last_draw_layers() const { return layers_; }
    int last_label_count() const { return int(label_rects_.size()); }
    const std::vector<kv::Rect2>& last_label_rects() const { return label_rects_; }
    const std::vector<kv::Rect2>& last_label_text_rects() const { return label_text_rects_; }
    const std::vector<OverlayLabel>& last_overlay_labels() const { return overlay_labels_; }
    int redraw_count() const { return redraws_; }
    MinimapCache* cache() const { return cache_; }
    // The frame step (the process callback), for tests that drive it by hand.
    void step(double delta);
    // The cache check (every CACHE_CHECK_S while visible), for benchmarks.
    void check_cache();
    // Paints the static layer into a cache picture's canvas.
    void paint_static_picture(kv::Canvas& canvas, const MinimapCache::Plan& plan);

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _draw(kv::Canvas& canvas) override;

private:
    struct WaterShape {
        std::vector<glm::vec2> ring;
        std::vector<std::vector<glm::vec2>> holes;
        glm::vec2 lo{0.f}, hi{0.f};
    };
    struct View {
        glm::vec3 origin{0.f};
        glm::vec3 forward{0.f, 0.f, -1.f};
        glm::vec3 right{1.f, 0.f, 0.f};
        float scale = 1.f;
        glm::vec2 centre{0.f};
        bool rotating = false;
    };
    struct LabelInk {
        std::string text;
        glm::vec2 baseline{0.f};
        glm::vec4 ink{1.f};
        glm::vec4 halo{0.f};
    };

    glm::vec2 half_size() const;
    void update_view_();
    glm::vec3 car_position_() const;
    glm::vec3 car_heading_() const;
    glm::vec2 project_(const glm::vec3& p) const;
    void adopt_graph_();
    void build_index_();
    void build_water_();
    std::vector<int32_t> collect_edges_(glm::vec2 o, double r, bool square);
    std::vector<int> water_in_square_(glm::vec2 o, double r) const;
    std::vector<MapStyle::DemandDisc> demand_discs_(const glm::vec3& origin, const glm::vec3& heading, double radius,
                                                    double scale, std::vector<double>* multipliers);
    void paint_static_(kv::Canvas& canvas, const glm::vec4& background, const std::vector<int32_t>& edges,
                       const std::vector<int>& water, const std::vector<MapStyle::DemandDisc>& discs,
                       glm::vec2 disc_centre);
    void draw_route_();
    void draw_landmark_labels_();
    void draw_traffic_labels_(const std::vector<MapStyle::DemandDisc>& discs, const std::vector<double>& mult);
    bool place_label_(const std::string& text, glm::vec2 anchor, float mark, bool centred,
                      const std::vector<kv::Rect2>& taken, kv::Rect2& box, kv::Rect2& text_box, glm::vec2& baseline);
    void draw_target_();
    void draw_car_();
    std::string signature_();
    void connect_session_();

    BrandConfig brand_;
    double radius_m_;
    double seconds_ = 0.0;
    double redraw_clock_ = 0.0;
    double cache_clock_ = 0.0;
    std::shared_ptr<const DistrictData> district_;
    bool district_given_ = false;
    std::vector<WaterShape> water_;
    const RoadGraph* indexed_graph_ = nullptr;
    std::unordered_map<int64_t, std::vector<int32_t>> cells_;
    std::vector<uint32_t> edge_stamp_;
    uint32_t stamp_ = 0;
    View view_;
    MinimapCache* cache_ = nullptr;
    ShapeMesh under_;
    ShapeMesh over_;
    std::vector<LabelInk> label_inks_;
    std::shared_ptr<kv::Font> font_;
    DrawStats stats_;
    std::vector<std::string> layers_;
    std::vector<kv::Rect2> label_rects_;
    std::vector<kv::Rect2> label_text_rects_;
    std::vector<OverlayLabel> overlay_labels_;
    int redraws_ = 0;
    bool connected_ = false;
};

} // namespace korvane
