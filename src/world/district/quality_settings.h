#pragma once
// QualitySettings: one quality preset of the district world (streaming radii, thinning of the
// street dressing, crowds, view distance, facade detail, shadows, traffic and rain amounts,
// frame cap, refresh rates, map texture size, phone screen scale), the rules that pick the
// starting level from the command line, the setting and the device profile, and the step
// down to a lighter level. AutoWatch watches the frame times of the first seconds of a
// session and says whether the preset should step down. A preset is a value: every reader
// holds its own copy until the next one is applied. The grid world reads the rows it has
// readers for (shadows, rain, view distance and the renderer's knobs).

#include <map>
#include <string>
#include <vector>

#include "src/core/tunables.h"

namespace korvane {

class QualitySettings {
public:
    static constexpr const char* NORMAL = "normal";
    static constexpr const char* LOW = "low";
    static constexpr const char* MOBILE = "mobile";
    static constexpr const char* MOBILE_LOW = "mobile_low";
    static constexpr const char* AUTO = "auto";
    // The words "--quality=" and the "image/preset" setting accept ("mobile_low" is reached
    // only by stepping down).
    static const std::vector<std::string>& modes();

    // The device profile the starting level depends on.
    enum class Profile { PC, PHONE };

    static constexpr double LOW_SCALE = 0.5;
    static constexpr int LOW_PROP_STRIDE = 2;
    static constexpr double MOBILE_LOAD_RADIUS_M = 420.0;
    static constexpr double MOBILE_UNLOAD_RADIUS_M = 560.0;
    static constexpr double MOBILE_VIEW_SCALE = 0.55;
    static constexpr int MOBILE_PROP_STRIDE = 2;
    static constexpr double MOBILE_TRAFFIC_SCALE = 0.5;
    static constexpr double MOBILE_RAIN_SCALE = 0.35;
    static constexpr int MOBILE_FPS_CAP = 30;
    static constexpr int MOBILE_MINIMAP_HZ = 15;
    static constexpr int MOBILE_STREET_HZ = 2;
    static constexpr double MOBILE_PHONE_RENDER_SCALE = 0.75;
    static constexpr double MOBILE_LOW_LOAD_RADIUS_M = 330.0;
    static constexpr double MOBILE_LOW_UNLOAD_RADIUS_M = 450.0;
    static constexpr double MOBILE_LOW_VIEW_SCALE = 0.4;
    static constexpr int MOBILE_LOW_PROP_STRIDE = 3;
    static constexpr double MOBILE_LOW_TRAFFIC_SCALE = 0.35;
    static constexpr double MOBILE_LOW_RAIN_SCALE = 0.2;
    static constexpr int MOBILE_LOW_MINIMAP_HZ = 10;
    static constexpr int MOBILE_LOW_MAP_TEXTURE_PX = 1536;
    static constexpr double MOBILE_LOW_PHONE_RENDER_SCALE = 0.6;
    static constexpr int STREET_HZ_DEFAULT = 4;
    // Traffic behind the menu is this share of the traffic in play.
    static constexpr double MENU_TRAFFIC_SHARE = 0.5;
    static constexpr int MAP_TEXTURE_PX_DEFAULT = 4096;
    static constexpr int MAP_TEXTURE_PX_MOBILE = 2048;

    // --- the preset ---
    std::string level = NORMAL;
    double load_radius_m = Tunables::CHUNK_LOAD_RADIUS_M;
    double unload_radius_m = Tunables::CHUNK_UNLOAD_RADIUS_M;
    double solid_radius_m = Tunables::CHUNK_SOLID_RADIUS_M;
    int prop_stride = 1;     // keep every n-th lamp, palm and street-life item
    bool crowd = true;       // landmark crowds and street pedestrians
    double view_scale = 1.0; // factor on the camera's far distance
    bool facade_detail = true;
    bool shadows = true;
    double traffic_scale = 1.0;
    double menu_traffic_scale = 0.5;
    double rain_scale = 1.0;
    int fps_cap = 0;    // 0: no cap of the preset's own
    int minimap_hz = 0; // 0: every frame
    int street_hz = STREET_HZ_DEFAULT;
    int map_texture_px = MAP_TEXTURE_PX_DEFAULT;
    double phone_render_scale = 1.0;
    std::map<std::string, std::string> extra; // reserved

    static QualitySettings normal();
    static QualitySettings low();
    static QualitySettings mobile();
    static QualitySettings mobile_low();
    // "low", "mobile" and "mobile_low" give their presets, any other text the normal one.
    static QualitySettings for_level(const std::string& level);

    static bool is_valid_mode(const std::string& text);
    // "normal", "low" and "mobile" as they are; anything else "mobile" on a phone, else "normal".
    static std::string resolve(const std::string& setting, Profile profile);
    static std::string start_level(const std::string& flag, bool flag_given, const std::string& setting,
                                   Profile profile);
    // With a command-line word: whether it is "auto"; without: the setting "auto" on a phone.
    static bool start_wants_watch(const std::string& flag, bool flag_given, const std::string& setting,
                                  Profile profile);
    static std::string step_down(const std::string& level, Profile profile);
    static bool is_lowest(const std::string& level);
    // False only for the display server named "headless".
    static bool auto_allowed(const std::string& display_name);
    // "QUALITY auto <level> (avg <ms with one decimal> ms)".
    static std::string auto_line(double average_ms, const std::string& to_level = LOW);
    double camera_far(double base_far) const { return base_far * view_scale; }

    // Entries 0, stride, 2 x stride, ... (the list itself for a stride of 1 or less).
    template <class T> static std::vector<T> thin(const std::vector<T>& list, int stride) {
        if (stride <= 1) return list;
        std::vector<T> out;
        out.reserve(list.size() / size_t(stride) + 1);
        for (size_t i = 0; i < list.size(); i += size_t(stride))
            out.push_back(list[i]);
        return out;
    }

    // Watches the frame times of the start of a session: after WINDOW_S of summed frame
    // time (the first WARMUP_S not counted) it decides once and for good whether the frames
    // were slow (LOW) or not (KEEP).
    class AutoWatch {
    public:
        static constexpr double WINDOW_S = 3.0;
        static constexpr double WARMUP_S = 0.5;
        static constexpr double SLOW_AVG_MS = 25.0;
        static constexpr double SPIKE_MS = 200.0;
        static constexpr int MIN_SAMPLES = 10;
        static constexpr int SUSTAINED_SPIKES = 5;
        static constexpr double EPS_S = 0.000001;

        enum class Verdict { PENDING, KEEP, LOW };

        Verdict feed(double frame_ms);
        // The average of every counted frame when the spikes decided, else of the samples.
        double average_ms() const;
        Verdict verdict() const { return verdict_; }
        double elapsed_s() const { return elapsed_s_; }

    private:
        Verdict verdict_ = Verdict::PENDING;
        double elapsed_s_ = 0.0;
        double sample_sum_ms_ = 0.0;
        int samples_ = 0;
        int spikes_ = 0;
        double counted_sum_ms_ = 0.0;
        bool spikes_decided_ = false;
    };
};

} // namespace korvane
