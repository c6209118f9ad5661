// TouchControls: the faces, one vector mesh rebuilt when the buttons or their state changed
// or the layer moved on screen, with the icons drawn over it.
#include <algorithm>

#include "engine/render/canvas.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_icons.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/touch/touch_controls.h"

namespace korvane {

namespace {

struct Strokes {
    float thin, heavy;
};

// Each width is the larger of the token's line and a share of the reference height, so the token
// sets a floor. The thin one outlines idle buttons; the heavy one rings held buttons and draws the
// strip's marker.
Strokes strokes_of(const Tokens& t) {
    return {static_cast<float>(std::max(t.line_thin, UiTunables::TOUCH_STROKE_SHARE * t.reference_height)),
            static_cast<float>(std::max(t.line_focus, UiTunables::TOUCH_HELD_STROKE_SHARE * t.reference_height))};
}

} // namespace

// Bakes the shown buttons into faces_ in layer coordinates with their held state frozen in, so a
// press or release becomes visible only after another rebuild.
void TouchControls::rebuild_faces_() {
    const Tokens& t = UiKit::tokens_of(this);
    const Strokes w = strokes_of(t);
    const glm::vec4 accent = t.color("accent"), surface = t.color("surface"), outline = t.color("outline");
    colors_ = {{"outline", outline}, {"accent", accent}, {"surface", surface}, {"text", t.color("text")}};
    glm::vec4 held_fill = accent;
    // Scales the token's own alpha instead of replacing it, so a translucent accent stays
    // translucent in proportion.
    held_fill.a *= static_cast<float>(UiTunables::TOUCH_HELD_FILL_ALPHA);

    const glm::vec2 origin = origin_();
    faces_.clear();
    for (const TouchButtonSpec& s : shown_) {
        const bool held = is_held(s.id);
        const float width = held ? w.heavy : w.thin;
        const glm::vec4& ring = held ? accent : outline;
        const kv::Rect2 r(s.rect.position - origin, s.rect.size);
        if (s.round) {
            const float radius = std::min(r.size.x, r.size.y) * 0.5f;
            faces_.add_disc(r.center(), radius, held ? held_fill : surface, UiTunables::TOUCH_ARC_POINTS);
            // Pulled in by half the width so that a stroke centred on this radius stays inside the
            // disc: radius 50 and width 4 give 48, covering 46 to 50.
            faces_.add_ring(r.center(), radius - width * 0.5f, width, ring, UiTunables::TOUCH_ARC_POINTS);
        } else {
            faces_.add_rect(r, held ? held_fill : surface);
            faces_.add_rect_frame(r, width, ring);
        }
    }
    faces_origin_ = origin;
    dirty_ = false;
}

void TouchControls::_draw(kv::Canvas& canvas) {
    // The vertices already have the old origin subtracted, so a layer that moved needs a new mesh
    // even if no button changed.
    if (dirty_ || origin_() != faces_origin_) rebuild_faces_();
    if (!faces_.is_empty())
        canvas.draw_triangles(faces_.vertices(), faces_.indices(), glm::vec4(1.f), &faces_.colors());

    const Tokens& t = UiKit::tokens_of(this);
    const Strokes w = strokes_of(t);
    const glm::vec4 text = t.color("text"), accent = t.color("accent");
    const glm::vec2 origin = origin_();
    auto icon = [&](const std::string& id, glm::vec2 centre, float side) {
        auto tex = UiIcons::texture(id);
        if (!tex) return;
        canvas.draw_texture_rect(tex, kv::Rect2(centre - glm::vec2(side * 0.5f), glm::vec2(side)), text);
    };
    for (const TouchButtonSpec& s : shown_) {
        const kv::Rect2 r(s.rect.position - origin, s.rect.size);
        const float side = static_cast<float>(UiTunables::TOUCH_ICON_SHARE) * std::min(r.size.x, r.size.y);
        if (s.kind != TouchButtonSpec::AXIS) {
            icon(s.icon, r.center(), side);
            continue;
        }
        // The arrows sit at the centres of the outer thirds: 50 and 250 from the left edge of a
        // strip 300 wide.
        icon("touch_steer_left", {r.position.x + r.size.x / 6.f, r.center().y}, side);
        icon("touch_steer_right", {r.position.x + r.size.x * 5.f / 6.f, r.center().y}, side);
        if (is_held(s.id)) {
            // strip_x_ is in screen pixels, so the origin comes off first; the clamp keeps the
            // marker on the strip when that position lies past either end.
            const float x = std::clamp(strip_x_ - origin.x, r.position.x, r.end().x);
            canvas.draw_line({x, r.position.y + w.heavy}, {x, r.end().y - w.heavy}, accent, w.heavy);
        }
    }
}

} // namespace korvane
