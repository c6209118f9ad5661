// Tokens and themes per view, their rebuild after a brand or display change, and the root
// window's insets and orientation.
#include "src/ui/hub/ui.h"

#include <algorithm>

#include "engine/platform/platform.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "engine/ui/theme.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/ui/kit/brand_theme.h"

namespace korvane {

namespace {

BrandConfig brand_in_force() {
    const GameState* gs = GameState::instance();
    return gs != nullptr ? gs->brand : BrandConfig{};
}

// The window's interface: a Gui right under the root.
const kv::Gui* root_gui(const kv::SceneTree* tree) {
    if (tree == nullptr) return nullptr;
    for (const auto& child : const_cast<kv::SceneTree*>(tree)->root()->children())
        if (const auto* gui = dynamic_cast<const kv::Gui*>(child.get())) return gui;
    return nullptr;
}

} // namespace

bool Ui::is_shown(const kv::Node* node) {
    if (node == nullptr) return false;
    if (const auto* layer = dynamic_cast<const kv::CanvasLayer*>(node)) return layer->visible();
    const auto* control = dynamic_cast<const kv::Control*>(node);
    return control == nullptr || control->is_visible_in_tree();
}

double Ui::reference_height_of(const kv::Node* node) {
    if (node == nullptr || !node->is_inside_tree()) return 0.0;
    const kv::Gui* gui = kv::Gui::find_for(node);
    if (gui == nullptr) return 0.0;
    const kv::Node* view = gui->parent();
    if (view == nullptr || view == node->tree()->root()) return 0.0;
    if (view->has_meta(REFERENCE_HEIGHT_META)) return view->get_meta_number(REFERENCE_HEIGHT_META);
    // An offscreen view lays its controls out at its pixel size unless its owner says otherwise.
    if (const auto* viewport = dynamic_cast<const kv::Viewport*>(view))
        return static_cast<double>(viewport->size_2d().y);
    return static_cast<double>(gui->size().y);
}

void Ui::check_brand_() {
    const GameState* gs = GameState::instance();
    if (gs != nullptr && (!built_brand_ || gs->brand != *built_brand_)) rebuild_(true);
}

Tokens Ui::build_tokens_(double height) const {
    return Tokens::build(brand_in_force(), profile.kind, height, text_scale_, reduced_motion_);
}

const Tokens& Ui::tokens_for(const kv::Node* node) {
    check_brand_();
    const double h = reference_height_of(node);
    if (!(h > 0.0)) return tokens_;
    const int64_t key = height_key(h);
    auto it = token_cache_.find(key);
    if (it == token_cache_.end())
        it = token_cache_.emplace(key, build_tokens_(static_cast<double>(key) / HEIGHT_KEY_SCALE)).first;
    return it->second;
}

std::shared_ptr<kv::Theme> Ui::theme_for(const kv::Node* node) {
    check_brand_();
    const double h = reference_height_of(node);
    if (!(h > 0.0)) return theme_;
    const int64_t key = height_key(h);
    auto it = theme_cache_.find(key);
    if (it == theme_cache_.end()) {
        auto theme = std::make_shared<kv::Theme>();
        BrandTheme::populate(*theme, tokens_for(node));
        it = theme_cache_.emplace(key, std::move(theme)).first;
    }
    return it->second;
}

std::shared_ptr<kv::Theme> Ui::theme_for_root() {
    check_brand_();
    return theme_;
}

void Ui::rebuild_tokens() { rebuild_(true); }

// Themes and token records keep their identity: controls that hold a theme restyle in
// place, and a view holding its tokens reads the new values.
void Ui::rebuild_(bool emit) {
    built_brand_ = brand_in_force();
    tokens_ = build_tokens_(root_reference_height_());
    if (!theme_) theme_ = std::make_shared<kv::Theme>();
    BrandTheme::populate(*theme_, tokens_);
    for (auto& [key, tokens] : token_cache_)
        tokens = build_tokens_(static_cast<double>(key) / HEIGHT_KEY_SCALE);
    for (auto& [key, theme] : theme_cache_) {
        auto it = token_cache_.find(key);
        if (it == token_cache_.end())
            it = token_cache_.emplace(key, build_tokens_(static_cast<double>(key) / HEIGHT_KEY_SCALE)).first;
        BrandTheme::populate(*theme, it->second);
    }
    if (emit) tokens_changed.emit();
}

Insets Ui::insets_for(glm::vec2 view_size) const {
    return safe.insets_for(view_size, LaunchOptions::current().insets_pct);
}

glm::vec2 Ui::root_view_size_() const {
    if (const kv::Gui* gui = root_gui(tree()); gui != nullptr && gui->size().x > 0.f && gui->size().y > 0.f)
        return gui->size();
    const kv::Platform& p = kv::Platform::current();
    return glm::vec2(p.window_size()) * p.content_scale();
}

// The window's interface is laid out in its own pixels, so the root tokens grow with a window
// larger than 1280 x 720 as a stretched 1280 x 720 interface would (by the smaller of the two
// ratios, so nothing outgrows the width); a smaller window keeps the 720-pixel tokens.
double Ui::root_reference_height_() const {
    const glm::vec2 size = root_view_size_();
    const double base = Tokens::BASE_HEIGHT_PX, base_width = base * 16.0 / 9.0;
    const double factor = std::min(double(size.x) / base_width, double(size.y) / base);
    if (!(factor > 1.0)) return base;
    return static_cast<double>(height_key(base * factor)) / HEIGHT_KEY_SCALE;
}

void Ui::refresh_insets_() {
    const kv::Platform& p = kv::Platform::current();
    const int orientation = p.screen_orientation();
    if (orientation != last_orientation_) {
        last_orientation_ = orientation;
        safe.set_orientation_mirrored(orientation == kv::Platform::ORIENTATION_REVERSE_LANDSCAPE);
    }
    kv::Rect2 safe_rect;
    if (p.is_mobile()) {
        const glm::ivec4 r = p.display_safe_rect();
        safe_rect = kv::Rect2(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z),
                              static_cast<float>(r.w));
    }
    safe.refresh(p.window_size(), root_view_size_(), safe_rect, LaunchOptions::current().insets_pct);
}

void Ui::apply_orientation_gate_() {
    if (auto* gate = dynamic_cast<OrientationGateLink*>(orientation_gate_)) gate->apply(root_view_size_());
}

void Ui::on_window_resized() {
    last_window_size_ = kv::Platform::current().window_size();
    if (!started_ || !is_inside_tree()) return;
    refresh_insets_();
    apply_orientation_gate_();
}

} // namespace korvane
