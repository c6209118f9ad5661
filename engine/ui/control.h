#pragma once
// Control: a rectangle of the 2D interface, the base of every widget and container.
//
// Geometry. A control's rect (position, size) is in its parent control's space (a
// top-level control: the space of its Gui, the window or an offscreen view). Outside a
// container it is placed by anchors (0..1 shares of the parent's size, per side) plus
// offsets in px; inside a container the container places it and its size flags say how:
// FILL takes the whole cell, EXPAND asks for a share of the spare room (by stretch_ratio),
// SHRINK_CENTER / SHRINK_END keep the minimum size centred or at the end. A control is
// never smaller than its combined minimum size (max of custom_minimum_size and what the
// control itself needs, a container's from its children); when anchors give less, it grows
// toward grow_horizontal / grow_vertical.
//
// Layout runs once a frame for each top-level control that was dirtied (by a change of
// rect, anchors, minimum size, visibility or size flags), in Gui::layout(); nothing is laid
// out in between, so read rects after Gui::layout() (Gui::rect_of does it).
//
// Drawing: _draw(canvas) in local px (origin at the rect's top-left), then the `draw` signal,
// then the children in order (later children over earlier ones). queue_redraw() asks for a
// new picture. modulate multiplies this control and its children, self_modulate this one only.
// clip_contents clips the children to the rect (with clip_corner_radius > 0 their drawing
// and the pointer hit-test also keep to the rounded shape, for discs).
//
// Input (Gui phase): the pointer goes to the topmost visible control under it whose
// mouse_filter is not IGNORE, then bubbles to the parents while not consumed; a STOP control
// consumes what reaches it (except the wheel, which bubbles on until a control uses it).
// Keys and pad go to the focus owner and bubble likewise.
// _gui_input and the gui_input signal receive them; set event.consumed to keep them.
//
// Lookup: find(base, "Menu/**/Play") follows names; "**/" matches any depth of descendants.

#include <any>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/render/canvas.h"
#include "engine/render/rect2.h"
#include "engine/scene/node.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui_types.h"

namespace kv {

class Gui;
class Theme;
class StyleBox;
class Font;
class Texture;

class Control : public Node {
public:
    explicit Control(std::string name = "Control");
    ~Control() override;

    // --- rect ---
    glm::vec2 position() const { return rect_.position; }
    glm::vec2 size() const { return rect_.size; }
    Rect2 rect() const { return rect_; }
    // Moves / resizes by changing the offsets (the anchors stay).
    void set_position(glm::vec2 p);
    void set_size(glm::vec2 s);
    void set_rect(const Rect2& r);
    // In the Gui's space (window or view px), with the parents' positions and scales.
    Rect2 global_rect() const;
    glm::vec2 global_position() const { return global_rect().position; }
    glm::mat3 global_transform() const;
    glm::vec2 to_local(glm::vec2 global_point) const;
    // Drawing-only scale about pivot_offset (tweens use it); layout ignores it.
    void set_scale(glm::vec2 s);
    glm::vec2 scale() const { return scale_; }
    void set_pivot_offset(glm::vec2 p);
    glm::vec2 pivot_offset() const { return pivot_; }

    // --- anchors and offsets ---
    void set_anchor(Side side, float value);
    float anchor(Side side) const { return anchors_[int(side)]; }
    void set_offset(Side side, float value);
    float offset(Side side) const { return offsets_[int(side)]; }
    // Anchors of a preset (offsets kept).
    void set_anchors_preset(LayoutPreset preset);
    // Anchors of a preset and offsets that place the control there at its minimum size
    // (or stretched for the wide presets), `margin` px in from the edges it is anchored to.
    void set_anchors_and_offsets_preset(LayoutPreset preset, float margin = 0.f);
    GrowDirection grow_horizontal = GrowDirection::END;
    GrowDirection grow_vertical = GrowDirection::END;

    // --- size flags and minimum size ---
    void set_h_size_flags(int flags);
    void set_v_size_flags(int flags);
    int h_size_flags() const { return h_flags_; }
    int v_size_flags() const { return v_flags_; }
    void set_stretch_ratio(float ratio);
    float stretch_ratio() const { return stretch_ratio_; }
    void set_custom_minimum_size(glm::vec2 s);
    glm::vec2 custom_minimum_size() const { return custom_min_; }
    // What the control itself needs (text, style box, children for containers).
    glm::vec2 minimum_size() const;
    // max(custom_minimum_size, minimum_size()), cached until update_minimum_size().
    glm::vec2 combined_minimum_size() const;
    // Call when what minimum_size() answers has changed; tells the parents and the layout.
    void update_minimum_size();

    // --- look ---
    bool clip_contents = false;
    float clip_corner_radius = 0.f;
    void set_modulate(const glm::vec4& m);
    const glm::vec4& modulate() const { return modulate_; }
    void set_self_modulate(const glm::vec4& m);
    const glm::vec4& self_modulate() const { return self_modulate_; }
    void set_visible(bool v);
    bool visible() const { return visible_; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    // Visible itself and every parent control (and the canvas layer it is on).
    bool is_visible_in_tree() const;

    // --- input and focus ---
    MouseFilter mouse_filter = MouseFilter::STOP;
    FocusMode focus_mode = FocusMode::NONE;
    void grab_focus();
    void release_focus();
    bool has_focus() const;
    // Where ui_left/up/right/down go from here; null: the nearest control in that direction.
    void set_focus_neighbor(Side side, Control* c);
    Control* focus_neighbor(Side side) const;
    // Where ui_focus_next / ui_focus_prev go; null: the next / previous in tree order.
    void set_focus_next(Control* c);
    void set_focus_previous(Control* c);
    Control* focus_next() const;
    Control* focus_previous() const;
    // Whether focus may rest here now (visible, focus mode, not disabled).
    virtual bool can_take_focus(bool by_click) const;
    // True while the pointer is over the control (after Gui hover tracking).
    bool is_hovered() const;

    // --- theme ---
    void set_theme(std::shared_ptr<Theme> theme);
    const std::shared_ptr<Theme>& theme() const { return theme_; }
    // The variation used for theme lookups ("BUTTON_LIST"), or empty for the type's own look.
    void set_theme_type_variation(std::string variation);
    const std::string& theme_type_variation() const { return variation_; }
    // The type that theme lookups start from after the variation ("Button", "Label").
    virtual std::string_view theme_type() const { return "Control"; }
    // Looked up in the nearest theme up the tree, then the Gui's, then the engine default.
    glm::vec4 theme_color(std::string_view name) const;
    int theme_constant(std::string_view name) const;
    std::shared_ptr<StyleBox> theme_stylebox(std::string_view name) const;
    std::shared_ptr<Texture> theme_icon(std::string_view name) const;
    std::shared_ptr<Font> theme_font(std::string_view name = "font") const;
    int theme_font_size(std::string_view name = "font_size") const;
    // A named font role ("body", "title") from the nearest theme that has it.
    std::optional<FontRole> theme_font_role(std::string_view role) const;
    // The theme in effect here (never null).
    const Theme& effective_theme() const;

    // --- metadata: named values other code attaches to a control (std::any) ---
    void set_meta(const std::string& key, std::any value) { meta_[key] = std::move(value); }
    bool has_meta(std::string_view key) const { return meta_.find(key) != meta_.end(); }
    void remove_meta(std::string_view key) {
        auto it = meta_.find(key);
        if (it != meta_.end()) meta_.erase(it);
    }
    // The value under `key` when it holds a T, else null.
    template <class T> T* meta_as(std::string_view key) {
        auto it = meta_.find(key);
        return it == meta_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    template <class T> const T* meta_as(std::string_view key) const {
        auto it = meta_.find(key);
        return it == meta_.end() ? nullptr : std::any_cast<T>(&it->second);
    }

    // --- drawing ---
    void queue_redraw();
    Signal<Canvas&> draw;

    // --- tree helpers ---
    Control* parent_control() const;
    // The control at the top of this one's chain of control parents.
    Control* top_level_control();
    Gui* gui() const;
    // By a path of names from `base`; "**/" matches any number of levels. Null when absent.
    static Control* find(const Node* base, std::string_view path);

    // --- signals ---
    Signal<const InputEvent&> gui_input;
    Signal<> resized;
    Signal<> minimum_size_changed;
    Signal<> visibility_changed;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;

    // --- used by containers and the Gui ---
    // Sets the rect as placed by a container (offsets follow).
    void fit_in_rect(const Rect2& r);
    // Places the children (anchors, or the container's rule) and recurses.
    void layout_children();
    // Resolves anchors and offsets against a parent size, then lays out the children.
    void layout_in_parent(glm::vec2 parent_size);
    void draw_tree(Canvas& canvas, const glm::mat3& parent_transform, const glm::vec4& parent_modulate);
    // The topmost control under `global_point` (mouse filter and clip respected), or null.
    Control* control_at(glm::vec2 global_point);
    // _gui_input, then the gui_input signal (not when _gui_input freed the control).
    void deliver_gui_input(const InputEvent& e) {
        std::weak_ptr<void> alive = lifetime().token();
        _gui_input(e);
        if (!alive.expired()) gui_input.emit(e);
    }
    // The layout of this control's top level must run again (once, next Gui::layout).
    void queue_layout();
    bool layout_dirty() const { return layout_dirty_; }
    void clear_layout_dirty() { layout_dirty_ = false; }
    // Internal: the Gui's hover and theme notices.
    void set_hovered(bool h);
    void propagate_theme_changed();

protected:
    virtual glm::vec2 _minimum_size() const { return glm::vec2(0.f); }
    virtual void _draw(Canvas& /*canvas*/) {}
    virtual void _gui_input(const InputEvent& /*event*/) {}
    // Containers place their children here (default: by anchors).
    virtual void _layout_children();
    virtual void _resized() {}
    virtual void _theme_changed() {}
    virtual void _focus_changed() {}
    // Children whose rect this control draws and hit-tests with clip_contents.
    void _enter_tree() override;
    void _exit_tree() override;

private:
    friend class Gui;
    void set_rect_internal(const Rect2& r);
    void sync_offsets_from_rect();
    void focus_changed(bool focused);

    Rect2 rect_;
    std::array<float, 4> anchors_{0.f, 0.f, 0.f, 0.f};
    std::array<float, 4> offsets_{0.f, 0.f, 0.f, 0.f};
    glm::vec2 scale_{1.f};
    glm::vec2 pivot_{0.f};
    int h_flags_ = SIZE_FILL;
    int v_flags_ = SIZE_FILL;
    float stretch_ratio_ = 1.f;
    glm::vec2 custom_min_{0.f};
    mutable glm::vec2 min_cache_{0.f};
    mutable bool min_valid_ = false;
    glm::vec4 modulate_{1.f};
    glm::vec4 self_modulate_{1.f};
    bool visible_ = true;
    bool hovered_ = false;
    bool layout_dirty_ = true;
    std::shared_ptr<Theme> theme_;
    Connection theme_connection_;
    std::string variation_;
    struct Link {
        Control* control = nullptr;
        std::weak_ptr<void> token;
        Control* get() const { return token.expired() ? nullptr : control; }
    };
    std::array<Link, 4> neighbors_;
    Link next_, previous_;
    Gui* gui_ = nullptr; // set while in a tree that has a Gui
    std::map<std::string, std::any, std::less<>> meta_;
};

} // namespace kv
