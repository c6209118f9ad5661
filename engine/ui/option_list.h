#pragma once
// OptionList: a button showing the selected one of a list of texts. CYCLING: a press picks
// the next item (wrapping) and ui_left / ui_right the previous / next while focused.
// POPUP: a press opens the list on a canvas layer above everything ("OptionPopup" under the
// Gui's root, a backdrop that closes it on a click outside, one button per item named
// "Item_<index>", focus on the selected one); picking one or ui_cancel closes it.
// item_selected fires with the index when the player (not set_selected) changes it.

#include <string>
#include <vector>

#include "engine/ui/button.h"

namespace kv {

class CanvasLayer;

class OptionList : public Button {
public:
    enum class Mode { CYCLING, POPUP };
    static constexpr int POPUP_LAYER = 100;

    explicit OptionList(std::string name = "OptionList", Mode mode = Mode::CYCLING);
    ~OptionList() override;

    void add_item(std::string text);
    void clear_items();
    size_t item_count() const { return items_.size(); }
    const std::string& item_text(size_t i) const { return items_.at(i); }
    // -1 for none; out-of-range values are refused.
    void set_selected(int index);
    int selected() const { return selected_; }
    void set_mode(Mode m) { mode_ = m; }
    Mode mode() const { return mode_; }
    bool is_popup_open() const;
    void close_popup();

    Signal<int> item_selected;

    std::string_view theme_type() const override { return "OptionList"; }

protected:
    void _gui_input(const InputEvent& e) override;
    void _exit_tree() override;

private:
    void pick(int index);
    void open_popup();

    std::vector<std::string> items_;
    int selected_ = -1;
    Mode mode_;
    CanvasLayer* popup_ = nullptr;
    std::weak_ptr<void> popup_token_;
};

} // namespace kv
