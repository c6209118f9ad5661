// Hud: the phone panel in the safe frame, the chip's press, the phone's keys and the
// phone's keyboard focus.
#include "src/ui/hud/hud.h"

#include "engine/input/input_event.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"

namespace korvane {

void Hud::make_phone_overlay_() {
    if (!safe_frame_) return;
    phone_overlay = static_cast<PhoneOverlay*>(safe_frame_->add_child(std::make_unique<PhoneOverlay>()));
    if (phone_chip)
        phone_chip->open_requested.connect(lifetime(), [] {
            if (PhoneModel* phone = PhoneModel::of_hub()) phone->open(false);
        });
}

void Hud::drop_phone_focus_() {
    if (PhoneModel* phone = PhoneModel::of_hub()) phone->set_keyboard_focus(false);
}

void Hud::open_phone_link_(const std::shared_ptr<PhoneNotification>& n) {
    if (!n) return;
    if (PhoneModel* phone = PhoneModel::of_hub()) phone->open_link(n->link);
    if (NotificationCenter* centre = NotificationCenter::of_hub()) centre->mark_read(n->app_id);
}

// The router's phone targets: a direction, a confirm, opening or closing, the last app.
bool Hud::route_phone_(std::string_view target, std::string_view kind, const kv::InputEvent& event) {
    PhoneModel* phone = PhoneModel::of_hub();
    if (phone == nullptr) return false;
    if (target == "phone_nav") {
        using Kind = PhoneInput::Kind;
        const Kind d = kind == "nav_up"     ? Kind::UP
                       : kind == "nav_down" ? Kind::DOWN
                       : kind == "nav_left" ? Kind::LEFT
                                            : Kind::RIGHT;
        phone->send(PhoneInput::dir(d));
        return true;
    }
    if (target == "phone_confirm") {
        phone->send(PhoneInput::confirm());
        return true;
    }
    if (target == "phone_toggle") {
        const bool by_key = event.type == kv::InputEvent::Type::KEY;
        phone->toggle(by_key);
        // Opened by the pad on its home page: the first tile takes the focus.
        if (!by_key && event.type == kv::InputEvent::Type::PAD_BUTTON && phone->state() == PhoneState::OPEN &&
            phone->current_app().empty())
            if (Ui* hub = Ui::instance())
                if (auto* screen = dynamic_cast<PhoneScreen*>(hub->phone_screen()); screen && screen->shell)
                    screen->shell->focus_first();
        return true;
    }
    if (target == "phone_recents") {
        phone->previous_app();
        return true;
    }
    return false;
}

} // namespace korvane
