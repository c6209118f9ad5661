#pragma once
// DayCycle: the evening of a world. It turns a curve time of the evening curve (0..180 s)
// into a look (sun, twilight fill, sky, fog, ambient light, lamp glow, wet roads, rain) and
// applies it to the scene it was bound to: the sun, the environment and the car the rain
// follows. It reaches lamps, roads, glow pools and facades only through the groups the
// world builders fill, so it works the same in every world. It follows the session clock
// through the session's signals; the menu showcase sets a fixed look through
// apply_elapsed. `look`, `curve_time` and `kelvin_to_color` are pure and serve others.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/node.h"

namespace kv {
class DirectionalLight3D;
class Material;
class Node3D;
class Particles3D;
class StandardMaterial;
class VisualInstance3D;
class WorldEnvironment;
} // namespace kv

namespace korvane {

class GameState;

// Optional overrides of the evening curve's weather, each 0..1.
struct DayWeather {
    std::optional<double> rain = std::nullopt;
    std::optional<double> wetness = std::nullopt;
};

// The look of one moment of the evening. Colours as display values (0..1).
struct DayLook {
    double sun_elevation_deg = 0.0;
    double sun_azimuth_deg = 0.0;
    double sun_energy = 0.0;
    glm::vec3 sun_color{1.f};
    double fill_energy = 0.0;
    glm::vec3 fill_color{1.f};
    glm::vec3 sky_top{0.f};
    glm::vec3 sky_horizon{0.f};
    glm::vec3 ground_horizon{0.f};
    glm::vec3 ground_bottom{0.f};
    double sky_energy = 1.0;
    glm::vec3 ambient_color{0.f};
    double ambient_energy = 0.0;
    double fog_density = 0.0;
    glm::vec3 fog_color{0.f};
    double fog_sun_scatter = 0.0;
    double lamp_energy = 0.0;
    double rain = 0.0;
    double wetness = 0.0;
};

class DayCycle : public kv::Node {
public:
    static constexpr const char* GROUP_LAMPS = "street_lamps";
    static constexpr const char* GROUP_ROADS = "road_surface";
    static constexpr const char* GROUP_LAMP_GLOW = "lamp_glow";
    static constexpr const char* GROUP_FACADE_LIGHT = "facade_light";

    static constexpr double CURVE_END_S = 180.0;
    static constexpr double UPDATE_STEP_S = 0.25;
    static constexpr double WEATHER_STEP = 0.01;
    static constexpr double WEATHER_EPSILON = 1e-5;
    static constexpr double SUN_AZIMUTH_START_DEG = 258.0;
    static constexpr double SUN_AZIMUTH_END_DEG = 285.0;
    static constexpr double SUN_MIN_ELEVATION_DEG = 1.5;
    static constexpr double SUN_FADE_GONE_DEG = -1.5;
    static constexpr double SUN_FADE_FULL_DEG = 3.5;
    static constexpr double SUN_ENERGY_MAX = 2.5;
    static constexpr double SUN_TEMPERATURE_SCALE = 0.85;
    static constexpr double FILL_ELEVATION_DEG = 42.0;
    static constexpr double FILL_ENERGY_MAX = 0.6;
    static constexpr glm::vec3 FILL_COLOR{0.56f, 0.65f, 0.96f};
    static constexpr double AMBIENT_GAIN_START = 0.95;
    static constexpr double AMBIENT_GAIN_END = 3.2;
    static constexpr double FOG_SCALE = 1.0;
    static constexpr double FOG_SCATTER_MAX = 0.25;
    static constexpr double LAMP_ENERGY_MAX = 2.6;
    static constexpr glm::vec3 LAMP_COLOR{1.0f, 0.78f, 0.45f};
    static constexpr double LAMP_DARK_LUMINANCE = 0.05;
    static constexpr double WET_ROUGHNESS = 0.16;
    static constexpr double WET_SPECULAR = 0.9;
    static constexpr double WET_DARKEN = 0.17;
    static constexpr double RAIN_HEIGHT_M = 14.0;
    static constexpr double RAIN_RADIUS_M = 22.0;
    static constexpr int RAIN_AMOUNT = 4500;
    static constexpr double RAIN_LEAD_S = 0.7;
    static constexpr double RAIN_MAX_LEAD_M = 22.0;
    static constexpr double RAIN_LEAD_BLEND = 0.15;
    static constexpr double TELEPORT_MPS = 60.0;
    static constexpr double RAIN_THRESHOLD = 0.002;
    static constexpr double RAIN_MIN_SHARE = 0.01;
    static constexpr double RAIN_GREY = 0.55;
    static constexpr double RAIN_DARKEN = 0.15;
    static constexpr double FOG_DARKEN = 0.15;

    explicit DayCycle(std::string name = "DayCycle");
    ~DayCycle() override;

    // --- public fields ---
    // The session the look follows; set before the node is ready, else the singleton.
    GameState* state = nullptr;
    // Curve time last applied, 0..180 s.
    double elapsed_s = 0.0;
    kv::DirectionalLight3D* fill_light = nullptr; // "TwilightFill", made by bind
    kv::Particles3D* rain_emitter = nullptr;      // "Rain", made by bind

    // --- operations ---
    // Binds the scene's sun, environment node and car (any may be null), sets them up,
    // makes the fill light and the rain emitter, rescans the groups and applies the look
    // of the current session clock.
    void bind(kv::DirectionalLight3D* sun, kv::WorldEnvironment* world_env, kv::Node3D* player);
    // Applies the look of curve time `time_s` (clamped to 0..180), weather overridden as given.
    void apply_elapsed(double time_s, const DayWeather& weather = {});
    // Sun shadows and the rain's drop count of a quality preset; may come before bind.
    void apply_quality(bool shadows, double rain_scale);
    // 4500 drops times the rain scale, at least 1.
    int rain_amount() const;
    // Keeps the rain over (and a little ahead of) the car; runs every frame.
    void follow_player(double delta);
    // Rescans the lamp and road groups, then re-applies lamps, glow and wet roads.
    void refresh_groups();
    // The summed versions of the groups the look is applied to (0 outside a tree).
    uint64_t groups_version() const;
    int lamp_count() const { return int(lamps_.size()); }
    int road_count() const { return int(roads_.size()); }
    const std::shared_ptr<kv::StandardMaterial>& lamp_material() const { return lamp_material_; }

    // --- pure rules ---
    static DayLook look(double time_s, const DayWeather& weather = {});
    // 0 for a duration not above 0, else clamp((duration - left) / duration, 0, 1) x 180.
    static double curve_time(double shift_duration_s, double time_left);
    // Black-body colour of a temperature in kelvin (clamped to 1000..40000).
    static glm::vec3 kelvin_to_color(double kelvin);
    // Whether a weather value moved enough from the applied one to be applied again.
    static bool weather_moved(double now, double applied);

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    // A node pointer that reads null once the node is gone.
    template <class T> struct Watched {
        T* node = nullptr;
        std::weak_ptr<void> life;
        void set(T* n) {
            node = n;
            life = n ? n->lifetime().token() : std::weak_ptr<void>();
        }
        T* get() const { return node && !life.expired() ? node : nullptr; }
    };
    struct WetEntry {
        std::shared_ptr<kv::StandardMaterial> wet;
        float base_roughness = 1.f;
        glm::vec4 base_albedo{1.f};
        float base_specular = 0.5f;
    };

    void apply_session_clock();
    void on_elapsed_changed();
    void on_time_changed(double time_left);
    void on_shift_started();
    bool runs_session() const;
    void setup_sun();
    void setup_environment();
    void make_fill_light();
    void make_rain_emitter();
    void sync_groups();
    void scan_lamps();
    void scan_roads();
    void make_lamp_material(kv::VisualInstance3D& first);
    std::shared_ptr<kv::Material> wet_copy(const std::shared_ptr<kv::Material>& m);
    void apply_lamps(const DayLook& l);
    void apply_roads(double wetness);

    bool shadows_ = true;
    double rain_scale_ = 1.0;
    Watched<kv::DirectionalLight3D> sun_;
    Watched<kv::WorldEnvironment> world_env_;
    Watched<kv::Node3D> player_;
    Watched<GameState> state_;
    bool applied_ = false;
    // The lamp, road, glow and facade groups' versions summed when the look was last applied:
    // chunks streamed in later are given the look even once the evening curve stands still.
    uint64_t applied_groups_ = 0;
    double applied_rain_ = 0.0;
    double applied_wetness_ = 0.0;
    std::vector<kv::VisualInstance3D*> lamps_;
    std::shared_ptr<kv::StandardMaterial> lamp_material_;
    std::vector<kv::VisualInstance3D*> roads_;
    std::vector<WetEntry> wet_entries_;
    std::map<const kv::Material*, std::pair<std::shared_ptr<kv::Material>, std::shared_ptr<kv::StandardMaterial>>>
        wet_of_;
    std::set<const kv::Material*> wet_set_;
    int seen_lamps_ = -1;
    int seen_roads_ = -1;
    glm::vec3 last_position_{0.f};
    bool has_last_position_ = false;
    glm::vec3 rain_lead_{0.f};
};

} // namespace korvane
