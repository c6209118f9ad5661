/*
 * Turns a screen size and its insets into HUD rectangles, from arguments and constants alone, so
 * the same input gives the same layout. The slot grid comes first: shares of the safe frame, cut
 * back where they reach into the road zone. Notification and result rectangles are derived from
 * that grid, while the phone is fitted directly between frame edge and road zone. With touch
 * controls, the grid is refitted around the buttons in a fixed order, later steps reading what
 * earlier ones left. A rectangle of zero size means that there is no room.
 */
#include "src/ui/hud/hud_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "src/ui/kit/road_zone.h"
#include "src/ui/kit/safe_area.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

// Slack for float rounding. Blocks are tried flush against window edges and obstacles, where an
// exact comparison could reject a position that only touches.
constexpr float EPS_PX = 0.01f;

float right_of(const kv::Rect2& r) { return r.position.x + r.size.x; }
float bottom_of(const kv::Rect2& r) { return r.position.y + r.size.y; }

// A rectangle that covers the road zone loses the part that does.
kv::Rect2 keep_off_zone(const kv::Rect2& r, const kv::Rect2& zone) {
    if (!r.has_area() || !RoadZone::overlap(r, zone)) return r;
    kv::Rect2 out = r;
    // A rectangle reaching past both sides of the zone keeps its full width and only the part
    // above. With a zone starting at y 300, one at y 200 and 250 tall is cut to 100; one starting
    // below 300 gets height 0.
    if (r.position.x < zone.position.x && right_of(r) > right_of(zone)) {
        out.size.y = std::max(0.f, zone.position.y - r.position.y);
    } else if (r.center().x < zone.center().x) {
        out.size.x = std::max(0.f, zone.position.x - r.position.x);
    } else {
        // Moving the left edge must also shorten the width, so that the right edge stays where it
        // was.
        const float left = std::max(r.position.x, right_of(zone));
        out.position.x = left;
        out.size.x = std::max(0.f, right_of(r) - left);
    }
    return out;
}

kv::Rect2 shrunk(const kv::Rect2& r, float by) {
    return kv::Rect2(r.position + glm::vec2(by), glm::max(r.size - glm::vec2(2.f * by), glm::vec2(0.f)));
}

// Places a block of `need` in `window` away from the obstacles, nearest its ideal corner.
kv::Rect2 place_block(const kv::Rect2& window, glm::vec2 need, bool at_right, const std::vector<kv::Rect2>& obstacles) {
    const kv::Rect2 none(window.position, glm::vec2(0.f));
    // The negated comparisons also turn away NaN. Callers recognise the failure by the missing
    // area, as the position is still the window's.
    if (!(need.x > 0.f) || !(need.y > 0.f) || window.size.x < need.x - EPS_PX || window.size.y < need.y - EPS_PX)
        return none;
    const glm::vec2 ideal(at_right ? right_of(window) - need.x : window.position.x, bottom_of(window) - need.y);
    // Only positions at the ideal corner, flush beside an obstacle or at the window's top are
    // tried. Take a 300x200 window at the origin, a 100x80 block wanted at bottom left and an
    // obstacle at (0,150) sized 90x50. The ideal (0,120) is blocked; moving right to x 90 scores
    // 54, moving up to y 70 scores 50, so (0,70) wins.
    std::vector<float> xs{ideal.x};
    for (const kv::Rect2& o : obstacles) {
        xs.push_back(right_of(o));
        xs.push_back(o.position.x - need.x);
    }
    std::vector<float> ys{ideal.y, window.position.y};
    for (const kv::Rect2& o : obstacles) {
        ys.push_back(bottom_of(o));
        ys.push_back(o.position.y - need.y);
    }
    kv::Rect2 best = none;
    float best_score = std::numeric_limits<float>::infinity();
    for (float x : xs) {
        for (float y : ys) {
            const kv::Rect2 c(x, y, need.x, need.y);
            if (c.position.x < window.position.x - EPS_PX || c.position.y < window.position.y - EPS_PX ||
                right_of(c) > right_of(window) + EPS_PX || bottom_of(c) > bottom_of(window) + EPS_PX)
                continue;
            bool blocked = false;
            for (const kv::Rect2& o : obstacles)
                blocked = blocked || RoadZone::overlap(c, shrunk(o, EPS_PX));
            if (blocked) continue;
            // Sideways movement costs less than vertical: 100 px across scores 60, the same as 60
            // px up.
            const float score = 0.6f * std::abs(x - ideal.x) + std::abs(y - ideal.y);
            // The strict comparison lets the earlier candidate win a tie.
            if (score < best_score) {
                best_score = score;
                best = c;
            }
        }
    }
    return best;
}

// The room a bottom block has: its slot, risen up to just below the slot above it.
kv::Rect2 window_below(const kv::Rect2& base, const kv::Rect2& upper) {
    float top = base.position.y;
    if (upper.has_area() && bottom_of(upper) < bottom_of(base)) top = bottom_of(upper) + HudLayout::TOUCH_GAP_PX;
    // The window may only grow upwards. An upper slot that ends below this slot's own top would
    // otherwise push the top down and shrink it.
    top = std::min(top, base.position.y);
    return kv::Rect2(base.position.x, top, base.size.x, bottom_of(base) - top);
}

} // namespace

bool HudLayout::is_slot(std::string_view slot) { return std::find(SLOTS.begin(), SLOTS.end(), slot) != SLOTS.end(); }

HudLayout::Rects HudLayout::slot_rects(glm::vec2 screen, const Insets& insets, const Tokens* tokens) {
    kv::Rect2 frame = SafeArea::frame(screen, insets);
    // Without tokens the slots fill the unpadded safe frame; with them an "md" margin is taken off
    // each side first.
    if (tokens != nullptr) {
        const float md = static_cast<float>(tokens->space("md"));
        frame.position += glm::vec2(md);
        frame.size = glm::max(frame.size - glm::vec2(2.f * md), glm::vec2(0.f));
    }
    const kv::Rect2 zone = RoadZone::rect(screen);
    Rects out;
    for (const SlotShare& s : SLOT_SHARES) {
        const kv::Rect2 r(frame.position.x + s.x0 * frame.size.x, frame.position.y + s.y0 * frame.size.y,
                          (s.x1 - s.x0) * frame.size.x, (s.y1 - s.y0) * frame.size.y);
        out[s.slot] = keep_off_zone(r, zone);
    }
    return out;
}

std::vector<kv::Rect2> HudLayout::notification_rects(glm::vec2 screen, const Insets& insets, int count) {
    const int n = std::clamp(count, 0, UiTunables::NOTIFICATION_MAX_VISIBLE);
    std::vector<kv::Rect2> out;
    if (n == 0) return out;
    const kv::Rect2 slot = slot_rects(screen, insets, nullptr)["top_right"];
    const float w = std::min(static_cast<float>(UiTunables::NOTIFICATION_MAX_W) * screen.x, slot.size.x);
    // The gaps come off before the division: three cards in a 320 px slot with 10 px gaps get (320
    // - 20) / 3 = 100 px each. If the gaps alone exceed the slot, the share is negative and the
    // height below becomes 0.
    const float share = (slot.size.y - NOTIFICATION_GAP_PX * static_cast<float>(n - 1)) / static_cast<float>(n);
    const float h = std::max(0.f, std::min(static_cast<float>(UiTunables::NOTIFICATION_MAX_H) * screen.y, share));
    for (int i = 0; i < n; ++i)
        out.emplace_back(right_of(slot) - w, slot.position.y + static_cast<float>(i) * (h + NOTIFICATION_GAP_PX), w, h);
    return out;
}

kv::Rect2 HudLayout::result_rect(glm::vec2 screen, const Insets& insets) {
    const kv::Rect2 slot = slot_rects(screen, insets, nullptr)["left_panel"];
    // Keeps the division by the slot's width below from meeting zero.
    if (!(slot.size.x > 0.f)) return kv::Rect2(slot.position, glm::vec2(0.f));
    // The height at which the panel would cover its permitted share of the screen. For a share of
    // 0.2 on 1000x500 and a slot 250 wide, that is 100000 / 250 = 400.
    const float cap = static_cast<float>(UiTunables::RESULT_PANEL_MAX_SHARE) * screen.x * screen.y / slot.size.x;
    return kv::Rect2(slot.position.x, slot.position.y, slot.size.x, std::min(slot.size.y, cap));
}

kv::Rect2 HudLayout::phone_rect(glm::vec2 screen, const Insets& insets, std::string_view side) {
    const kv::Rect2 frame = SafeArea::frame(screen, insets);
    const kv::Rect2 zone = RoadZone::rect(screen);
    // Any value other than "left" means the right side.
    const bool left = side == "left";
    const float room = std::clamp(left ? zone.position.x - frame.position.x : right_of(frame) - right_of(zone), 0.f,
                                  PHONE_MAX_WIDTH_SHARE * screen.x);
    // Height is settled first and width follows from it, so the proportions hold whichever limit
    // applies. With a ratio of 2 and 200 px of room, the room allows 400; a height limit of 360
    // then gives a width of 180, still within the room.
    const float h = std::min({PHONE_MAX_HEIGHT_SHARE * screen.y, frame.size.y, room * PHONE_HEIGHT_OVER_WIDTH});
    const float w = h / PHONE_HEIGHT_OVER_WIDTH;
    const float x = left ? frame.position.x : right_of(frame) - w;
    return kv::Rect2(x, frame.position.y + (frame.size.y - h) * 0.5f, w, h);
}

HudLayout::Rects HudLayout::touch_slot_rects(glm::vec2 screen, const Insets& insets, const Tokens* tokens,
                                             const Controls& controls, const Needs& needs) {
    Rects r = slot_rects(screen, insets, tokens);
    // Without controls the plain grid is returned and the needs are ignored.
    if (controls.empty()) return r;
    // Each control is grown by the gap here, so a slot placed flush against an obstacle still
    // keeps its distance from the button.
    std::vector<kv::Rect2> obstacles;
    for (const auto& [id, rect] : controls)
        obstacles.push_back(rect.grown(TOUCH_GAP_PX));

    // These two slots give way sideways and keep their height. Each cut works on what the previous
    // one left, and the side is chosen by comparing centres.
    for (const char* name : {"top_left", "top_center"}) {
        kv::Rect2& s = r[name];
        for (const kv::Rect2& o : obstacles) {
            if (!RoadZone::overlap(s, o)) continue;
            float left = s.position.x, right = right_of(s);
            if (o.center().x < s.center().x)
                left = std::max(left, right_of(o));
            else
                right = std::min(right, o.position.x);
            s = kv::Rect2(left, s.position.y, std::max(0.f, right - left), s.size.y);
        }
    }
    // A top_left that needs more width takes it from top_center, at most up to that slot's right
    // edge. With top_left at 0..200 needing 260, top_center at 210..500 and a gap of 10, they
    // become 0..260 and 270..500.
    if (auto need = needs.find("top_left"); need != needs.end() && need->second.x > r["top_left"].size.x) {
        kv::Rect2& tl = r["top_left"];
        kv::Rect2& tc = r["top_center"];
        const float end = std::min(tl.position.x + need->second.x, right_of(tc));
        tl.size.x = end - tl.position.x;
        const float start = std::max(tc.position.x, end + TOUCH_GAP_PX);
        tc = kv::Rect2(start, tc.position.y, std::max(0.f, right_of(tc) - start), tc.size.y);
    }
    {
        kv::Rect2& tr = r["top_right"];
        const kv::Rect2 whole = tr;
        // Taken from the uncut slot, so that trimming for one button doesn't change whether the
        // next counts as upper or lower.
        const float middle = tr.center().y;
        std::vector<kv::Rect2> by_top = obstacles;
        std::stable_sort(by_top.begin(), by_top.end(),
                         [](const kv::Rect2& a, const kv::Rect2& b) { return a.position.y < b.position.y; });
        for (const kv::Rect2& o : by_top) {
            if (!RoadZone::overlap(tr, o)) continue;
            float top = tr.position.y, bottom = bottom_of(tr);
            if (o.center().y < middle)
                top = std::max(top, bottom_of(o));
            else
                bottom = std::min(bottom, o.position.y);
            tr = kv::Rect2(tr.position.x, top, tr.size.x, std::max(0.f, bottom - top));
        }
        // Cards taller than the room left under (or over) the buttons at the slot's right go
        // beside them, where the slot keeps its whole height, unless a button stands there too.
        if (auto need = needs.find("top_right"); need != needs.end() && need->second.y > tr.size.y + EPS_PX) {
            float right = right_of(whole);
            for (const kv::Rect2& o : obstacles)
                if (RoadZone::overlap(whole, o) && o.center().x > whole.center().x)
                    right = std::min(right, o.position.x);
            const kv::Rect2 beside(whole.position, glm::vec2(std::max(0.f, right - whole.position.x), whole.size.y));
            const bool clear = std::none_of(obstacles.begin(), obstacles.end(),
                                            [&](const kv::Rect2& o) { return RoadZone::overlap(beside, o); });
            // The narrower place is taken only when it gains height; otherwise the trimmed slot
            // stays.
            if (clear && beside.has_area() && beside.size.y > tr.size.y) tr = beside;
        }
    }
    // Both windows must be read after the top slots are final and before the bottom slots are
    // overwritten, since they depend on both.
    const kv::Rect2 bl_window = window_below(r["bottom_left"], r["top_left"]);
    const kv::Rect2 br_window = window_below(r["bottom_right"], r["top_right"]);
    // A slot without a stated need asks for its full grid size.
    auto need_of = [&](const char* slot) {
        auto it = needs.find(slot);
        return it != needs.end() ? it->second : r[slot].size;
    };
    const glm::vec2 bl_need = need_of("bottom_left");
    const glm::vec2 br_need = need_of("bottom_right");
    r["bottom_left"] = place_block(bl_window, bl_need, false, obstacles);
    r["bottom_right"] = place_block(br_window, br_need, true, obstacles);
    // Gives up its area whenever there are touch controls.
    r["right_mid"] = kv::Rect2(r["right_mid"].position, glm::vec2(0.f));

    const kv::Rect2& map = r["bottom_left"];
    kv::Rect2& lp = r["left_panel"];
    // The panel ends a gap above the bottom_left block if that block starts lower and reaches
    // under it. A panel at y 100, 400 tall, over a block at y 350 with a gap of 10 is cut to 240.
    if (map.has_area() && map.position.y > lp.position.y && map.position.x < right_of(lp))
        lp.size.y = std::min(lp.size.y, std::max(0.f, map.position.y - TOUCH_GAP_PX - lp.position.y));
    return r;
}

// Overlapping rectangles count twice, and a screen without area yields 0 instead of a division by
// zero.
double HudLayout::total_share(const std::vector<kv::Rect2>& rects, glm::vec2 screen) {
    const double area = static_cast<double>(screen.x) * screen.y;
    if (!(area > 0.0)) return 0.0;
    double sum = 0.0;
    for (const kv::Rect2& r : rects)
        sum += static_cast<double>(r.size.x) * r.size.y;
    return sum / area;
}

} // namespace korvane
