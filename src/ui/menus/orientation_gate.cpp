/*
 * Builds a full-screen cover once, on first entering the tree, and afterwards shows or hides it as
 * apply receives view sizes. When the portrait test flips, apply stores the size and sets
 * visibility; on showing it also pauses the session and sizes the message. Two signals connected
 * after the build reach the same helpers: a token change recolours the cover, and a shift start
 * pauses again while it is up.
 */
#include "src/ui/menus/orientation_gate.h"

#include <algorithm>

#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "src/core/game_state.h"
#include "src/core/shift_model.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hub/ui_parts.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {

OrientationGate::OrientationGate() : kv::CanvasLayer(NODE_NAME, LAYER_INDEX) {
    set_pause_mode(kv::PauseMode::ALWAYS);
    set_visible(false);
}

OrientationGate::~OrientationGate() = default;

void OrientationGate::provide(UiParts& parts) {
    parts.orientation_gate = [] { return std::make_unique<OrientationGate>(); };
}

void OrientationGate::_enter_tree() {
    kv::CanvasLayer::_enter_tree();
    // Entering the tree a second time must neither add a second set of nodes nor connect the
    // signals twice.
    if (built_) return;
    built_ = true;
    build_();
    apply_tokens_();
    if (Ui* ui = Ui::instance()) ui->tokens_changed.connect(lifetime(), [this] { apply_tokens_(); });
    if (GameState* game = GameState::instance())
        game->shift_started.connect(lifetime(), [this](int64_t) {
            // apply acts only when the cover appears or goes, so a session started beneath it has
            // to be paused from here.
            if (showing_) pause_running_session_();
        });
}

void OrientationGate::build_() {
    root_ = add_new_child<kv::Control>("Root");
    root_->set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    root_->mouse_filter = kv::MouseFilter::STOP;
    if (Ui* ui = Ui::instance()) root_->set_theme(ui->theme_for(root_));
    backdrop_ = UiKit::add_backdrop(root_, kv::MouseFilter::IGNORE);
    auto* center = root_->add_new_child<kv::CenterContainer>("Center");
    center->set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    center->mouse_filter = kv::MouseFilter::IGNORE;
    auto label = UiKit::label(Strings::t(TEXT_KEY), BrandTheme::LABEL_TITLE, kv::HAlign::CENTER, true);
    label->set_name("Message");
    message_ = static_cast<kv::Label*>(center->add_child(std::move(label)));
}

void OrientationGate::apply_tokens_() {
    if (!backdrop_) return;
    Ui* ui = Ui::instance();
    glm::vec4 scrim = ui ? ui->tokens_for(root_).color("bg_scrim") : glm::vec4(0.f, 0.f, 0.f, 1.f);
    // The token's own alpha is dropped: a translucent scrim would let the game show through.
    scrim.a = 1.f;
    backdrop_->set_color(scrim);
    if (ui) root_->set_theme(ui->theme_for(root_));
    set_message_width_();
}

void OrientationGate::set_message_width_() {
    if (!message_ || !is_inside_tree()) return;
    // Before apply has stored a size, x is 0 and the root's size stands in. A view 400 wide gives
    // a minimum message width of 320.
    const glm::vec2 view = view_size_.x > 0.f ? view_size_ : root_->size();
    message_->set_custom_minimum_size({MESSAGE_WIDTH_SHARE * view.x, 0.f});
}

void OrientationGate::pause_running_session_() {
    GameState* game = GameState::instance();
    if (!game) return;
    const auto shift = game->shift();
    if (shift && shift->phase != ShiftModel::Phase::ENDED && !game->paused()) game->set_paused(true);
}

void OrientationGate::apply(glm::vec2 view_size) {
    const bool show = should_show(view_size);
    if (show == showing_) return;
    view_size_ = view_size;
    showing_ = show;
    set_visible(show);
    if (!show) return;
    pause_running_session_();
    set_message_width_();
}

} // namespace korvane
