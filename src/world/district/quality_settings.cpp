// QualitySettings: the four presets, the start and step-down rules, and the frame-time watch.

#include "src/world/district/quality_settings.h"

#include <algorithm>

#include "engine/core/format.h"

namespace korvane {

// Builds the presets as plain values, picks a starting level from flag, setting and profile, and
// judges early frame times. start_level gives a level name, for_level turns a name into values,
// and a LOW verdict from AutoWatch is the cue for step_down. The lighter presets start from
// another preset and override fields, so a field they leave alone keeps the base value.
const std::vector<std::string>& QualitySettings::modes() {
    static const std::vector<std::string> MODES = {NORMAL, LOW, MOBILE, AUTO};
    return MODES;
}

QualitySettings QualitySettings::normal() { return QualitySettings(); }

QualitySettings QualitySettings::low() {
    QualitySettings q;
    q.level = LOW;
    q.load_radius_m = Tunables::CHUNK_LOAD_RADIUS_M * LOW_SCALE;
    q.unload_radius_m = Tunables::CHUNK_UNLOAD_RADIUS_M * LOW_SCALE;
    q.prop_stride = LOW_PROP_STRIDE;
    q.crowd = false;
    q.view_scale = 0.5;
    q.facade_detail = false;
    return q;
}

QualitySettings QualitySettings::mobile() {
    QualitySettings q;
    q.level = MOBILE;
    q.load_radius_m = MOBILE_LOAD_RADIUS_M;
    q.unload_radius_m = MOBILE_UNLOAD_RADIUS_M;
    q.prop_stride = MOBILE_PROP_STRIDE;
    q.crowd = false;
    q.view_scale = MOBILE_VIEW_SCALE;
    q.facade_detail = false;
    q.shadows = false;
    q.traffic_scale = MOBILE_TRAFFIC_SCALE;
    // Not derived from traffic_scale at run time, so it is set beside it: 0.5 x 0.5 = 0.25.
    q.menu_traffic_scale = MOBILE_TRAFFIC_SCALE * MENU_TRAFFIC_SHARE;
    q.rain_scale = MOBILE_RAIN_SCALE;
    q.fps_cap = MOBILE_FPS_CAP;
    q.minimap_hz = MOBILE_MINIMAP_HZ;
    q.street_hz = MOBILE_STREET_HZ;
    q.map_texture_px = MAP_TEXTURE_PX_MOBILE;
    q.phone_render_scale = MOBILE_PHONE_RENDER_SCALE;
    return q;
}

QualitySettings QualitySettings::mobile_low() {
    // Starting from mobile() carries over the missing crowd, shadows and facade detail, the 30 fps
    // cap and the street rate. A change to mobile() reaches this preset too.
    QualitySettings q = mobile();
    q.level = MOBILE_LOW;
    q.load_radius_m = MOBILE_LOW_LOAD_RADIUS_M;
    q.unload_radius_m = MOBILE_LOW_UNLOAD_RADIUS_M;
    q.prop_stride = MOBILE_LOW_PROP_STRIDE;
    q.view_scale = MOBILE_LOW_VIEW_SCALE;
    q.traffic_scale = MOBILE_LOW_TRAFFIC_SCALE;
    // mobile() has already stored 0.25 here, so it is worked out again: 0.35 x 0.5 = 0.175.
    q.menu_traffic_scale = MOBILE_LOW_TRAFFIC_SCALE * MENU_TRAFFIC_SHARE;
    q.rain_scale = MOBILE_LOW_RAIN_SCALE;
    q.minimap_hz = MOBILE_LOW_MINIMAP_HZ;
    q.map_texture_px = MOBILE_LOW_MAP_TEXTURE_PX;
    q.phone_render_scale = MOBILE_LOW_PHONE_RENDER_SCALE;
    return q;
}

QualitySettings QualitySettings::for_level(const std::string& level) {
    if (level == LOW) return low();
    if (level == MOBILE) return mobile();
    if (level == MOBILE_LOW) return mobile_low();
    return normal();
}

bool QualitySettings::is_valid_mode(const std::string& text) {
    const auto& m = modes();
    return std::find(m.begin(), m.end(), text) != m.end();
}

std::string QualitySettings::resolve(const std::string& setting, Profile profile) {
    if (setting == NORMAL || setting == LOW || setting == MOBILE) return setting;
    return profile == Profile::PHONE ? MOBILE : NORMAL;
}

std::string QualitySettings::start_level(const std::string& flag, bool flag_given, const std::string& setting,
                                         Profile profile) {
    // A given flag hides the setting completely: flag "auto" with setting "low" on a PC resolves
    // to "normal".
    return resolve(flag_given ? flag : setting, profile);
}

bool QualitySettings::start_wants_watch(const std::string& flag, bool flag_given, const std::string& setting,
                                        Profile profile) {
    if (flag_given) return flag == AUTO;
    return setting == AUTO && profile == Profile::PHONE;
}

std::string QualitySettings::step_down(const std::string& level, Profile profile) {
    // The lowest levels map to themselves, so repeated calls settle. A phone on "normal" goes
    // straight to "mobile_low" without passing "mobile".
    if (level == LOW || level == MOBILE_LOW) return level;
    if (level == MOBILE || profile == Profile::PHONE) return MOBILE_LOW;
    return LOW;
}

bool QualitySettings::is_lowest(const std::string& level) { return level == LOW || level == MOBILE_LOW; }

bool QualitySettings::auto_allowed(const std::string& display_name) { return display_name != "headless"; }

std::string QualitySettings::auto_line(double average_ms, const std::string& to_level) {
    return kv::str_format("QUALITY auto %s (avg %.1f ms)", to_level.c_str(), average_ms);
}

// --- AutoWatch ---

QualitySettings::AutoWatch::Verdict QualitySettings::AutoWatch::feed(double frame_ms) {
    // Once decided, later frames change nothing, so average_ms() keeps the numbers the decision
    // was made on.
    if (verdict_ != Verdict::PENDING) return verdict_;
    const double ms = std::max(frame_ms, 0.0);
    elapsed_s_ += ms / 1000.0;
    // The tolerance keeps a frame that ends right on the warm-up limit uncounted despite rounding
    // in the sum, such as the 25th frame of 20 ms.
    if (elapsed_s_ > WARMUP_S + EPS_S) {
        counted_sum_ms_ += ms;
        // Long frames stay out of the sample sum, so a single hitch cannot drag up the average.
        // Exactly 200 ms is still a sample.
        if (ms > SPIKE_MS) {
            ++spikes_;
        } else {
            sample_sum_ms_ += ms;
            ++samples_;
        }
    }
    if (elapsed_s_ >= WINDOW_S) {
        // Spikes decide only when they also outnumber the samples. Steady 400 ms frames close the
        // window at the eighth one, with 7 spikes counted after warm-up and no samples, which
        // gives LOW.
        spikes_decided_ = spikes_ >= SUSTAINED_SPIKES && spikes_ > samples_;
        // The count is tested first, which also keeps the division away from zero samples.
        const bool slow = samples_ >= MIN_SAMPLES && sample_sum_ms_ / samples_ > SLOW_AVG_MS;
        verdict_ = spikes_decided_ || slow ? Verdict::LOW : Verdict::KEEP;
    }
    return verdict_;
}

double QualitySettings::AutoWatch::average_ms() const {
    // When spikes decided there may be no samples at all, so the average takes in both kinds of
    // frame.
    if (spikes_decided_) {
        const int n = samples_ + spikes_;
        return n > 0 ? counted_sum_ms_ / n : 0.0;
    }
    return samples_ > 0 ? sample_sum_ms_ / samples_ : 0.0;
}

} // namespace korvane
