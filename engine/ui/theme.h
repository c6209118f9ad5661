#pragma once
// Theme: style values by (type, name): colours, integer constants, fonts, font sizes, icons and
// style boxes, plus named font roles. A type variation ("BUTTON_LIST") names a base type
// ("Button"); a lookup that finds nothing under a type tries its base, and so on, so a
// variation only states what differs. Controls ask the nearest theme up the tree, then their
// Gui's, then the engine default (Theme::engine_default()). After editing a theme in use,
// call emit_changed(): every control under it measures and draws itself again.
//
//   auto theme = std::make_shared<kv::Theme>();
//   theme->set_type_variation("BUTTON_LIST", "Button");
//   theme->set_color("BUTTON_LIST", "font_color", {1, 1, 1, 1});
//   button->set_theme_type_variation("BUTTON_LIST");

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/signal.h"

namespace kv {

class Font;
class StyleBox;
class Texture;

struct FontRole {
    std::shared_ptr<Font> font;
    int size = 16;
};

class Theme {
public:
    void set_color(std::string_view type, std::string_view name, const glm::vec4& c);
    void set_constant(std::string_view type, std::string_view name, int v);
    void set_font(std::string_view type, std::string_view name, std::shared_ptr<Font> f);
    void set_font_size(std::string_view type, std::string_view name, int size);
    void set_stylebox(std::string_view type, std::string_view name, std::shared_ptr<StyleBox> box);
    void set_icon(std::string_view type, std::string_view name, std::shared_ptr<Texture> icon);
    // Follows the base types of `type` when it has no value itself.
    std::optional<glm::vec4> color(std::string_view type, std::string_view name) const;
    std::optional<int> constant(std::string_view type, std::string_view name) const;
    std::shared_ptr<Font> font(std::string_view type, std::string_view name) const;
    std::optional<int> font_size(std::string_view type, std::string_view name) const;
    std::shared_ptr<StyleBox> stylebox(std::string_view type, std::string_view name) const;
    std::shared_ptr<Texture> icon(std::string_view type, std::string_view name) const;

    void set_type_variation(std::string_view variation, std::string_view base_type);
    // The base of a type or variation ("" for none).
    std::string base_type(std::string_view type) const;

    // Font roles ("body", "title", ...): a font and a size that labels ask for by name.
    void set_font_role(std::string_view role, std::shared_ptr<Font> font, int size);
    std::optional<FontRole> font_role(std::string_view role) const;

    // The font and size of last resort.
    void set_default_font(std::shared_ptr<Font> f) { default_font_ = std::move(f); }
    const std::shared_ptr<Font>& default_font() const { return default_font_; }
    void set_default_font_size(int s) { default_font_size_ = s; }
    int default_font_size() const { return default_font_size_; }

    Signal<> changed;
    void emit_changed() { changed.emit(); }

    // The engine's plain look: readable light text on dark grey boxes, a light focus ring.
    static const std::shared_ptr<Theme>& engine_default();
    // The font the engine default theme uses: the one set here, else the game's regular sans
    // from assets/fonts under the resource root, else a system sans; null when none loads.
    static std::shared_ptr<Font> engine_default_font();
    static void set_engine_default_font(std::shared_ptr<Font> f);

private:
    template <class T> using Table = std::map<std::string, T, std::less<>>;
    template <class T> const T* find(const Table<T>& table, std::string_view type, std::string_view name) const;
    static std::string key(std::string_view type, std::string_view name);

    Table<glm::vec4> colors_;
    Table<int> constants_;
    Table<std::shared_ptr<Font>> fonts_;
    Table<int> font_sizes_;
    Table<std::shared_ptr<StyleBox>> styleboxes_;
    Table<std::shared_ptr<Texture>> icons_;
    Table<std::string> bases_;
    Table<FontRole> roles_;
    std::shared_ptr<Font> default_font_;
    int default_font_size_ = 16;
};

} // namespace kv
