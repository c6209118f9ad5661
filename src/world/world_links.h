#pragma once
// The optional parts of a world scene that other parts of the game provide: the HUD (an
// instance of scenes/hud), its pause overlay, the minimap, the full-screen city map and the
// world sound node "AudioManager". The
// world root finds them by name or path and talks to them only through these interfaces,
// so a world without them still runs; each part's own class implements its interface.

#include <memory>
#include <string>

#include "engine/core/signal.h"
#include "src/world/district/quality_settings.h"

namespace kv {
class Control;
class Node;
class Node3D;
} // namespace kv

namespace korvane {

class DistrictData;
class RoadGraph;
class RouteGuide;

class PauseOverlayLink {
public:
    virtual ~PauseOverlayLink() = default;
    // Whether pausing is allowed.
    virtual bool is_enabled() const = 0;
    virtual void set_enabled(bool enabled) = 0;
};

class HudLink {
public:
    virtual ~HudLink() = default;
    // The HUD follows the car (street names, guidance).
    virtual void set_player(kv::Node3D* car) = 0;
    virtual void set_speed_kmh(double kmh) = 0;
    // False hides the HUD and stops its input handling.
    virtual void set_active(bool active) = 0;
    // The pause overlay, or null.
    virtual PauseOverlayLink* pause_overlay() = 0;
    // The clipped control the minimap goes into, filling it; null when there is none.
    virtual kv::Control* get_minimap_slot() = 0;
    // Whether that slot is a disc (the minimap's labels then keep inside it).
    virtual bool minimap_is_round() const { return false; }
    // The full-screen map opened (true) or closed (false).
    virtual void set_map_open(bool open) = 0;
    // The district world's route guide, which the guidance strip follows.
    virtual void set_route_guide(RouteGuide* guide) = 0;
};

// The HUD's minimap (an instance of scenes/minimap): the world root hands it the car, the
// road graph, the district bundle, the route guide, its shape and its redraw rate.
class MinimapLink {
public:
    virtual ~MinimapLink() = default;
    virtual void setup(kv::Node3D* car, std::shared_ptr<const RoadGraph> graph) = 0;
    virtual void set_district_data(std::shared_ptr<const DistrictData> data) = 0;
    virtual void set_route_guide(RouteGuide* guide) = 0;
    // The view is a disc: labels keep inside it.
    virtual void set_round_view(bool round) = 0;
    // 0: every frame; else at most that many redraws a second.
    virtual void set_redraw_hz(int hz) = 0;
    virtual double window_radius_m() const = 0;
    // The map's control itself.
    virtual kv::Control* control() = 0;
};

// The full-screen city map of a district world (an instance of scenes/city_map).
class CityMapSceneLink {
public:
    virtual ~CityMapSceneLink() = default;
    virtual void setup(kv::Node3D* car, RouteGuide* guide) = 0;
    // False: the map neither opens nor takes input (the menu's showcase).
    virtual void set_input_enabled(bool enabled) = 0;
    virtual kv::Signal<>& opened_signal() = 0;
    virtual kv::Signal<>& closed_signal() = 0;
};

class WorldSoundLink {
public:
    virtual ~WorldSoundLink() = default;
    // Connects the car's horn to the horn sound.
    virtual void bind_car(kv::Node3D* car) = 0;
    // 0 .. 1; at 0.002 or less the rain loop stops.
    virtual void set_rain(double level) = 0;
};

// What the interface hub (the node "Ui" under the scene root) offers a district world: the
// device profile and the "image/preset" setting the starting preset comes from, and the
// preset in force, which the hub hands on to its screens.
class QualityHubLink {
public:
    virtual ~QualityHubLink() = default;
    virtual QualitySettings::Profile quality_profile() const = 0;
    // The "image/preset" setting, "auto" without a settings store or a value.
    virtual std::string quality_setting() const = 0;
    virtual void set_quality(const QualitySettings& preset) = 0;
};

} // namespace korvane
