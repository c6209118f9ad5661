// Hud: the on-screen touch controls, made once they are to show (or on the phone profile),
// kept told of the pause overlay, the map, the recover hint, the result card and each new
// session, and the slots re-fitted around their buttons.
#include <cmath>

#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/v_box.h"
#include "src/ui/cards/notification_stack.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"

#include "src/ui/hud/speed_block.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/ui/minimap/minimap_disc.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/touch/touch_controls.h"

namespace korvane {

TouchControls* Hud::touch_controls() const { return touch_alive_.expired() ? nullptr : touch_; }

void Hud::make_touch_controls_() {
    if (touch_controls() || !safe_frame_ || !tree() || !tree()->registry().has(TouchControls::SCENE_PATH)) return;
    Ui* ui = ui_();
    if (!ui || (!ui->touch_controls_visible() && ui->profile.kind != UiProfile::Kind::PHONE)) return;
    auto* made =
        dynamic_cast<TouchControls*>(safe_frame_->add_child(tree()->registry().instantiate(TouchControls::SCENE_PATH)));
    if (!made) return;
    touch_ = made;
    touch_alive_ = made->lifetime().token();
    made->laid_out.connect(lifetime(), [this] { layout_slots(); });
    // Shown again after a spell of keys or a pad, the buttons take their room back from the
    // slots: without this the cards stayed where the hidden buttons had left them, under the
    // pause button.
    made->visibility_changed.connect(lifetime(), [this] { layout_slots(); });
    // The cards may go beside the corner's buttons when they grow past the room under them.
    if (notification_stack)
        notification_stack->cards_laid_out.connect(made->lifetime(), [this] {
            TouchControls* t = touch_controls();
            if (!t || !t->is_arranging() || !notification_stack) return;
            const float h = notification_stack->cards_height();
            if (std::abs(h - fitted_cards_height_) > 0.5f) layout_slots();
        });
    made->set_stuck(stuck_);
    made->set_context(TouchLayout::DRIVING);
    made->set_map_open(map_open_);
    auto* overlay = dynamic_cast<PauseOverlay*>(pause_overlay_node());
    made->set_suspended(overlay && overlay->is_paused());
    if (overlay)
        overlay->visibility_changed.connect(made->lifetime(), [this, overlay] {
            if (TouchControls* t = touch_controls()) t->set_suspended(overlay->is_paused());
        });
}

void Hud::cover_touch_controls_() {
    TouchControls* t = touch_controls();
    if (!t) return;
    t->set_covered(TouchControls::COVER_RESULT, result_card ? result_card->panel_rect() : kv::Rect2());
    // The open phone panel hides the buttons under it, except while the city map is open.
    const bool phone_shown = phone_overlay && phone_overlay->is_open() && !map_open_;
    t->set_covered(TouchControls::COVER_PHONE, phone_shown ? phone_overlay->global_rect() : kv::Rect2());
}

HudLayout::Rects Hud::touch_fitted_rects_(glm::vec2 screen, const Insets& in) const {
    Ui* ui = ui_();
    const Tokens* tokens = ui ? &ui->tokens() : nullptr;
    TouchControls* t = touch_controls();
    if (!t || !t->is_arranging()) return HudLayout::slot_rects(screen, in, tokens);
    HudLayout::Controls controls;
    for (const TouchButtonSpec& s : t->layout_specs())
        controls.emplace_back(s.id, s.rect);
    HudLayout::Needs needs;
    if (kv::VBox* top_left = stack("top_left")) needs["top_left"] = top_left->minimum_size();
    if (notification_stack) needs["top_right"] = glm::vec2(0.f, notification_stack->cards_height());
    if (minimap_disc) needs["bottom_left"] = minimap_disc->minimum_size();
    fitted_cards_height_ = notification_stack ? notification_stack->cards_height() : 0.f;
    if (!speed_block) return HudLayout::touch_slot_rects(screen, in, tokens, controls, needs);
    // The speed block keeps the place it has at its least width and widens there for the
    // street's name: whole on one line, else whole on two or three, else on one line as far as
    // the buttons leave room (the widest found in a few halvings), the name ending with "…".
    street_lines_ = 1;
    const glm::vec2 least = speed_block->one_line_size();
    needs["bottom_right"] = least;
    HudLayout::Rects best = HudLayout::touch_slot_rects(screen, in, tokens, controls, needs);
    const kv::Rect2 at = best.at("bottom_right");
    auto on_row = [&](glm::vec2 need, HudLayout::Rects* out) {
        needs["bottom_right"] = need;
        HudLayout::Rects r = HudLayout::touch_slot_rects(screen, in, tokens, controls, needs);
        const kv::Rect2 placed = r.at("bottom_right");
        if (!placed.has_area() || std::abs(placed.end().y - at.end().y) >= 0.5f) return false;
        *out = std::move(r);
        return true;
    };
    const float extra = speed_block->street_size_in_lines(1).x - least.x;
    if (!at.has_area() || extra < 1.f) return best;
    for (int lines = 1; lines <= SpeedBlock::STREET_LINES_MAX; ++lines)
        if (on_row(speed_block->street_size_in_lines(lines), &best)) {
            street_lines_ = lines;
            return best;
        }
    float fits = 0.f, fails = extra;
    for (int i = 0; i < 8 && fails - fits > 1.f; ++i) {
        const float add = std::floor((fits + fails) * 0.5f);
        (on_row({least.x + add, least.y}, &best) ? fits : fails) = add;
    }
    return best;
}

} // namespace korvane
