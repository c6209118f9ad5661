// Hud: the on-screen touch controls, made once they are to show (or on the phone profile),
// kept told of the pause overlay, the map, the recover hint, the result card and each new
// session, and the slots re-fitted around their buttons.
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/v_box.h"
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
    if (minimap_disc) needs["bottom_left"] = minimap_disc->minimum_size();
    if (speed_block) needs["bottom_right"] = speed_block->minimum_size();
    return HudLayout::touch_slot_rects(screen, in, tokens, controls, needs);
}

} // namespace korvane
