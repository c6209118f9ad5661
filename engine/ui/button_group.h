#pragma once
// ButtonGroup: toggle buttons of which one at most is pressed; pressing one releases the
// others. Without allow_unpress, pressing the pressed one again keeps it pressed.
// Shared by its buttons (Button::set_button_group).

#include <memory>
#include <vector>

#include "engine/core/signal.h"

namespace kv {

class Button;

class ButtonGroup : public std::enable_shared_from_this<ButtonGroup> {
public:
    bool allow_unpress = false;

    const std::vector<Button*>& buttons() const { return buttons_; }
    Button* pressed_button() const;
    // Emitted with the button that became pressed.
    Signal<Button*> pressed;

private:
    friend class Button;
    std::vector<Button*> buttons_;
};

} // namespace kv
