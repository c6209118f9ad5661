// CaptureDirector: the pure helpers of the places scenario (lists of places, camera specs,
// camera placement and the free-view search).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "engine/core/format.h"
#include "engine/io/output_folder.h"
#include "src/district/district_data.h"
#include "src/harness/capture_director.h"

namespace korvane {

// camera_options needs a branch for each key listed here, or the key is parsed and then ignored.
const std::vector<std::string> CaptureDirector::CAMERA_KEYS = {"dist", "az", "h", "look", "fov", "alt", "car"};

namespace {

constexpr double PI = 3.14159265358979323846;

// fmod keeps the sign, so a negative remainder moves up one turn: -30 becomes 330, 725 becomes 5.
double wrap_deg(double deg) {
    double d = std::fmod(deg, 360.0);
    if (d < 0.0) d += 360.0;
    return d;
}

} // namespace

// Trimming precedes the duplicate test and first occurrences keep their order: "a, b,,a" yields a,
// b.
std::vector<std::string> CaptureDirector::parse_places(const std::string& text) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& part : kv::split(text, ',')) {
        std::string id(kv::trim(part));
        if (id.empty() || !seen.insert(id).second) continue;
        out.push_back(std::move(id));
    }
    return out;
}

CaptureDirector::Split CaptureDirector::split_known(const std::vector<std::string>& ids,
                                                    const std::function<bool(const std::string&)>& known) {
    Split out;
    // The name test runs first, so the callback never sees an id that fails it.
    for (const std::string& id : ids)
        // An id becomes a file name: only plain names can be known.
        (kv::OutputFolder::is_plain_name(id) && known(id) ? out.known : out.unknown).push_back(id);
    return out;
}

std::string CaptureDirector::parse_view(const std::string& text) {
    return kv::ascii_lower(kv::trim(text)) == VIEW_AERIAL ? VIEW_AERIAL : VIEW_STREET;
}

double CaptureDirector::parse_fraction(const std::string& text) {
    std::optional<double> v = kv::parse_double(kv::trim(text));
    // Must precede the clamp, which would let NaN through and turn an infinity into a limit.
    if (!v || !std::isfinite(*v)) return DEFAULT_SHIFT_FRACTION;
    return std::clamp(*v, 0.0, SHIFT_FRACTION_MAX);
}

double CaptureDirector::parse_traffic_wait(const std::string& text) {
    std::optional<double> v = kv::parse_double(kv::trim(text));
    // Unreadable text means no wait, not a default as in parse_fraction.
    if (!v || !std::isfinite(*v)) return 0.0;
    return std::clamp(*v, 0.0, TRAFFIC_WAIT_MAX_S);
}

CaptureDirector::CameraSpec CaptureDirector::parse_camera_spec(const std::string& text) {
    CameraSpec spec;
    for (const std::string& entry : kv::split(text, ';')) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        const std::string id(kv::trim(std::string_view(entry).substr(0, eq)));
        if (id.empty()) continue;
        // Created before its pairs are read: "tower=" alone still leaves an entry, so
        // camera_options returns defaults instead of nothing. A repeated id adds to the same
        // entry.
        CameraPairs& pairs = spec[id];
        for (const std::string& pair : kv::split(entry.substr(eq + 1), ',')) {
            const size_t colon = pair.find(':');
            if (colon == std::string::npos) continue;
            const std::string key = kv::ascii_lower(kv::trim(std::string_view(pair).substr(0, colon)));
            if (std::find(CAMERA_KEYS.begin(), CAMERA_KEYS.end(), key) == CAMERA_KEYS.end()) continue;
            std::optional<double> v = kv::parse_double(kv::trim(std::string_view(pair).substr(colon + 1)));
            if (!v || !std::isfinite(*v)) continue;
            pairs[key] = *v;
        }
    }
    return spec;
}

std::optional<CaptureDirector::CameraOptions> CaptureDirector::camera_options(const CameraSpec& spec,
                                                                              const std::string& id) {
    const auto all = spec.find("*");
    const auto own = spec.find(id);
    if (all == spec.end() && own == spec.end()) return std::nullopt;
    CameraOptions o;
    auto apply = [&o](const CameraPairs& pairs) {
        for (const auto& [key, v] : pairs) {
            if (key == "dist")
                o.dist = v;
            else if (key == "az")
                o.az = v;
            else if (key == "h")
                o.h = v;
            else if (key == "look")
                o.look = v;
            else if (key == "fov")
                o.fov = v;
            else if (key == "alt")
                o.alt = v;
            else if (key == "car")
                o.car = v;
        }
    };
    // The shared entry goes first so the place's own values win: "*=dist:20,fov:60;tower=dist:35"
    // gives tower dist 35, fov 60.
    if (all != spec.end()) apply(all->second);
    if (own != spec.end() && id != "*") apply(own->second);
    // Limits come after the merge, so they hold for the final values: dist 0 becomes 1, fov 200
    // becomes 120.
    o.dist = std::max(o.dist, 1.0);
    o.fov = std::clamp(o.fov, 10.0, 120.0);
    return o;
}

int64_t CaptureDirector::node_id_of(const std::string& id) {
    const std::string_view prefix = NODE_ID_PREFIX;
    if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string_view digits = std::string_view(id).substr(prefix.size());
    // With the digit test below, this leaves parse_int a short run of digits, without sign or
    // space.
    if (digits.size() > size_t(NODE_ID_MAX_DIGITS)) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    std::optional<int64_t> v = kv::parse_int(digits);
    return v ? *v : -1;
}

// A landmark wins over a place with the same id. The result's y holds the world z.
glm::vec2 CaptureDirector::target_point(const DistrictData& data, const std::string& id, glm::vec2 fallback) {
    for (const LandmarkRecord& l : data.landmarks)
        if (l.id == id) return {float(l.x), float(l.z)};
    for (const PlaceRecord& p : data.places)
        if (p.id == id || (!p.landmark.empty() && p.landmark == id)) return {float(p.x), float(p.z)};
    return fallback;
}

// The result is in radians. Points closer than FACE_MIN_M give no steady direction, hence the
// fallback. A target towards +x gives -pi/2.
double CaptureDirector::yaw_towards(glm::vec2 from, glm::vec2 to, double fallback) {
    const double dx = double(to.x - from.x), dz = double(to.y - from.y);
    if (std::hypot(dx, dz) < FACE_MIN_M) return fallback;
    // Heading h faces (-sin h, -cos h).
    return std::atan2(-dx, -dz);
}

// Inverse of orbit_transform's azimuth when taken from target to eye: an eye towards -x gives -90,
// wrapped to 270.
double CaptureDirector::bearing_deg(glm::vec2 from, glm::vec2 to) {
    // 0 on the -z side, 90 on the +x side: (sin az, -cos az).
    return wrap_deg(std::atan2(double(to.x - from.x), -double(to.y - from.y)) * 180.0 / PI);
}

// height and look both count up from ground_y. Target x 0, z 0 with dist 10 and az_deg 90 puts the
// eye at x 10, z 0.
CaptureDirector::Look CaptureDirector::orbit_transform(glm::vec2 target, double ground_y, double dist, double az_deg,
                                                       double height, double look) {
    const double az = az_deg * PI / 180.0;
    Look out;
    out.eye = glm::vec3(float(target.x + std::sin(az) * dist), float(ground_y + height),
                        float(target.y - std::cos(az) * dist));
    out.target = glm::vec3(target.x, float(ground_y + look), target.y);
    glm::vec3 dir = out.target - out.eye;
    // Eye and target within 1 cm leave no direction to normalize, so the view turns to -z.
    if (glm::dot(dir, dir) < 0.0001f) {
        out.target = out.eye + glm::vec3(0.f, 0.f, -1.f);
        dir = glm::vec3(0.f, 0.f, -1.f);
    }
    // Within about 2.6 degrees of vertical, +y is nearly parallel to the view and cannot serve as
    // up.
    out.up = std::abs(glm::dot(glm::normalize(dir), glm::vec3(0.f, 1.f, 0.f))) > 0.999f ? glm::vec3(0.f, 0.f, -1.f)
                                                                                        : glm::vec3(0.f, 1.f, 0.f);
    return out;
}

CaptureDirector::Look CaptureDirector::aerial_transform(const glm::vec3& target, double height) {
    Look out;
    out.eye = target + glm::vec3(0.f, float(height), 0.f);
    out.target = target;
    out.up = glm::vec3(0.f, 0.f, -1.f); // -z at the top of the image
    return out;
}

// Fans out on alternating sides, nearest first: az0 0, step 45 gives 0, 45, 315, 90, 270, 135,
// 225, 180.
std::vector<double> CaptureDirector::azimuth_candidates(double az0, double step) {
    std::vector<double> out{wrap_deg(az0)};
    // The negation also refuses NaN; a step of 0 would loop forever.
    if (!(step > 0.0) || !std::isfinite(step)) return out;
    for (int k = 1; k * step < 179.999; ++k) {
        out.push_back(wrap_deg(az0 + k * step));
        out.push_back(wrap_deg(az0 - k * step));
    }
    out.push_back(wrap_deg(az0 + 180.0));
    return out;
}

// The first azimuth with room for the whole distance wins, favouring angles near az0; otherwise
// the roomiest is used and the flag stays false.
CaptureDirector::Orbit CaptureDirector::pick_orbit(double az0, double dist,
                                                   const std::function<double(double, double)>& free_fn) {
    Orbit best{wrap_deg(az0), dist, false};
    double best_room = -1.0;
    for (double az : azimuth_candidates(az0)) {
        const double room = free_fn(az, dist);
        if (room >= dist) return {az, dist, true};
        if (room > best_room) {
            best_room = room;
            best.az_deg = az;
        }
    }
    // Backs off by the margin, but not below the minimum unless dist itself is smaller.
    best.dist_m = std::min(dist, std::max(best_room - ORBIT_FREE_MARGIN_M, ORBIT_MIN_DIST_M));
    return best;
}

// The suffix keeps both views of one place in separate files.
std::string CaptureDirector::png_name(const std::string& id, const std::string& view) {
    return view == VIEW_AERIAL ? id + "_aerial.png" : id + ".png";
}

} // namespace korvane
