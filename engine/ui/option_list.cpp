/*
 * A button that shows its selected item and, when pressed, either steps to the next item or opens
 * a list of all items. Both ways lead to pick, which emits item_selected only when the selection
 * changes, while set_selected changes it without that signal. The list hangs under the Gui's
 * parent, not under this control, so popup_ is a plain pointer paired with a lifetime token;
 * is_popup_open checks both.
 */
#include "engine/ui/option_list.h"

#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/panel.h"
#include "engine/ui/ui_actions.h"
#include "engine/ui/v_box.h"

namespace kv {

namespace {
// The full-screen catcher behind the popup list: a press outside the list closes it, and
// ui_cancel while the list has focus closes it too.
class PopupBackdrop : public Control {
public:
    explicit PopupBackdrop(std::function<void()> close) : Control("Backdrop"), close_(std::move(close)) {}

protected:
    void _gui_input(const InputEvent& e) override {
        if (e.type == InputEvent::Type::MOUSE_BUTTON && e.pressed) {
            e.consumed = true;
            close_();
        }
    }

private:
    std::function<void()> close_;
};
} // namespace

OptionList::OptionList(std::string name, Mode mode) : Button(std::move(name)), mode_(mode) {
    pressed.connect(lifetime(), [this] {
        if (items_.empty()) return;
        if (mode_ == Mode::CYCLING)
            pick((selected_ + 1) % int(items_.size()));
        else
            open_popup();
    });
}

// The tree may be going away with it: the popup is never touched here (see _exit_tree).
OptionList::~OptionList() = default;

void OptionList::_exit_tree() {
    // Leaving the tree closes the list at the end of the frame (or with the tree).
    if (is_popup_open()) popup_->queue_free();
    // From here the list counts as closed, and focus is not taken back as close_popup would do.
    popup_ = nullptr;
    Button::_exit_tree();
}

void OptionList::add_item(std::string text) {
    items_.push_back(std::move(text));
    // The first item added while nothing is selected selects item 0, without emitting
    // item_selected.
    if (selected_ < 0) set_selected(0);
}

void OptionList::clear_items() {
    items_.clear();
    selected_ = -1;
    set_text("");
}

void OptionList::set_selected(int index) {
    // -1 is accepted and means no selection with an empty text; other indices outside the list
    // leave everything unchanged.
    if (index < -1 || index >= int(items_.size())) return;
    selected_ = index;
    set_text(index < 0 ? std::string() : items_[size_t(index)]);
}

void OptionList::pick(int index) {
    if (index == selected_) return;
    set_selected(index);
    item_selected.emit(index);
}

bool OptionList::is_popup_open() const { return popup_ && !popup_token_.expired(); }

void OptionList::close_popup() {
    if (!is_popup_open()) return;
    CanvasLayer* layer = popup_;
    // Cleared before the removal, so a nested call made while the layer leaves the tree finds no
    // open popup.
    popup_ = nullptr;
    if (layer->parent()) layer->parent()->remove_child(layer);
    // Focus returns to the button only while it can still be seen in the tree.
    if (is_inside_tree() && is_visible_in_tree()) grab_focus();
}

void OptionList::open_popup() {
    Gui* g = gui();
    if (!g || !g->parent() || is_popup_open()) return;
    auto layer = std::make_unique<CanvasLayer>("OptionPopup", POPUP_LAYER);
    auto* backdrop = layer->add_new_child<PopupBackdrop>([this] { close_popup(); });
    backdrop->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    auto* panel = layer->add_new_child<Panel>("List");
    Rect2 me = global_rect();
    // The list opens right below the button and at least as wide: a button at (100, 50) of 200 by
    // 30 px puts it at (100, 80) with a minimum width of 200.
    panel->set_position(glm::vec2(me.position.x, me.end().y));
    panel->set_custom_minimum_size(glm::vec2(me.size.x, 0.f));
    auto* col = panel->add_new_child<VBox>("Items");
    std::vector<Button*> buttons;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto* b = col->add_new_child<Button>("Item_" + std::to_string(i), items_[i]);
        b->set_alignment(HAlign::LEFT);
        // A copy for each row, since the loop counter is gone by the time the button is pressed.
        int index = int(i);
        b->pressed.connect(lifetime(), [this, index] {
            // Picking the current item emits nothing, but the list still closes.
            pick(index);
            // Closing frees the button being pressed: leave that to the end of the frame.
            if (tree())
                tree()->call_deferred([token = lifetime().token(), this] {
                    // The token is taken at the press and tested when the call runs, because this
                    // control may have been destroyed in between.
                    if (!token.expired()) close_popup();
                });
            else
                close_popup();
        });
        b->gui_input.connect(lifetime(), [this](const InputEvent& e) {
            Gui* gg = gui();
            if (gg && gg->input_map()->event_is_action_pressed(e, UiActions::CANCEL)) {
                e.consumed = true;
                close_popup();
            }
        });
        buttons.push_back(b);
    }
    popup_ = static_cast<CanvasLayer*>(g->parent()->add_child(std::move(layer)));
    popup_token_ = popup_->lifetime().token();
    // Gives the new rows their rects now instead of at the end of the frame. The selected row then
    // takes focus; with no selection, focus stays where it was.
    g->layout();
    if (selected_ >= 0 && size_t(selected_) < buttons.size()) buttons[size_t(selected_)]->grab_focus();
}

void OptionList::_gui_input(const InputEvent& e) {
    Button::_gui_input(e);
    // The base class goes first, and an event it used must not step the selection as well. Outside
    // CYCLING mode left and right are not handled here.
    if (e.consumed || mode_ != Mode::CYCLING || items_.empty() || !has_focus()) return;
    Gui* g = gui();
    if (!g) return;
    InputMap* map = g->input_map();
    int n = int(items_.size());
    if (map->event_is_action_pressed(e, UiActions::LEFT, true)) {
        e.consumed = true;
        // Adding n keeps the left operand of % from going negative at the first item: with three
        // items, 0 leads to (0 - 1 + 3) % 3 = 2.
        pick((selected_ - 1 + n) % n);
    } else if (map->event_is_action_pressed(e, UiActions::RIGHT, true)) {
        e.consumed = true;
        pick((selected_ + 1) % n);
    }
}

} // namespace kv
