#pragma once
// Guidance: the strip at the top centre of the HUD that tells the driver where to go, the
// root control of scenes/guidance ("Guidance"): a round badge with an arrow turned toward
// the way ahead and one line naming the passenger (or the free-mode marker) with the
// remaining distance, replaced by a stop cue near the kerb. In district worlds the route
// guide's look-ahead point leads the arrow and its remaining length is the distance; in the
// grid town it aims straight at the target.
//
//   Guidance > GuidanceStrip (PANEL_SURFACE) > Row > DirectionArrow, NavLine

#include <limits>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/rect2.h"
#include "engine/ui/control.h"
#include "src/core/game_state.h"

namespace kv {
class HBox;
class Label;
class Node3D;
class Panel;
class SceneRegistry;
} // namespace kv

namespace korvane {

class DirectionArrow;
struct Ride;
class RouteGuide;

class Guidance : public kv::Control {
public:
    enum class Mode { NONE, PICKUP, DEST, MARKER };
    static constexpr const char* SCENE_PATH = "scenes/guidance";
    static constexpr double STOP_CUE_DIST_M = 30.0;
    static constexpr double AIM_MIN_M = 1.0;

    Guidance();
    ~Guidance() override;

    static void register_scene(kv::SceneRegistry& registry);

    void set_player(kv::Node3D* car);
    void set_route_guide(RouteGuide* guide);
    RouteGuide* route_guide() const;
    void set_speed_mps(double mps) { speed_mps_ = mps; }
    void set_target(const glm::vec3& position);

    void begin_pickup(const std::shared_ptr<Ride>& ride);
    void begin_destination(const std::shared_ptr<Ride>& ride, const std::string& line_key);
    void begin_marker(const FreeMarker& marker);
    void clear();
    void set_holding(bool holding);
    void set_hidden_by_map(bool hidden);
    // One refresh now (also done every frame while a leg is active).
    void refresh();
    void restyle();

    // --- queries ---
    Mode mode() const { return mode_; }
    bool is_guiding() const { return mode_ != Mode::NONE; }
    float arrow_angle() const;
    double distance_m() const { return distance_m_; }
    glm::vec3 aim_point() const { return aim_; }
    bool is_card_visible() const;
    kv::Rect2 nav_card_rect() const;
    const std::string& nav_text() const { return shown_text_; }
    const std::string& cue_text() const { return cue_; }
    bool is_holding() const { return holding_; }
    bool is_hidden_by_map() const { return hidden_by_map_; }
    bool is_compact() const { return false; }
    DirectionArrow* arrow() const { return arrow_; }
    kv::Label* nav_label() const { return nav_label_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _resized() override;

private:
    void begin_leg_(Mode mode, const std::string& name, int64_t node);
    void on_marker_changed_(const FreeMarker& marker);
    kv::Node3D* reference_() const;
    std::string leg_line_(const std::string& tail) const;
    void set_line_(const std::string& text, const std::string& tail);
    void set_cue_(const std::string& cue);
    void color_arrow_();
    void update_visibility_();
    void fit_strip_();
    float chrome_width_() const;

    static constexpr float INF = std::numeric_limits<float>::infinity();

    kv::Panel* strip_ = nullptr;
    kv::HBox* row_ = nullptr;
    DirectionArrow* arrow_ = nullptr;
    kv::Label* nav_label_ = nullptr;

    Mode mode_ = Mode::NONE;
    std::string passenger_;
    glm::vec3 target_{0.f};
    bool has_target_ = false;
    kv::Node3D* car_ = nullptr;
    std::weak_ptr<void> car_alive_;
    RouteGuide* guide_ = nullptr;
    std::weak_ptr<void> guide_alive_;
    double speed_mps_ = 0.0;
    std::string last_line_;
    std::string shown_text_;
    std::string cue_;
    double distance_m_ = -1.0;
    bool holding_ = false;
    bool hidden_by_map_ = false;
    bool pickup_style_ = true;
    std::string marker_label_;
    glm::vec3 aim_{INF, INF, INF};
    bool styled_once_ = false;
};

} // namespace korvane
