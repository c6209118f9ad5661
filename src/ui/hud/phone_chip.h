#pragma once
// PhoneChip: the HUD's small button that opens the phone, with a dot in its top-right
// corner while something is unread. It shows while enabled and the phone is closed. The
// phone panel answers `open_requested` by opening without keyboard focus; what counts as
// unread (an app badge, unread notifications) comes from the unread source that the phone
// and notification parts install. The chip checks the phone's state and the source every
// frame, since neither has a change signal of its own yet.

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/signal.h"
#include "engine/ui/button.h"

namespace kv {
class Panel;
class Theme;
} // namespace kv

namespace korvane {

class PhoneChip : public kv::Button {
public:
    static constexpr const char* ICON = "touch_phone";

    PhoneChip();

    void set_enabled(bool enabled);
    void refresh();
    void restyle();
    // Something unread: the installed source says so (false without one).
    static bool has_unread();
    static void set_unread_source(std::function<bool()> source);
    bool has_unread_dot() const;
    kv::Panel* unread_dot() const { return dot_; }
    // The icon colour, the style's background and border, the dot's colour.
    std::vector<glm::vec4> ui_colors() const;

    // A press asks the phone to open by pointer.
    kv::Signal<> open_requested;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    static bool phone_closed_();

    kv::Panel* dot_ = nullptr;
    std::shared_ptr<kv::Theme> own_theme_;
    bool enabled_ = true;
    bool styled_once_ = false;
};

} // namespace korvane
