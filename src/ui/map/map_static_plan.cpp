/*
 * Turns district data in metres into shapes in pane pixels once, so that painting needs only the
 * finished lists. build() fills them in a fixed order: water, outline, roads, district names,
 * landmark dots and at last landmark names. Names and dots leave reserved rectangles behind, and a
 * landmark name takes only a spot clear of those. paint() changes nothing in the plan and draws
 * from the bottom layer up, so the order of its steps decides what covers what.
 */
#include "src/ui/map/map_static_plan.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "src/core/strings.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/map/map_style.h"

namespace korvane {

namespace {

// A rectangle that exactly touches the pane's edge still counts as inside.
bool inside(const kv::Rect2& r, glm::vec2 size) {
    return r.position.x >= 0.f && r.position.y >= 0.f && r.end().x <= size.x && r.end().y <= size.y;
}

// The string table wins over the name in the data; an empty id skips the lookup, since the bare
// prefix names no label.
std::string text_of(const std::string& prefix, const std::string& id, const std::string& name) {
    const std::string key = prefix + id;
    return !id.empty() && Strings::has(key) ? Strings::t(key) : name;
}

} // namespace

// Zoom level 1 gives 0.45, level 2 gives 0.65 and level 4 gives 1.05.
float MapStaticPlan::road_scale(double zoom_level) {
    return ROAD_SCALE_AT_1X + ROAD_SCALE_PER_ZOOM * float(zoom_level - 1.0);
}

// The floor keeps thin roads visible when zoomed out: a 2 px class at level 1 would be 0.9 px and
// is drawn at 1.
float MapStaticPlan::road_width(int cls, double zoom_level) {
    return std::max(MapStyle::road_width_px(cls) * road_scale(zoom_level), ROAD_MIN_PX);
}

// The subtraction and scaling run in double and only the result is narrowed to float. With an
// origin of -500 and 0.5 px per metre, x = 100 lands at pixel 300.
glm::vec2 MapStaticPlan::project_(double x, double z) const {
    return glm::vec2(float((x - origin_.x) * s_), float((z - origin_.y) * s_));
}

// Starts from an empty plan, so a rebuild does not append to the old lists. Origin and scale must
// be set before anything is projected. Without data the size is still set, and paint() then draws
// a plain background.
void MapStaticPlan::build(const Input& in) {
    *this = MapStaticPlan();
    origin_ = in.extent_origin;
    s_ = in.px_per_m;
    size_ = in.static_size;
    for (int c = 0; c < 7; ++c)
        widths_[size_t(c)] = road_width(c, in.zoom_level);
    if (!in.data) return;
    const DistrictData& d = *in.data;
    auto projected = [this](const std::vector<glm::vec2>& ring) {
        std::vector<glm::vec2> out;
        out.reserve(ring.size());
        for (const glm::vec2& p : ring)
            out.push_back(project_(p.x, p.y));
        return out;
    };
    for (const WaterRecord& w : d.water) {
        // Skipping a ring also skips its holes, which would otherwise have no water around them.
        if (!MapStyle::is_fillable(w.ring)) continue;
        Water shape{projected(w.ring), {}};
        for (const auto& hole : w.holes)
            if (MapStyle::is_fillable(hole)) shape.holes.push_back(projected(hole));
        water_.push_back(std::move(shape));
    }
    outline_ = projected(d.outline);
    // The first point is repeated at the end because the outline is drawn as an open polyline.
    if (!outline_.empty()) outline_.push_back(outline_.front());
    const size_t nodes = d.node_positions.size();
    for (size_t e = 0; e < size_t(d.edge_count()); ++e) {
        const int32_t a = d.edge_a[e], b = d.edge_b[e];
        // An edge that points at a node outside the list is left out, which keeps the position
        // lookups below in range.
        if (a < 0 || b < 0 || size_t(a) >= nodes || size_t(b) >= nodes) continue;
        // An edge without a stored class counts as class 5, and the clamp keeps the slot index
        // within the seven classes.
        const int cls = std::clamp(int(e < d.edge_class.size() ? d.edge_class[e] : 5), 0, 6);
        const bool bridge = e < d.edge_flags.size() && (d.edge_flags[e] & DistrictGraph::FLAG_BRIDGE) != 0;
        const glm::vec3 pa = d.node_positions[size_t(a)], pb = d.node_positions[size_t(b)];
        slots_[size_t(cls + (bridge ? MapStyle::BRIDGE_SLOT_OFFSET : 0))].push_back(
            {project_(pa.x, pa.z), project_(pb.x, pb.z)});
    }
    std::vector<kv::Rect2> reserved;
    if (in.font) {
        const kv::FontMetrics m = in.font->metrics(in.district_px);
        for (const LabelRecord& l : d.labels) {
            const std::string text = text_of("district.label.", l.id, l.name);
            if (text.empty()) continue;
            const glm::vec2 size(float(in.font->measure(text, in.district_px)), float(m.line_height));
            const kv::Rect2 home(project_(l.x, l.z) - size * 0.5f, size);
            // District names are painted elsewhere, but their space is reserved here so that
            // landmark names keep clear of them.
            reserved.push_back(home.grown(DISTRICT_RESERVE_PX));
            // Text is positioned by its baseline, so the ascent is added to the top of the
            // rectangle.
            texts_.push_back(
                {text, {home.position.x, home.position.y + float(m.ascent)}, in.district_px, "district", home});
        }
    }
    const double everywhere = 1e300;
    std::vector<std::string> dot_texts;
    for (const MapStyle::LandmarkLabel& l :
         MapStyle::select_labels(d.landmarks, glm::vec3(0.f), {0.f, 0.f, -1.f}, everywhere, 0.0, 1.0)) {
        const LandmarkRecord& r = d.landmarks[size_t(l.index)];
        dots_.push_back(project_(r.x, r.z));
        // dots_ and dot_texts grow together, since plan_names_ pairs them by index. All dot boxes
        // are reserved before the first name is placed, so a name cannot cover a dot that comes
        // later in the list.
        dot_texts.push_back(l.text);
        reserved.push_back(kv::Rect2(dots_.back() - glm::vec2(DOT_BOX_PX / 2.f), glm::vec2(DOT_BOX_PX)));
    }
    if (in.font && in.zoom_level >= LANDMARK_NAME_ZOOM) plan_names_(in, dot_texts, reserved);
}

void MapStaticPlan::plan_names_(const Input& in, const std::vector<std::string>& dot_texts,
                                std::vector<kv::Rect2>& reserved) {
    const kv::FontMetrics m = in.font->metrics(in.landmark_px);
    for (size_t i = 0; i < dots_.size(); ++i) {
        const glm::vec2 dot = dots_[i];
        const float w = float(in.font->measure(dot_texts[i], in.landmark_px)), h = float(m.line_height);
        // Tried in the order right, left, above, below. For a dot at (100, 50) and a name of 40 x
        // 10 the corners are (109, 45), (51, 45), (80, 31) and (80, 59).
        const glm::vec2 corners[] = {{dot.x + NAME_GAP_PX, dot.y - h / 2.f},
                                     {dot.x - NAME_GAP_PX - w, dot.y - h / 2.f},
                                     {dot.x - w / 2.f, dot.y - NAME_GAP_PX - h},
                                     {dot.x - w / 2.f, dot.y + NAME_GAP_PX}};
        for (glm::vec2 c : corners) {
            const kv::Rect2 r(c, {w, h});
            // The margin counts towards neighbours but not towards the pane's edge. The name's own
            // dot box is among the reserved ones and reaches 6 px from the dot, while the grown
            // name starts at 9 - 2 = 7 px. Keep NAME_GAP_PX at least NAME_RESERVE_PX plus half of
            // DOT_BOX_PX, or each name collides with its own dot.
            const kv::Rect2 g = r.grown(NAME_RESERVE_PX);
            if (!inside(r, size_)) continue;
            if (std::any_of(reserved.begin(), reserved.end(), [&](const kv::Rect2& t) { return g.overlaps(t); }))
                continue;
            reserved.push_back(g);
            texts_.push_back({dot_texts[i], {c.x, c.y + float(m.ascent)}, in.landmark_px, "landmark", r});
            // The first free corner is final, so earlier landmarks choose first. If none is free
            // the name is left out and the dot stays.
            break;
        }
    }
}

void MapStaticPlan::paint(kv::Canvas& canvas, const Palette& p, const kv::Font* font) const {
    // The palette's alpha is replaced by 1 so that the pane is opaque.
    const glm::vec4 background(glm::vec3(p.dark), 1.f);
    canvas.draw_rect(kv::Rect2({0.f, 0.f}, size_), background);
    const glm::vec4 water_ink = MapStyle::water_color_of(p.brand, background);
    for (const Water& w : water_) {
        canvas.draw_polygon(w.ring, water_ink);
        // Islands are painted over the water in the background colour, not cut out, so this has to
        // come before the outline and roads.
        for (const auto& hole : w.holes)
            canvas.draw_polygon(hole, background);
    }
    if (outline_.size() >= 2) canvas.draw_polyline(outline_, glm::vec4(glm::vec3(p.ink), OUTLINE_ALPHA), OUTLINE_PX);
    // The first pass draws the ordinary roads of every class and the second the bridges, so a
    // bridge lies above any road it crosses.
    for (int pass = 0; pass < 2; ++pass)
        for (int cls : MapStyle::DRAW_ORDER) {
            const auto& list = slots_[size_t(cls + (pass ? MapStyle::BRIDGE_SLOT_OFFSET : 0))];
            if (list.empty()) continue;
            const glm::vec4 ink = MapStyle::road_color_of(p.brand, cls, pass == 1, background);
            // Bridges use the width of their class, hence the index without the bridge offset.
            for (const Segment& s : list)
                canvas.draw_line(s.a, s.b, ink, widths_[size_t(cls)]);
        }
    const glm::vec4 halo(glm::vec3(p.dark), HALO_ALPHA);
    for (glm::vec2 dot : dots_) {
        canvas.draw_disc(dot, DOT_OUTER_PX, halo);
        canvas.draw_disc(dot, DOT_INNER_PX, p.ink);
    }
    if (!font) return;
    for (const Text& t : texts_) {
        if (t.kind != "landmark") continue;
        // The halo goes first and the ink over it; the other way round the halo would cover the
        // letters.
        canvas.draw_text(*font, t.text, t.px, t.origin, halo, HALO_PX);
        canvas.draw_text(*font, t.text, t.px, t.origin, p.ink);
    }
}

} // namespace korvane
