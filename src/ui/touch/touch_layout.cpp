/*
 * Places the on-screen buttons for a given screen, insets and options. For the driving context,
 * build has search_ try arrangements at shrinking sizes until violations reports nothing; other
 * contexts go straight to their registered builder. Extra buttons and context builders live in
 * static containers shared by all calls, so a registration affects every later layout.
 * register_button runs a new button through the same build and check before keeping it.
 */
#include "src/ui/touch/touch_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "src/ui/kit/road_zone.h"
#include "src/ui/kit/safe_area.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

using Spec = TouchButtonSpec;

struct Extra {
    std::string id;
    TouchLayout::Factory factory;
};

// A static inside a function is constructed on first use, so registration works even from another
// file's static initialiser.
std::map<std::string, TouchLayout::Builder>& contexts() {
    static std::map<std::string, TouchLayout::Builder> map;
    return map;
}

// The order of this list is the order in which arrange stacks the extras upwards from the phone
// button.
std::vector<Extra>& extras() {
    static std::vector<Extra> list;
    return list;
}

struct Sizes {
    double drive, small, tap, gap;
};

// The factor f can only enlarge drive and tap: below 1 they keep their base share of the height,
// while 1.2 makes them a fifth larger. The gap ignores f.
Sizes sizes_for(double h, double f) {
    return {std::max(UiTunables::TOUCH_DRIVE, UiTunables::TOUCH_DRIVE * f) * h,
            std::max(UiTunables::TOUCH_MIN, TouchLayout::SMALL_SHARE * f) * h,
            std::max(UiTunables::TOUCH_MIN, UiTunables::TOUCH_MIN * f) * h, TouchLayout::GAP_SHARE * h};
}

kv::Rect2 rect(double x, double y, double w, double h) {
    return kv::Rect2(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

kv::Rect2 shrunk(const kv::Rect2& r, float by) { return r.grown(-by); }

// Strict comparisons let rectangles share an edge without intersecting, and one without area
// intersects nothing.
bool intersects(const kv::Rect2& a, const kv::Rect2& b) {
    return a.has_area() && b.has_area() && a.position.x < b.end().x && b.position.x < a.end().x &&
           a.position.y < b.end().y && b.position.y < a.end().y;
}

// Shortest distance between the edges, 0 when they touch or overlap. If b starts 30 to the right
// of a's end and 40 below it, the result is hypot(30, 40) = 50.
double distance(const kv::Rect2& a, const kv::Rect2& b) {
    double dx = std::max({0.0, double(b.position.x) - a.end().x, double(a.position.x) - b.end().x});
    double dy = std::max({0.0, double(b.position.y) - a.end().y, double(a.position.y) - b.end().y});
    return std::hypot(dx, dy);
}

std::string text(const char* format, const std::string& a, const std::string& b = "") {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a.c_str(), b.c_str());
    return buf;
}

// Number of size steps from wanted down to the floor. The tiny subtraction stops rounding from
// adding a step: a quotient of 2.0000000001 gives 2, not 3. A wanted size at the floor gives 0, so
// the callers' loops still run once.
int steps_from(double wanted) {
    return static_cast<int>(std::ceil((wanted - TouchLayout::SIZE_FLOOR) / TouchLayout::SIZE_STEP - 0.000001));
}

double min_side(const Spec& s, double h) {
    return (s.group == Spec::GROUP_DRIVING ? UiTunables::TOUCH_DRIVE : UiTunables::TOUCH_MIN) * h;
}

} // namespace

std::array<glm::vec2, 3> TouchLayout::reference_screens() {
    return {glm::vec2(1280, 720), glm::vec2(1920, 1080), glm::vec2(2400, 1080)};
}

// Estimates the total button area without arranging anything. Every registered extra is counted as
// one tap square, even if its factory would currently return no button.
double TouchLayout::area_(glm::vec2 screen, double f, bool camera_enabled, bool stuck, bool strip) {
    Sizes s = sizes_for(screen.y, f);
    double steering = strip ? s.drive * (2.0 * s.drive + s.gap) : 2.0 * s.drive * s.drive;
    // The 3 stands for phone, map and pause, which arrange always places; a tap button added there
    // must be counted here too.
    int n = 3 + static_cast<int>(extras().size()) + (camera_enabled ? 1 : 0) + (stuck ? 1 : 0);
    return steering + 2.0 * s.drive * s.drive + 2.0 * s.small * s.small + n * s.tap * s.tap;
}

double TouchLayout::fit_budget(glm::vec2 screen, double requested, bool camera_enabled, bool stuck, bool strip) {
    double wanted = std::clamp(requested, SIZE_FLOOR, SIZE_CEIL);
    double budget = UiTunables::TOUCH_BUDGET * screen.x * screen.y;
    int steps = steps_from(wanted);
    for (int i = 0; i <= steps; ++i) {
        // Computed from wanted each time so that rounding does not pile up; the max makes a
        // partial last step land exactly on the floor.
        double f = std::max(SIZE_FLOOR, wanted - i * SIZE_STEP);
        if (area_(screen, f, camera_enabled, stuck, strip) <= budget + EPSILON) return f;
    }
    // Reached when even the floor is over the budget, so a returned size does not prove that the
    // budget holds; budget_reachable answers that.
    return SIZE_FLOOR;
}

bool TouchLayout::budget_reachable(glm::vec2 screen, bool camera_enabled, bool stuck, bool strip) {
    return area_(screen, SIZE_FLOOR, camera_enabled, stuck, strip) <=
           UiTunables::TOUCH_BUDGET * screen.x * screen.y + EPSILON;
}

// Lays out the unmirrored driving buttons for one size and variant without checking the result;
// violations does that. staircase raises the right steering button, and column stacks the brake
// above the gas.
TouchLayout::Specs TouchLayout::arrange(glm::vec2 screen, const Insets& insets, bool strip, double f, bool staircase,
                                        bool column, bool camera_enabled, bool stuck) {
    const double W = screen.x, H = screen.y;
    const Sizes s = sizes_for(H, f);
    const double drive = s.drive, small = s.small, tap = s.tap, gap = s.gap;
    const kv::Rect2 safe = SafeArea::frame(screen, insets);
    const kv::Rect2 inner = shrunk(safe, static_cast<float>(UiTunables::TOUCH_EDGE * H));
    const double left = inner.position.x, right = inner.end().x, top = inner.position.y;
    const double row_y = inner.end().y - drive;
    const double left_end = std::min(right, UiTunables::TOUCH_SIDE_ZONE * W);
    const double middle = safe.position.y + safe.size.y * 0.5;

    Specs out;
    kv::Rect2 upper;
    if (strip) {
        out.push_back(Spec::make("steer", "steer", Spec::AXIS, "touch_steer_left", Spec::GROUP_DRIVING,
                                 rect(left, row_y, std::min(2.0 * drive + gap, left_end - left), drive), false));
        upper = out.back().rect;
    } else {
        out.push_back(Spec::make("steer_left", "steer_left", Spec::HOLD, "touch_steer_left", Spec::GROUP_DRIVING,
                                 rect(left, row_y, drive, drive)));
        // Side by side, the pair needs two drive widths and a gap. The staircase puts the second
        // button one row up against the end of the side zone, so the two may share x positions
        // without overlapping.
        kv::Rect2 r = staircase ? rect(left_end - drive, row_y - gap - drive, drive, drive)
                                : rect(left + drive + gap, row_y, drive, drive);
        out.push_back(
            Spec::make("steer_right", "steer_right", Spec::HOLD, "touch_steer_right", Spec::GROUP_DRIVING, r));
        upper = r;
    }
    kv::Rect2 gas = rect(right - drive, row_y, drive, drive);
    kv::Rect2 brake = rect(gas.position.x - gap - drive, row_y, drive, drive);
    // Top edge of the pedal cluster, which the phone button must clear; the column variant moves
    // it to the top of the brake.
    double pedals_top = row_y - gap - small;
    kv::Rect2 handbrake, horn;
    if (column) {
        brake = rect(gas.position.x, row_y - gap - drive, drive, drive);
        handbrake = rect(brake.position.x - gap - small, brake.center().y - small / 2, small, small);
        horn = rect(gas.position.x - gap - small, gas.center().y - small / 2, small, small);
        pedals_top = brake.position.y;
    } else {
        handbrake = rect(brake.center().x - small / 2, pedals_top, small, small);
        horn = rect(gas.center().x - small / 2, pedals_top, small, small);
    }
    out.push_back(Spec::make("gas", "accelerate", Spec::HOLD, "touch_gas", Spec::GROUP_DRIVING, gas));
    out.push_back(Spec::make("brake", "brake", Spec::HOLD, "touch_brake", Spec::GROUP_DRIVING, brake));
    out.push_back(Spec::make("handbrake", "handbrake", Spec::HOLD, "touch_handbrake", Spec::GROUP_OTHER, handbrake));
    out.push_back(Spec::make("horn", "horn", Spec::HOLD, "touch_horn", Spec::GROUP_OTHER, horn));

    // The phone is centred on the safe frame's middle unless the pedals reach too high. With
    // middle 360, tap 80, gap 10 and pedals_top 380 it takes min(320, 290) = 290, ending one gap
    // above the pedals.
    kv::Rect2 phone = rect(right - tap, std::min(middle - tap / 2, pedals_top - gap - tap), tap, tap);
    kv::Rect2 map = rect(left, middle - tap / 2, tap, tap);
    out.push_back(Spec::make("phone", "open_phone", Spec::TAP, "touch_phone", Spec::GROUP_OTHER, phone));
    out.push_back(Spec::make("map", "open_map", Spec::TAP, "touch_map", Spec::GROUP_OTHER, map));
    if (camera_enabled)
        out.push_back(Spec::make("camera", "camera", Spec::TAP, "touch_camera", Spec::GROUP_OTHER,
                                 rect(left, map.end().y + gap, tap, tap)));
    out.push_back(
        Spec::make("pause", "pause", Spec::TAP, "touch_pause", Spec::GROUP_OTHER, rect(right - tap, top, tap, tap)));
    if (stuck)
        out.push_back(Spec::make("recover", "recover", Spec::TAP, "touch_recover", Spec::GROUP_OTHER,
                                 rect(upper.center().x - tap / 2, upper.position.y - gap - tap, tap, tap)));

    // Counts only the buttons actually made, so a factory that returns nothing leaves no hole in
    // the stack. The rectangle a factory supplies is overwritten.
    int k = 0;
    for (const Extra& extra : extras()) {
        std::optional<Spec> made = extra.factory ? extra.factory() : std::nullopt;
        if (!made) continue;
        ++k;
        made->rect = rect(right - tap, phone.position.y - k * (tap + gap), tap, tap);
        out.push_back(std::move(*made));
    }
    return out;
}

// An empty result means the layout is acceptable. The insets must be the ones the specs were
// arranged with, before any mirroring by build.
std::vector<std::string> TouchLayout::violations(const Specs& specs, glm::vec2 screen, const Insets& insets) {
    const double W = screen.x, H = screen.y;
    const float eps = static_cast<float>(EPSILON);
    const kv::Rect2 inner = shrunk(SafeArea::frame(screen, insets), static_cast<float>(UiTunables::TOUCH_EDGE * H));
    const double zone = UiTunables::TOUCH_SIDE_ZONE * W;
    const kv::Rect2 road = RoadZone::rect(screen);
    double gas_width = 0.0;
    for (const Spec& s : specs)
        if (s.id == "gas") gas_width = s.rect.size.x;

    std::vector<std::string> out;
    double area = 0.0, min_area = 0.0;
    for (size_t i = 0; i < specs.size(); ++i) {
        const Spec& s = specs[i];
        const kv::Rect2& r = s.rect;
        if (r.position.x < inner.position.x - eps || r.position.y < inner.position.y - eps ||
            r.end().x > inner.end().x + eps || r.end().y > inner.end().y + eps)
            out.push_back(text("%s: outside the safe frame", s.id));
        // A button must lie wholly inside one side zone. With zones of 300 on a screen 1000 wide,
        // it has to end by 300 or start at 700 or later.
        if (!(r.end().x <= zone + eps) && !(r.position.x >= W - zone - eps))
            out.push_back(text("%s: outside the left and right zones", s.id));
        if (intersects(shrunk(r, eps), road)) out.push_back(text("%s: in the road zone", s.id));
        double side = std::min(r.size.x, r.size.y), need = min_side(s, H);
        if (side < need - eps) out.push_back(text("%s: smaller than its minimum target", s.id));
        for (size_t j = i + 1; j < specs.size(); ++j)
            if (intersects(shrunk(r, eps), shrunk(specs[j].rect, eps)))
                out.push_back(text("%s and %s: overlap", s.id, specs[j].id));
        // The required distance is the gas button's actual width, so larger pedals demand more
        // room. Without a gas button the width stays 0 and the rule cannot fail.
        if (s.id == "pause")
            for (const Spec& o : specs)
                if ((o.id == "gas" || o.id == "brake") && distance(r, o.rect) < gas_width - eps)
                    out.push_back(text("pause: closer than one gas button to %s", o.id));
        area += double(r.size.x) * r.size.y;
        min_area += need * need * (s.kind == Spec::AXIS ? 2.0 : 1.0);
    }
    const double budget = UiTunables::TOUCH_BUDGET * W * H;
    // Going over the budget counts only if the minimum sizes would fit it. Otherwise no size could
    // pass, and search_ would reject every candidate on a small screen.
    if (area > budget + EPSILON && min_area <= budget + EPSILON) out.push_back("total: over the budget");
    return out;
}

// Sizes vary inside the variant loop, so a simple arrangement at a small size wins over a more
// compact one at a larger size.
TouchLayout::Specs TouchLayout::search_(glm::vec2 screen, const Insets& insets, const TouchOptions& options,
                                        bool camera_enabled, bool stuck) {
    const bool strip = options.strip();
    const double wanted = fit_budget(screen, options.size, camera_enabled, stuck, strip);
    const int steps = steps_from(wanted);
    // Each pair is {staircase, column}. With the steering strip, staircase changes nothing in
    // arrange.
    static constexpr bool VARIANTS[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& v : VARIANTS) {
        for (int i = 0; i <= steps; ++i) {
            double f = std::max(SIZE_FLOOR, wanted - i * SIZE_STEP);
            Specs specs = arrange(screen, insets, strip, f, v[0], v[1], camera_enabled, stuck);
            if (violations(specs, screen, insets).empty()) return specs;
        }
    }
    // No candidate passed, so the player still gets buttons: the last variant at the smallest
    // size, whose violations are accepted.
    return arrange(screen, insets, strip, SIZE_FLOOR, true, true, camera_enabled, stuck);
}

TouchLayout::Specs TouchLayout::build(glm::vec2 screen, const Insets& insets, const TouchOptions& options,
                                      const std::string& context, bool camera_enabled, bool stuck) {
    // Other contexts get the raw insets and the options; their result is neither mirrored nor
    // checked here. An unknown context or an empty builder yields no buttons.
    if (context != DRIVING) {
        auto it = contexts().find(context);
        if (it == contexts().end() || !it->second) return {};
        Specs out;
        for (auto& item : it->second(screen, insets, options))
            if (item) out.push_back(std::move(*item));
        return out;
    }
    if (screen.x <= 0.f || screen.y <= 0.f) return {};
    // The search always works unmirrored, so the insets are flipped first and the rectangles
    // flipped back afterwards. A left inset of 40 on a screen 1000 wide is kept free on the right,
    // up to 960, which mirrors back to 40.
    const Insets used = options.mirror ? SafeArea::mirror(insets) : insets;
    Specs specs = search_(screen, used, options, camera_enabled, stuck);
    if (options.mirror) {
        for (Spec& s : specs)
            s.rect.position.x = screen.x - s.rect.end().x;
        Spec* l = nullptr;
        Spec* r = nullptr;
        for (Spec& s : specs) {
            if (s.id == "steer_left") l = &s;
            if (s.id == "steer_right") r = &s;
        }
        // The flip leaves steer_left on the right of steer_right. Swapping whole rectangles
        // restores their sides while each id keeps its action and icon; the strip has neither id
        // and is skipped.
        if (l && r) std::swap(l->rect, r->rect);
    }
    return specs;
}

// A second registration replaces the first. A builder registered under DRIVING is never consulted,
// because build handles that context itself.
void TouchLayout::register_context(const std::string& context, Builder builder) {
    contexts()[context] = std::move(builder);
}

// An id already registered returns true, but the first factory stays and the new one is dropped.
// The factory runs again on every arrange and must keep returning the probed id to pass the trial.
bool TouchLayout::register_button(Factory factory) {
    if (!factory) return false;
    std::optional<Spec> probe = factory();
    if (!probe || probe->id.empty()) return false;
    for (const Extra& e : extras())
        if (e.id == probe->id) return true;
    // Added before the trial because area_ and arrange read this list; a failure pops it again,
    // which relies on it still being last.
    extras().push_back({probe->id, std::move(factory)});
    for (glm::vec2 screen : reference_screens()) {
        for (const Insets& insets : {SafeArea::simulated(screen.x, screen.y), Insets{}}) {
            // Camera and recover are both switched on so that the trial covers the fullest driving
            // layout, on three screens with and without simulated insets.
            Specs specs = build(screen, insets, {}, DRIVING, true, true);
            bool found = std::any_of(specs.begin(), specs.end(), [&](const Spec& s) { return s.id == probe->id; });
            if (!found || !violations(specs, screen, insets).empty()) {
                extras().pop_back();
                return false;
            }
        }
    }
    return true;
}

void TouchLayout::reset_registrations() {
    contexts().clear();
    extras().clear();
}

} // namespace korvane
