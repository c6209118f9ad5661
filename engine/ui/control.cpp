/*
 * Keeps a control's rect, minimum size, theme lookups, drawing and hit-testing. Anchors and
 * offsets are the lasting description of the rect: layout derives rect_ from them and the parent's
 * size, going down the tree, and a rect set directly is written back into the offsets. Changes
 * mark the topmost control and the Gui for a later layout, while changed minimum sizes climb
 * through container parents. gui_ is set on entering the tree and cleared on leaving, so outside
 * it no request reaches a Gui.
 */
#include "engine/ui/control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/font.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/container.h"
#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"

namespace kv {

namespace {

glm::mat3 translation(glm::vec2 t) {
    glm::mat3 m(1.f);
    m[2] = glm::vec3(t, 1.f);
    return m;
}

Rect2 bounds_of(const glm::mat3& m, const Rect2& r) {
    glm::vec2 c[4] = {r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (glm::vec2 p : c) {
        glm::vec2 q = glm::vec2(m * glm::vec3(p, 1.f));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    return Rect2(lo, hi - lo);
}

// Anchors of each preset: left, top, right, bottom.
std::array<float, 4> preset_anchors(LayoutPreset p) {
    switch (p) {
    case LayoutPreset::TOP_LEFT:
        return {0, 0, 0, 0};
    case LayoutPreset::TOP_RIGHT:
        return {1, 0, 1, 0};
    case LayoutPreset::BOTTOM_LEFT:
        return {0, 1, 0, 1};
    case LayoutPreset::BOTTOM_RIGHT:
        return {1, 1, 1, 1};
    case LayoutPreset::CENTER_LEFT:
        return {0, 0.5f, 0, 0.5f};
    case LayoutPreset::CENTER_TOP:
        return {0.5f, 0, 0.5f, 0};
    case LayoutPreset::CENTER_RIGHT:
        return {1, 0.5f, 1, 0.5f};
    case LayoutPreset::CENTER_BOTTOM:
        return {0.5f, 1, 0.5f, 1};
    case LayoutPreset::CENTER:
        return {0.5f, 0.5f, 0.5f, 0.5f};
    case LayoutPreset::LEFT_WIDE:
        return {0, 0, 0, 1};
    case LayoutPreset::TOP_WIDE:
        return {0, 0, 1, 0};
    case LayoutPreset::RIGHT_WIDE:
        return {1, 0, 1, 1};
    case LayoutPreset::BOTTOM_WIDE:
        return {0, 1, 1, 1};
    case LayoutPreset::VCENTER_WIDE:
        return {0, 0.5f, 1, 0.5f};
    case LayoutPreset::HCENTER_WIDE:
        return {0.5f, 0, 0.5f, 1};
    case LayoutPreset::FULL_RECT:
        return {0, 0, 1, 1};
    }
    return {0, 0, 0, 0};
}

// One axis of anchors + offsets, grown to the minimum toward `grow`.
void resolve_axis(float a0, float a1, float o0, float o1, float parent, float min, GrowDirection grow, float& pos,
                  float& len) {
    // Each edge is anchor * parent + offset. Anchors 0.5, offsets -10 and 10 and a parent of 200
    // give 90 to 110; a minimum of 50 makes that 90 to 140 for END, 60 to 110 for BEGIN and 75 to
    // 125 for BOTH.
    float lo = a0 * parent + o0, hi = a1 * parent + o1;
    if (hi - lo < min) {
        switch (grow) {
        case GrowDirection::END:
            hi = lo + min;
            break;
        case GrowDirection::BEGIN:
            lo = hi - min;
            break;
        case GrowDirection::BOTH: {
            float mid = (lo + hi) * 0.5f;
            lo = mid - min * 0.5f;
            hi = lo + min;
            break;
        }
        }
    }
    pos = lo;
    len = hi - lo;
}

// Resolves the segments from i on, starting at n. A null node, such as the one ".." gives above
// the top, ends that branch.
Node* walk_path(const Node* n, const std::vector<std::string_view>& segs, size_t i) {
    if (!n) return nullptr;
    if (i == segs.size()) return const_cast<Node*>(n);
    std::string_view s = segs[i];
    if (s.empty() || s == ".") return walk_path(n, segs, i + 1);
    if (s == "..") return walk_path(n->parent(), segs, i + 1);
    if (s == "**") {
        // "**" stands for zero or more levels: the rest is tried at this node first, then "**"
        // again in each child, so a match here comes before those deeper down.
        if (Node* r = walk_path(n, segs, i + 1)) return r;
        for (const auto& c : n->children())
            if (Node* r = walk_path(c.get(), segs, i)) return r;
        return nullptr;
    }
    return walk_path(n->find_child(s), segs, i + 1);
}

} // namespace

Control::Control(std::string name) : Node(std::move(name)) {}

Control::~Control() = default;

// --- tree ---

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

Control* Control::top_level_control() {
    Control* c = this;
    while (Control* p = c->parent_control())
        c = p;
    return c;
}

Gui* Control::gui() const { return gui_; }

// gui_ has to be found first, since registering and queueing go through it. A container parent's
// minimum depends on its children, so it is refreshed.
void Control::_enter_tree() {
    gui_ = Gui::find_for(this);
    Control* p = parent_control();
    if (!p && gui_) gui_->add_top_level(this);
    if (p && dynamic_cast<Container*>(p)) p->update_minimum_size();
    layout_dirty_ = true;
    queue_layout();
}

// The Gui hears of the departure while gui_ is still set; afterwards redraw and layout requests no
// longer reach it.
void Control::_exit_tree() {
    if (gui_) gui_->control_leaving(this);
    if (Control* p = parent_control()) {
        if (dynamic_cast<Container*>(p)) p->update_minimum_size();
        p->queue_layout();
    }
    gui_ = nullptr;
}

// Splits the path at slashes, dropping empty parts. An empty path gives base itself; the result is
// null when nothing matches or the node found isn't a Control.
Control* Control::find(const Node* base, std::string_view path) {
    std::vector<std::string_view> segs;
    size_t start = 0;
    if (!path.empty() && path.front() == '/') {
        while (base && base->parent())
            base = base->parent();
        start = 1;
        // "/root/..." names the top node itself first.
        size_t slash = path.find('/', 1);
        std::string_view first = path.substr(1, slash == std::string_view::npos ? path.npos : slash - 1);
        // With a top node named "root", "/root/hud/hp" goes on at index 6, leaving "hud" and "hp";
        // "/root" alone leaves no segments and means the top node.
        if (base && first == base->name()) start = slash == std::string_view::npos ? path.size() : slash + 1;
    }
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) segs.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return dynamic_cast<Control*>(walk_path(base, segs, 0));
}

// --- rect ---

static glm::vec2 parent_size_of(const Control& c) {
    if (Control* p = c.parent_control()) return p->size();
    if (Gui* g = c.gui()) return g->size();
    return glm::vec2(0.f);
}

// Stores the rect before the hook and the signal run, so both see the new size. A mere move
// triggers neither, and an equal rect ends here.
void Control::set_rect_internal(const Rect2& r) {
    if (r == rect_) return;
    bool resized_now = r.size != rect_.size;
    rect_ = r;
    queue_redraw();
    if (resized_now) {
        _resized();
        resized.emit();
    }
}

// The inverse of resolve_axis: in a parent 200 wide, a right edge at 190 with anchor 1 gives
// offset -10. Without this, the next layout would undo a rect set directly.
void Control::sync_offsets_from_rect() {
    glm::vec2 ps = parent_size_of(*this);
    offsets_[0] = rect_.position.x - anchors_[0] * ps.x;
    offsets_[1] = rect_.position.y - anchors_[1] * ps.y;
    offsets_[2] = rect_.end().x - anchors_[2] * ps.x;
    offsets_[3] = rect_.end().y - anchors_[3] * ps.y;
}

void Control::set_position(glm::vec2 p) { set_rect(Rect2(p, rect_.size)); }
void Control::set_size(glm::vec2 s) { set_rect(Rect2(rect_.position, s)); }

void Control::set_rect(const Rect2& r) {
    set_rect_internal(r);
    sync_offsets_from_rect();
    queue_layout();
}

// Containers call this while placing children, so the subtree is laid out at once; queueing would
// mark the layout dirty again in mid-pass.
void Control::fit_in_rect(const Rect2& r) {
    set_rect_internal(r);
    sync_offsets_from_rect();
    layout_children();
}

void Control::layout_in_parent(glm::vec2 ps) {
    glm::vec2 min = combined_minimum_size();
    glm::vec2 pos, len;
    resolve_axis(anchors_[0], anchors_[2], offsets_[0], offsets_[2], ps.x, min.x, grow_horizontal, pos.x, len.x);
    resolve_axis(anchors_[1], anchors_[3], offsets_[1], offsets_[3], ps.y, min.y, grow_vertical, pos.y, len.y);
    set_rect_internal(Rect2(pos, len));
    layout_children();
}

void Control::layout_children() { _layout_children(); }

void Control::_layout_children() {
    for (const auto& n : children()) {
        auto* c = dynamic_cast<Control*>(n.get());
        if (c && c->visible_) c->layout_in_parent(rect_.size);
    }
}

// The nearest canvas layer's offset comes in at the topmost control. The local part has to match
// draw_tree, or the pointer would hit something other than what is drawn.
glm::mat3 Control::global_transform() const {
    glm::mat3 parent(1.f);
    if (Control* p = parent_control()) {
        parent = p->global_transform();
    } else if (const CanvasLayer* l = CanvasLayer::of(this)) {
        parent = translation(l->offset());
    }
    glm::mat3 local = translation(rect_.position);
    if (scale_ != glm::vec2(1.f)) {
        glm::mat3 s(1.f);
        s[0][0] = scale_.x;
        s[1][1] = scale_.y;
        // Applied right to left: the pivot moves to the origin, the scale acts, the pivot moves
        // back. With pivot 50 and scale 2, x = 0 goes to -50, 50 stays and 100 goes to 150.
        local = local * translation(pivot_) * s * translation(-pivot_);
    }
    return parent * local;
}

Rect2 Control::global_rect() const { return bounds_of(global_transform(), Rect2(glm::vec2(0.f), rect_.size)); }

glm::vec2 Control::to_local(glm::vec2 p) const {
    return glm::vec2(glm::inverse(global_transform()) * glm::vec3(p, 1.f));
}

void Control::set_scale(glm::vec2 s) {
    scale_ = s;
    queue_redraw();
}

void Control::set_pivot_offset(glm::vec2 p) {
    pivot_ = p;
    queue_redraw();
}

// --- anchors ---

void Control::set_anchor(Side side, float value) {
    anchors_[int(side)] = value;
    queue_layout();
}

void Control::set_offset(Side side, float value) {
    offsets_[int(side)] = value;
    queue_layout();
}

void Control::set_anchors_preset(LayoutPreset preset) {
    anchors_ = preset_anchors(preset);
    queue_layout();
}

// Takes the larger of the minimum and current size, and grows away from the edge. TOP_RIGHT with
// margin 8 and width 100 gives -108 and -8, which in a parent 800 wide spans 692 to 792.
void Control::set_anchors_and_offsets_preset(LayoutPreset preset, float margin) {
    anchors_ = preset_anchors(preset);
    glm::vec2 min = combined_minimum_size();
    glm::vec2 sz = glm::max(min, rect_.size);
    // Per axis: stretched between two different anchors, else sized, keeping `margin` from
    // the edge it sits on (none when centred).
    auto axis = [&](int lo, int hi, float length, GrowDirection& grow) {
        float a0 = anchors_[size_t(lo)], a1 = anchors_[size_t(hi)];
        if (a0 != a1) {
            offsets_[size_t(lo)] = margin;
            offsets_[size_t(hi)] = -margin;
            grow = GrowDirection::END;
        } else if (a0 == 0.f) {
            offsets_[size_t(lo)] = margin;
            offsets_[size_t(hi)] = margin + length;
            grow = GrowDirection::END;
        } else if (a0 == 1.f) {
            offsets_[size_t(lo)] = -margin - length;
            offsets_[size_t(hi)] = -margin;
            grow = GrowDirection::BEGIN;
        } else {
            offsets_[size_t(lo)] = -length * 0.5f;
            offsets_[size_t(hi)] = length * 0.5f;
            grow = GrowDirection::BOTH;
        }
    };
    axis(0, 2, sz.x, grow_horizontal);
    axis(1, 3, sz.y, grow_vertical);
    queue_layout();
}

// --- size flags and minimum size ---

void Control::set_h_size_flags(int flags) {
    h_flags_ = flags;
    if (Control* p = parent_control()) p->queue_layout();
}

void Control::set_v_size_flags(int flags) {
    v_flags_ = flags;
    if (Control* p = parent_control()) p->queue_layout();
}

void Control::set_stretch_ratio(float ratio) {
    stretch_ratio_ = std::max(ratio, 0.f);
    queue_layout();
}

void Control::set_custom_minimum_size(glm::vec2 s) {
    custom_min_ = glm::max(s, glm::vec2(0.f));
    update_minimum_size();
}

glm::vec2 Control::minimum_size() const { return _minimum_size(); }

// Computed on the first read and kept until update_minimum_size or a theme change drops it. The
// larger of the custom and own minimum counts on each axis, and neither goes below zero.
glm::vec2 Control::combined_minimum_size() const {
    if (!min_valid_) {
        min_cache_ = glm::max(custom_min_, glm::max(_minimum_size(), glm::vec2(0.f)));
        min_valid_ = true;
    }
    return min_cache_;
}

// An unchanged minimum costs just a new layout. Otherwise the signal goes out and a container
// parent repeats the check, so the change climbs until it makes no difference or the parent is no
// container. An invalid cache counts as changed.
void Control::update_minimum_size() {
    glm::vec2 before = min_cache_;
    bool was_valid = min_valid_;
    min_valid_ = false;
    if (was_valid && combined_minimum_size() == before) {
        queue_layout();
        return;
    }
    minimum_size_changed.emit();
    Control* p = parent_control();
    if (p && dynamic_cast<Container*>(p)) p->update_minimum_size();
    queue_layout();
}

// The flag goes on the topmost control, since a change here can move parents and siblings and
// layout runs from the top down.
void Control::queue_layout() {
    Control* top = top_level_control();
    top->layout_dirty_ = true;
    if (gui_) {
        gui_->mark_layout_dirty();
        gui_->queue_redraw();
    }
}

// --- look ---

void Control::set_modulate(const glm::vec4& m) {
    modulate_ = m;
    queue_redraw();
}

void Control::set_self_modulate(const glm::vec4& m) {
    self_modulate_ = m;
    queue_redraw();
}

// Containers count just their visible children, so the parent's minimum is refreshed.
// control_hidden runs once visible_ is false, so is_visible_in_tree already fails here and for the
// child controls.
void Control::set_visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    visibility_changed.emit();
    Control* p = parent_control();
    if (p && dynamic_cast<Container*>(p)) p->update_minimum_size();
    if (!v && gui_) gui_->control_hidden(this);
    layout_dirty_ = true;
    queue_layout();
}

bool Control::is_visible_in_tree() const {
    const Control* c = this;
    for (; c; c = c->parent_control()) {
        if (!c->visible_) return false;
        // Stops before c becomes null: the layer is looked up from the topmost control. Of nested
        // layers, the nearest one decides.
        if (!c->parent_control()) break;
    }
    const CanvasLayer* l = CanvasLayer::of(c);
    return !l || l->visible();
}

void Control::queue_redraw() {
    if (gui_) gui_->queue_redraw();
}

// --- focus ---

bool Control::can_take_focus(bool by_click) const {
    if (focus_mode == FocusMode::NONE || (!by_click && focus_mode != FocusMode::ALL)) return false;
    return gui_ && is_visible_in_tree();
}

void Control::grab_focus() {
    if (gui_ && focus_mode != FocusMode::NONE && is_visible_in_tree()) gui_->set_focus(this);
}

void Control::release_focus() {
    if (has_focus()) gui_->set_focus(nullptr);
}

bool Control::has_focus() const { return gui_ && gui_->focus_owner() == this; }

bool Control::is_hovered() const { return hovered_; }

void Control::set_focus_neighbor(Side side, Control* c) {
    neighbors_[int(side)] = c ? Link{c, c->lifetime().token()} : Link{};
}
Control* Control::focus_neighbor(Side side) const { return neighbors_[int(side)].get(); }
void Control::set_focus_next(Control* c) { next_ = c ? Link{c, c->lifetime().token()} : Link{}; }
void Control::set_focus_previous(Control* c) { previous_ = c ? Link{c, c->lifetime().token()} : Link{}; }
Control* Control::focus_next() const { return next_.get(); }
Control* Control::focus_previous() const { return previous_.get(); }

void Control::focus_changed(bool focused) {
    _focus_changed();
    queue_redraw();
    if (focused)
        focus_entered.emit();
    else
        focus_exited.emit();
}

void Control::set_hovered(bool h) {
    if (h == hovered_) return;
    hovered_ = h;
    queue_redraw();
    if (h)
        mouse_entered.emit();
    else
        mouse_exited.emit();
}

// --- theme ---

void Control::set_theme(std::shared_ptr<Theme> theme) {
    // The old connection goes first, so changes to the replaced theme no longer reach this
    // control.
    theme_connection_.disconnect();
    theme_ = std::move(theme);
    if (theme_) theme_connection_ = theme_->changed.connect(lifetime(), [this] { propagate_theme_changed(); });
    propagate_theme_changed();
}

void Control::set_theme_type_variation(std::string variation) {
    variation_ = std::move(variation);
    propagate_theme_changed();
}

// Descendants read themes through their ancestors, so the control subtree is told as well. Each
// child's update_minimum_size climbs back to a container parent, which then counts the new sizes.
void Control::propagate_theme_changed() {
    min_valid_ = false;
    _theme_changed();
    update_minimum_size();
    queue_redraw();
    for (const auto& n : children())
        if (auto* c = dynamic_cast<Control*>(n.get())) c->propagate_theme_changed();
}

namespace {

// The themes a control reads, nearest first; the engine default last.
template <class Fn> auto theme_lookup(const Control& c, Fn&& fn) -> decltype(fn(Theme(), std::string_view())) {
    // Within one theme the variation comes before theme_type(), and both before the next theme; so
    // a near theme's entry for the type beats a farther theme's entry for the variation.
    std::string_view types[2] = {c.theme_type_variation(), c.theme_type()};
    auto try_theme = [&](const Theme& t) -> decltype(fn(t, std::string_view())) {
        for (std::string_view ty : types) {
            if (ty.empty()) continue;
            if (auto v = fn(t, ty)) return v;
        }
        return {};
    };
    for (const Node* n = &c; n; n = n->parent()) {
        auto* ctl = dynamic_cast<const Control*>(n);
        if (!ctl) break;
        if (ctl->theme())
            if (auto v = try_theme(*ctl->theme())) return v;
    }
    if (Gui* g = c.gui(); g && g->theme())
        if (auto v = try_theme(*g->theme())) return v;
    return try_theme(*Theme::engine_default());
}

} // namespace

glm::vec4 Control::theme_color(std::string_view name) const {
    auto v = theme_lookup(*this, [&](const Theme& t, std::string_view ty) { return t.color(ty, name); });
    return v ? *v : glm::vec4(1.f);
}

int Control::theme_constant(std::string_view name) const {
    auto v = theme_lookup(*this, [&](const Theme& t, std::string_view ty) { return t.constant(ty, name); });
    return v ? *v : 0;
}

std::shared_ptr<StyleBox> Control::theme_stylebox(std::string_view name) const {
    return theme_lookup(*this, [&](const Theme& t, std::string_view ty) { return t.stylebox(ty, name); });
}

std::shared_ptr<Texture> Control::theme_icon(std::string_view name) const {
    return theme_lookup(*this, [&](const Theme& t, std::string_view ty) { return t.icon(ty, name); });
}

std::shared_ptr<Font> Control::theme_font(std::string_view name) const {
    auto f = theme_lookup(*this, [&](const Theme& t, std::string_view ty) { return t.font(ty, name); });
    if (f) return f;
    // The fallback asks the nearest theme alone: if that has no default font, the engine's is used
    // even when a theme further up has one.
    const Theme& t = effective_theme();
    if (t.default_font()) return t.default_font();
    return Theme::engine_default_font();
}

int Control::theme_font_size(std::string_view name) const {
    auto v = theme_lookup(*this, [&](const Theme& t, std::string_view ty) { return t.font_size(ty, name); });
    return v ? *v : effective_theme().default_font_size();
}

std::optional<FontRole> Control::theme_font_role(std::string_view role) const {
    for (const Node* n = this; n; n = n->parent()) {
        auto* ctl = dynamic_cast<const Control*>(n);
        if (!ctl) break;
        if (ctl->theme())
            if (auto r = ctl->theme()->font_role(role)) return r;
    }
    if (gui_ && gui_->theme())
        if (auto r = gui_->theme()->font_role(role)) return r;
    return Theme::engine_default()->font_role(role);
}

const Theme& Control::effective_theme() const {
    for (const Node* n = this; n; n = n->parent()) {
        auto* ctl = dynamic_cast<const Control*>(n);
        if (!ctl) break;
        if (ctl->theme()) return *ctl->theme();
    }
    if (gui_ && gui_->theme()) return *gui_->theme();
    return *Theme::engine_default();
}

// --- drawing and hit-testing ---

void Control::draw_tree(Canvas& canvas, const glm::mat3& parent_transform, const glm::vec4& parent_modulate) {
    // Draws the control, then what the signal's listeners add, then the children in order; later
    // children cover earlier ones, which is why control_at searches in reverse.
    if (!visible_) return;
    glm::mat3 local = translation(rect_.position);
    if (scale_ != glm::vec2(1.f)) {
        glm::mat3 s(1.f);
        s[0][0] = scale_.x;
        s[1][1] = scale_.y;
        local = local * translation(pivot_) * s * translation(-pivot_);
    }
    glm::mat3 t = parent_transform * local;
    glm::vec4 mod = parent_modulate * modulate_;
    if (mod.a <= 0.f) return;
    canvas.set_transform(t);
    // self_modulate_ tints this control alone; the children get mod without it.
    canvas.set_modulate(mod * self_modulate_);
    _draw(canvas);
    draw.emit(canvas);
    if (clip_contents) {
        // _draw or a listener may have changed the canvas transform, and the clip rect is in local
        // coordinates.
        canvas.set_transform(t);
        canvas.push_clip(Rect2(glm::vec2(0.f), rect_.size), clip_corner_radius);
    }
    for (const auto& n : children())
        if (auto* c = dynamic_cast<Control*>(n.get())) c->draw_tree(canvas, t, mod);
    if (clip_contents) canvas.pop_clip();
}

// Asks the children before this control, the last drawn first. p stays in global coordinates
// through the recursion, and each control converts it for itself.
Control* Control::control_at(glm::vec2 p) {
    if (!visible_) return nullptr;
    glm::vec2 local = to_local(p);
    bool inside = Rect2(glm::vec2(0.f), rect_.size).contains(local);
    if (inside && clip_corner_radius > 0.f) {
        // Outside the rounded corners counts as outside.
        float r = std::min(clip_corner_radius, std::min(rect_.size.x, rect_.size.y) * 0.5f);
        // inner is the nearest point of the rect shrunk by r. In 100 by 40 with radius 10, (2, 2)
        // lies about 11.3 from (10, 10), so outside; (10, 0) lies 10 away, still inside.
        glm::vec2 inner = glm::clamp(local, glm::vec2(r), rect_.size - glm::vec2(r));
        inside = glm::length(local - inner) <= r;
    }
    if (clip_contents && !inside) return nullptr;
    const auto& kids = children();
    for (size_t i = kids.size(); i-- > 0;) {
        auto* c = dynamic_cast<Control*>(kids[i].get());
        if (!c) continue;
        if (Control* hit = c->control_at(p)) return hit;
    }
    // IGNORE rules out this control itself, while its children can still be hit.
    return inside && mouse_filter != MouseFilter::IGNORE ? this : nullptr;
}

} // namespace kv
