/*
 * Keeps style values in one map per kind, keyed by a joined type and name, and answers a lookup by
 * walking from the asked type through its bases until a value turns up. The per-type setters build
 * their keys with key() and the matching getters search with find(), so variations work alike for
 * each kind; font roles are looked up by role alone. The rest builds the shared engine default
 * theme once, on first use, with the font held in a process-wide slot. A font set through
 * set_engine_default_font() therefore reaches that theme only when it is set before the first
 * engine_default() call.
 */
#include "engine/ui/theme.h"

#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"
#include "engine/ui/style_box.h"

namespace kv {

namespace {
// Handing out a reference lets the setter and the loader work on the same pointer; the static is
// built on the first call.
std::shared_ptr<Font>& engine_font_slot() {
    static std::shared_ptr<Font> f;
    return f;
}
} // namespace

// The separator keeps pairs apart: without it ("AB", "C") and ("A", "BC") would both become "ABC".
// Neither part may contain that character itself.
std::string Theme::key(std::string_view type, std::string_view name) {
    std::string k(type);
    k += '\x1f';
    k += name;
    return k;
}

// The nearest type wins. In the engine default theme, "font_color" of "Switch" misses under
// "Switch" and "CheckBox" and is found under "Button" on the third pass. The result points into
// the table, so the getters copy it before returning; null means that no type in the chain has the
// name.
template <class T> const T* Theme::find(const Table<T>& table, std::string_view type, std::string_view name) const {
    std::string t(type);
    // At most 16 types are tried, the asked one included. The limit ends a cycle such as A based
    // on B and B based on A, which set_type_variation() accepts.
    for (int depth = 0; depth < 16 && !t.empty(); ++depth) {
        auto it = table.find(key(t, name));
        if (it != table.end()) return &it->second;
        t = base_type(t);
    }
    return nullptr;
}

// Replaces an earlier value of the same pair. Like the other setters it does not emit `changed`,
// so a batch of edits needs just one emit_changed() after it.
void Theme::set_color(std::string_view type, std::string_view name, const glm::vec4& c) {
    colors_[key(type, name)] = c;
}
void Theme::set_constant(std::string_view type, std::string_view name, int v) { constants_[key(type, name)] = v; }
void Theme::set_font(std::string_view type, std::string_view name, std::shared_ptr<Font> f) {
    fonts_[key(type, name)] = std::move(f);
}
void Theme::set_font_size(std::string_view type, std::string_view name, int size) {
    font_sizes_[key(type, name)] = size;
}
void Theme::set_stylebox(std::string_view type, std::string_view name, std::shared_ptr<StyleBox> box) {
    styleboxes_[key(type, name)] = std::move(box);
}

void Theme::set_icon(std::string_view type, std::string_view name, std::shared_ptr<Texture> icon) {
    icons_[key(type, name)] = std::move(icon);
}
// A null pointer stored under a variation still counts as found: it ends the search and hides the
// icon of the base type. Fonts and style boxes behave the same way.
std::shared_ptr<Texture> Theme::icon(std::string_view type, std::string_view name) const {
    const std::shared_ptr<Texture>* v = find(icons_, type, name);
    return v ? *v : nullptr;
}

std::optional<glm::vec4> Theme::color(std::string_view type, std::string_view name) const {
    const glm::vec4* v = find(colors_, type, name);
    return v ? std::optional<glm::vec4>(*v) : std::nullopt;
}
// The optional tells an unset constant from one that is set to 0.
std::optional<int> Theme::constant(std::string_view type, std::string_view name) const {
    const int* v = find(constants_, type, name);
    return v ? std::optional<int>(*v) : std::nullopt;
}
std::shared_ptr<Font> Theme::font(std::string_view type, std::string_view name) const {
    const std::shared_ptr<Font>* v = find(fonts_, type, name);
    return v ? *v : nullptr;
}
std::optional<int> Theme::font_size(std::string_view type, std::string_view name) const {
    const int* v = find(font_sizes_, type, name);
    return v ? std::optional<int>(*v) : std::nullopt;
}
std::shared_ptr<StyleBox> Theme::stylebox(std::string_view type, std::string_view name) const {
    const std::shared_ptr<StyleBox>* v = find(styleboxes_, type, name);
    return v ? *v : nullptr;
}

// A type has one base at a time, so a second call replaces the first. A type named as its own base
// is ignored.
void Theme::set_type_variation(std::string_view variation, std::string_view base) {
    if (variation == base) return;
    bases_[std::string(variation)] = std::string(base);
}

// The empty string for a type without a base is what ends the loop in find().
std::string Theme::base_type(std::string_view type) const {
    auto it = bases_.find(type);
    return it == bases_.end() ? std::string() : it->second;
}

void Theme::set_font_role(std::string_view role, std::shared_ptr<Font> font, int size) {
    roles_[std::string(role)] = FontRole{std::move(font), size};
}

// A role that exists may still hold a null font; only an unknown role gives nullopt.
std::optional<FontRole> Theme::font_role(std::string_view role) const {
    auto it = roles_.find(role);
    return it == roles_.end() ? std::nullopt : std::optional<FontRole>(it->second);
}

void Theme::set_engine_default_font(std::shared_ptr<Font> f) { engine_font_slot() = std::move(f); }

// A font already in the slot wins. Otherwise the files are tried once per process and a failure is
// remembered, so later calls do not go back to the disk.
std::shared_ptr<Font> Theme::engine_default_font() {
    std::shared_ptr<Font>& slot = engine_font_slot();
    static bool tried = false;
    if (slot || tried) return slot;
    tried = true;
    for (const std::string& path : {resource_path("assets/fonts/IBMPlexSans-Regular.woff2"),
                                    std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}) {
        // A missing file, or one that gives no font, passes the turn to the next path.
        if (!file_exists(path)) continue;
        slot = Font::load(path);
        if (slot) break;
    }
    return slot;
}

// The lambda runs once, at the first call, and all callers share the one theme, so an edit to it
// shows wherever it is used.
const std::shared_ptr<Theme>& Theme::engine_default() {
    static std::shared_ptr<Theme> theme = [] {
        auto t = std::make_shared<Theme>();
        t->set_default_font(engine_default_font());
        t->set_default_font_size(16);
        const glm::vec4 text(0.93f, 0.93f, 0.95f, 1.f), dim(0.55f, 0.55f, 0.6f, 1.f);
        t->set_color("Label", "font_color", text);
        t->set_color("Label", "font_outline_color", glm::vec4(0.f, 0.f, 0.f, 1.f));
        t->set_constant("Label", "line_spacing", 0);
        // Makes a new box on each call, so that one state can be changed without touching the
        // others, as the focus box is below.
        auto box = [](glm::vec4 bg) {
            auto b = std::make_shared<StyleBox>();
            b->bg_color = bg;
            b->set_corner_radius_all(4.f);
            b->set_content_margin(10.f, 6.f);
            return b;
        };
        t->set_stylebox("Button", "normal", box({0.22f, 0.23f, 0.27f, 1.f}));
        t->set_stylebox("Button", "hover", box({0.30f, 0.31f, 0.36f, 1.f}));
        t->set_stylebox("Button", "pressed", box({0.15f, 0.16f, 0.19f, 1.f}));
        t->set_stylebox("Button", "disabled", box({0.18f, 0.18f, 0.20f, 0.6f}));
        auto focus = box(glm::vec4(0.f));
        // With the centre off, only the border of the focus box remains.
        focus->draw_center = false;
        focus->set_border_width_all(2.f);
        focus->border_color = {0.95f, 0.8f, 0.3f, 1.f};
        t->set_stylebox("Button", "focus", focus);
        for (const char* n : {"font_color", "font_hover_color", "font_focus_color"})
            t->set_color("Button", n, text);
        t->set_color("Button", "font_pressed_color", glm::vec4(0.8f, 0.8f, 0.85f, 1.f));
        t->set_color("Button", "font_disabled_color", dim);
        t->set_color("Button", "icon_color", glm::vec4(1.f));
        t->set_constant("Button", "h_separation", 6);
        t->set_stylebox("Panel", "panel", box({0.12f, 0.13f, 0.15f, 0.95f}));
        t->set_constant("BoxContainer", "separation", 4);
        t->set_type_variation("VBox", "BoxContainer");
        for (const char* type : {"GridContainer", "FlowContainer"}) {
            t->set_constant(type, "h_separation", 4);
            t->set_constant(type, "v_separation", 4);
        }
        t->set_color("ScrollContainer", "scroll_color", glm::vec4(1.f, 1.f, 1.f, 0.35f));
        // The order of these calls is free, since bases are resolved at lookup. "Switch" reaches
        // the "Button" values through "CheckBox".
        t->set_type_variation("CheckBox", "Button");
        t->set_type_variation("Switch", "CheckBox");
        t->set_type_variation("OptionList", "Button");
        t->set_color("CheckBox", "box_color", glm::vec4(0.35f, 0.36f, 0.42f, 1.f));
        t->set_color("CheckBox", "check_color", text);
        t->set_color("Switch", "track_color", glm::vec4(0.35f, 0.36f, 0.42f, 1.f));
        t->set_color("Switch", "track_on_color", glm::vec4(0.95f, 0.8f, 0.3f, 1.f));
        t->set_color("Switch", "knob_color", text);
        t->set_color("HSlider", "track_color", glm::vec4(0.35f, 0.36f, 0.42f, 1.f));
        t->set_color("HSlider", "fill_color", glm::vec4(0.95f, 0.8f, 0.3f, 1.f));
        t->set_color("HSlider", "grabber_color", text);
        t->set_color("HSlider", "grabber_focus_color", glm::vec4(0.95f, 0.8f, 0.3f, 1.f));
        t->set_constant("HSlider", "grabber_radius", 8);
        auto bar_bg = std::make_shared<StyleBox>();
        bar_bg->bg_color = {0.25f, 0.26f, 0.3f, 1.f};
        bar_bg->set_content_margin(0.f, 2.f);
        // Copied after the margin is set, so the fill shares the background's margins and differs
        // only in colour.
        auto bar_fill = std::make_shared<StyleBox>(*bar_bg);
        bar_fill->bg_color = {0.95f, 0.8f, 0.3f, 1.f};
        t->set_stylebox("ProgressBar", "background", bar_bg);
        t->set_stylebox("ProgressBar", "fill", bar_fill);
        t->set_color("ProgressBar", "font_color", text);
        t->set_color("RichLabel", "default_color", text);
        t->set_type_variation("HBox", "BoxContainer");
        return t;
    }();
    return theme;
}

} // namespace kv
