// MapView: frame and caption, fit scale, projection, the view centre and the pane, the
// backdrop and the static rebuild.

#include <algorithm>
#include <cmath>

#include "engine/platform/platform.h"
#include "engine/render/canvas.h"
#include "engine/render/font.h"
#include "engine/render/viewport.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/texture_rect.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud_layout.h"
#include "src/ui/kit/safe_area.h"
#include "src/ui/kit/ui_fonts.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/map/map_state.h"
#include "src/ui/map/map_view.h"

namespace korvane {

namespace {

// Width of the slot as a share, or 0 when the table has no such slot, in which case the caption
// reserves only its padding there.
float bottom_right_share() {
    for (const HudLayout::SlotShare& s : HudLayout::SLOT_SHARES)
        if (std::string_view(s.slot) == "bottom_right") return s.x1 - s.x0;
    return 0.f;
}

} // namespace

// Outside the tree a fixed size stands in. Inside it the interface size is preferred, and the
// window size serves while the interface has no width.
glm::vec2 MapView::screen_size_() const {
    if (!is_inside_tree()) return {1280.f, 720.f};
    if (kv::Gui* gui = kv::Gui::find_for(this); gui && gui->size().x > 0.f) return gui->size();
    return glm::vec2(kv::Platform::current().window_size());
}

int MapView::text_px_(const char* fullscreen_role, const char* compact_role) const {
    if (!has_tokens_) return UiTunables::MIN_FONT_PX;
    return tokens_.font_size(compact_ ? compact_role : fullscreen_role);
}

// The part of the frame above the caption. The floor keeps a tall caption or a tiny frame from
// leaving no area to fit and centre the map in.
glm::vec2 MapView::map_area_() const {
    return glm::max(glm::vec2(frame_.size.x, frame_.size.y - caption_h_), glm::vec2(MIN_COMPACT_PX));
}

// The order matters: the frame gives the caption its width, layout_caption_ sets caption_h_, and
// only then can map_area_ and the fit scale be worked out.
void MapView::layout_() {
    const glm::vec2 screen = screen_size_();
    laid_out_screen_ = screen;
    if (compact_) {
        frame_ = kv::Rect2({0.f, 0.f}, glm::max(size(), glm::vec2(MIN_COMPACT_PX)));
        background_->set_rect(kv::Rect2({0.f, 0.f}, frame_.size));
    } else {
        kv::Rect2 f = SafeArea::frame(screen, UiKit::insets_of(this));
        f.size = glm::max(f.size, glm::vec2(MIN_COMPACT_PX));
        frame_ = f;
        background_->set_rect(kv::Rect2({0.f, 0.f}, screen));
        // paint_cursor draws at cursor_ directly, so the plane has the frame's size and starts at
        // zero.
        if (cursor_plane_) cursor_plane_->set_rect(kv::Rect2({0.f, 0.f}, frame_.size));
    }
    frame_node_->set_rect(frame_);
    layout_caption_();
    const glm::vec2 area = map_area_();
    const glm::dvec2 span = extent_hi_ - extent_lo_;
    // The tighter axis decides, so the whole extent fits inside the margins. With 960 by 560 px
    // left and a span of 2000 by 2000 m, the ratios are 0.48 and 0.28, and 0.28 px per metre is
    // used. The floor takes over when the margins eat up the area.
    fit_scale_ = std::max(std::min((area.x - 2.0 * FIT_MARGIN_PX) / span.x, (area.y - 2.0 * FIT_MARGIN_PX) / span.y),
                          MIN_FIT_SCALE);
    laid_out_ = frame_.size;
    background_->queue_redraw();
}

void MapView::layout_caption_() {
    const float w = frame_.size.x, h = frame_.size.y;
    const float pad_x = float(has_tokens_ ? tokens_.space("lg") : 8.0);
    if (compact_) {
        const float pad_y = float(has_tokens_ ? tokens_.space("sm") : 8.0);
        const int px = tokens_.font_size("caption");
        const kv::FontMetrics m = font_ ? font_->metrics(px) : kv::FontMetrics{};
        const int width = std::max(int(w - 2.f * pad_x), 1);
        // Counts at least one line, so an empty text still gets a caption of normal height.
        const size_t lines = font_ ? std::max<size_t>(font_->wrap(attribution_->text(), px, width).size(), 1) : 1;
        const float text_h = std::ceil(float(lines) * float(m.line_height));
        // The caption may take at most half the frame's height.
        caption_h_ = std::min(text_h + 2.f * pad_y, h / 2.f);
        caption_->set_rect(kv::Rect2(0.f, h - caption_h_, w, caption_h_));
        attribution_->set_wrap(true);
        attribution_->set_font_size_override(px);
        attribution_->set_rect(kv::Rect2(pad_x, pad_y, float(width), text_h));
        return;
    }
    const int px = tokens_.font_size("caption");
    std::shared_ptr<kv::Font> font = UiFonts::for_role("caption");
    if (!font) font = font_;
    const float pad_y = float(tokens_.space("xs")), gap = float(tokens_.space("lg"));
    const float line_h = font ? std::ceil(float(font->metrics(px).line_height)) : float(px);
    float left = 0.f, right = 0.f;
    Ui* ui = Ui::instance();
    // Unless touch controls are visible, both ends of the caption stay free for the HUD. The left
    // share is taken from the screen height, the right one from the frame width.
    if (!(ui && ui->touch_controls_visible())) {
        const float p = float(tokens_.space("md"));
        left = p + float(UiTunables::MINIMAP_DISC_SHARE) * screen_size_().y;
        right = p + float(UiTunables::SPEED_BLOCK_SLOT_SHARE) * bottom_right_share() * std::max(w - 2.f * p, 0.f);
    }
    const float x0 = pad_x + left, x1 = w - pad_x - right, band = std::max(x1 - x0, 0.f);
    // Text width rounded up with 2 px to spare; the wrap width below takes the same 2 px off
    // again.
    auto natural = [&](const std::string& text) {
        return font ? std::ceil(float(font->measure(text, px))) + 2.f : 0.f;
    };
    float attr_w = natural(attribution_->text());
    int lines = 1;
    // An attribution wider than the band is wrapped, not cut, and the caption grows by its line
    // count.
    if (attr_w > band && band > 0.f) {
        attr_w = band;
        if (font && font->metrics(px).line_height > 0) {
            const size_t n = font->wrap(attribution_->text(), px, std::max(int(band - 2.f), 1)).size();
            lines = std::max(int(std::lround(double(n))), 1);
        }
    }
    attribution_->set_wrap(lines > 1);
    caption_h_ = std::min(line_h * float(lines) + 2.f * pad_y, h / 2.f);
    caption_->set_rect(kv::Rect2(0.f, h - caption_h_, w, caption_h_));
    // The attribution is served first, then the hint, and the title gets the rest. With a band of
    // 600, an attribution of 300 and gaps of 20, the room is 280; a hint of 150 then leaves the
    // title at most 110.
    const float room = std::max(band - attr_w - gap, 0.f);
    const float hint_w = std::min(natural(hint_->text()), room);
    const float title_w = std::min(natural(title_->text()), std::max(room - hint_w - gap, 0.f));
    // A label squeezed below its minimum is hidden. x advances only past a visible title, so
    // without one the hint starts at the left edge.
    const bool show_title = title_w >= CAPTION_TITLE_MIN_PX, show_hint = hint_w >= float(px);
    float x = x0;
    title_->set_visible(show_title);
    if (show_title) {
        title_->set_rect(kv::Rect2(x, pad_y, title_w, line_h));
        x += title_w + gap;
    }
    hint_->set_visible(show_hint);
    if (show_hint) hint_->set_rect(kv::Rect2(x, pad_y, hint_w, line_h));
    for (kv::Label* l : {title_, hint_, attribution_})
        l->set_font_size_override(px);
    attribution_->set_rect(kv::Rect2(x1 - attr_w, pad_y, attr_w, line_h * float(lines)));
    if (toast_) {
        const float xl = float(tokens_.space("xl"));
        // The toast is centred and sits above the caption, so it moves up when the caption grows.
        const glm::vec2 need = toast_->combined_minimum_size();
        toast_->set_rect(kv::Rect2(w / 2.f - need.x / 2.f, h - caption_h_ - xl - need.y, need.x, need.y));
    }
}

// Adds the frame's position to give view coordinates; empty until a caption has been laid out.
kv::Rect2 MapView::caption_rect() const {
    if (!caption_ || caption_h_ <= 0.f) return {};
    return kv::Rect2(frame_.position + caption_->position(), caption_->size());
}

// --- projection ---

glm::vec2 MapView::pane_point(const glm::vec3& world) const {
    // Pane coordinates start at extent_lo_, with world x to the right and world z downwards;
    // height is ignored. At 0.5 px per metre, a point 300 m from the low edge lands at 150 px.
    const double s = pixels_per_m();
    return glm::vec2(float((world.x - extent_lo_.x) * s), float((world.z - extent_lo_.y) * s));
}

glm::vec2 MapView::world_to_map(const glm::vec3& world) const { return pane_pos_ + pane_point(world); }

// The inverse of world_to_map on the ground plane: the height lost in projection comes back as 0.
glm::vec3 MapView::map_to_world(glm::vec2 px) const {
    const double s = pixels_per_m();
    const glm::dvec2 w = glm::dvec2(px - pane_pos_) / s + extent_lo_;
    return glm::vec3(float(w.x), 0.f, float(w.y));
}

// Keeps the visible area inside the extent. For an extent of 0 to 1000 m and an area of 400 px at
// 1 px per metre, the centre may run from 200 to 800, so a wanted 950 becomes 800.
glm::dvec2 MapView::clamp_center_(glm::dvec2 wanted) const {
    const double s = pixels_per_m();
    const glm::dvec2 half = glm::dvec2(map_area_()) / (2.0 * s);
    glm::dvec2 out;
    for (int i = 0; i < 2; ++i) {
        const double lo = extent_lo_[i] + half[i], hi = extent_hi_[i] - half[i];
        // When the area shows the whole extent, lo reaches hi and the map is centred. This also
        // keeps std::clamp from getting bounds in the wrong order, which is undefined.
        out[i] = lo >= hi ? (extent_lo_[i] + extent_hi_[i]) / 2.0 : std::clamp(wanted[i], lo, hi);
    }
    return out;
}

void MapView::sync_center_() {
    if (state_->follow()) {
        const glm::vec3 car = car_position_();
        // syncing_ marks the change to the state as the view's own while it is being made.
        syncing_ = true;
        state_->set_view_center({car.x, car.z});
        syncing_ = false;
    }
    // The state keeps the centre as given; only center_ is held to the extent.
    center_ = clamp_center_(state_->view_center());
}

void MapView::update_pane_() {
    const double s = pixels_per_m();
    // Puts center_ in the middle of the area. With an area 800 px wide and the centre 1000 m past
    // the low edge at 1 px per metre, the pane starts at -600. Rounding keeps it on whole pixels,
    // and world_to_map uses the same rounded value.
    const glm::dvec2 p = glm::dvec2(map_area_()) / 2.0 - (center_ - extent_lo_) * s;
    pane_pos_ = glm::vec2(float(std::round(p.x)), float(std::round(p.y)));
    pane_->set_rect(kv::Rect2(pane_pos_, static_size_));
    const kv::Rect2 covered = kv::Rect2(frame_.position + pane_pos_, static_size_).intersection(frame_);
    // The backdrop leaves out the covered part, so it needs repainting only when that rectangle
    // changes.
    if (!(covered == covered_)) {
        covered_ = covered;
        background_->queue_redraw();
    }
}

// The map follows the pointer, so the centre moves the other way: 50 px to the right at 0.5 px per
// metre moves it 100 m to the left.
void MapView::pan_by(glm::vec2 px) {
    if (!active_) return;
    const glm::dvec2 next = clamp_center_(center_ - glm::dvec2(px) / pixels_per_m());
    syncing_ = true;
    // The step is measured from the state's own centre, which may lie outside the clamped range,
    // and not from center_.
    state_->pan_by_m(next - state_->view_center());
    syncing_ = false;
    center_ = next;
    update_pane_();
}

// --- painters ---

void MapView::paint_background(kv::Canvas& canvas) {
    if (!has_tokens_) return;
    const glm::vec4 c(glm::vec3(colors_.dark), BG_ALPHA);
    const kv::Rect2 all({0.f, 0.f}, background_->size());
    // Shrinking the hole lets the backdrop reach a little under the map's edge, so no gap shows
    // between them.
    const kv::Rect2 hole = covered_.intersection(all).grown(-BACKDROP_OVERLAP_PX);
    if (!(hole.size.x > 0.f && hole.size.y > 0.f)) {
        canvas.draw_rect(all, c);
        return;
    }
    // The four strips meet without overlapping, so the backdrop's alpha is applied once at each
    // point.
    canvas.draw_rect(kv::Rect2(0.f, 0.f, all.size.x, hole.position.y), c);
    canvas.draw_rect(kv::Rect2(0.f, hole.end().y, all.size.x, all.size.y - hole.end().y), c);
    canvas.draw_rect(kv::Rect2(0.f, hole.position.y, hole.position.x, hole.size.y), c);
    canvas.draw_rect(kv::Rect2(hole.end().x, hole.position.y, all.size.x - hole.end().x, hole.size.y), c);
}

void MapView::paint_caption(kv::Canvas& canvas) {
    if (!has_tokens_ || !caption_) return;
    const glm::vec2 size = caption_->size();
    canvas.draw_rect(kv::Rect2({0.f, 0.f}, size), tokens_.color("surface"));
    const float hair = std::round(float(tokens_.line_hair));
    if (hair > 0.f) canvas.draw_rect(kv::Rect2(0.f, 0.f, size.x, hair), tokens_.color("outline"));
}

void MapView::paint_static(kv::Canvas& canvas) {
    ++paints_;
    if (!data_ || !has_tokens_) return;
    MapStaticPlan::Palette palette;
    palette.ink = colors_.ink;
    palette.dark = colors_.dark;
    palette.brand = brand_;
    plan_.paint(canvas, palette, font_.get());
}

// --- static rebuild ---

void MapView::rebuild_static_() {
    ++rebuilds_;
    built_zoom_ = state_->zoom_index();
    const double s = pixels_per_m();
    const glm::dvec2 span = extent_hi_ - extent_lo_;
    static_size_ = glm::vec2(float(std::ceil(span.x * s)), float(std::ceil(span.y * s)));
    MapStaticPlan::Input in;
    in.data = data_.get();
    in.extent_origin = extent_lo_;
    in.px_per_m = s;
    in.zoom_level = zoom_level();
    in.static_size = static_size_;
    in.font = font_.get();
    in.district_px = text_px_("title", "label");
    in.landmark_px = text_px_("label", "caption");
    plan_.build(in);
    // The window's pixels per interface unit (1 outside the tree).
    float density = is_inside_tree() ? kv::Platform::current().content_scale() : 1.f;
    density = std::clamp(density, 1.f, 2.f);
    const glm::dvec2 wanted = glm::dvec2(static_size_) * double(density);
    const double cap = double(std::max(max_texture_px_, 1));
    const double shrink = std::min(1.0, cap / std::max({wanted.x, wanted.y, 1.0}));
    const glm::ivec2 px(int(std::clamp(std::ceil(wanted.x * shrink), 1.0, cap)),
                        int(std::clamp(std::ceil(wanted.y * shrink), 1.0, cap)));
    static_view_->set_size(px);
    if (static_view_->texture()) static_view_->texture()->filter = kv::TextureFilter::LINEAR;
    texture_->set_texture(static_view_->texture());
    texture_->set_rect(kv::Rect2({0.f, 0.f}, static_size_));
    pane_->set_rect(kv::Rect2(pane_pos_, static_size_));
    overlays_->set_rect(kv::Rect2({0.f, 0.f}, static_size_));
    static_view_->update_mode = kv::ViewportUpdate::ONCE;
    static_view_->request_render();
}

} // namespace korvane
