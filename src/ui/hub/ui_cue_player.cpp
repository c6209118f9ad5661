/*
 * Routes notification and phone signals into the inherited cue handlers, with one lifetime per
 * source so that either can be rebound alone.
 */
#include "src/ui/hub/ui_cue_player.h"

#include "src/ui/cards/phone_notification.h"

namespace korvane {

void UiCuePlayer::bind_notifications(NotificationLink& centre) {
    centre_binding_.end();
    // Without ending the old binding first, binding the same centre twice would run each handler
    // twice per signal.
    centre.posted().connect(centre_binding_, [this](NotificationRef n) {
        if (n) on_notification_posted(n->kind, n->urgent());
    });
    centre.answered().connect(centre_binding_, [this](NotificationRef n, std::string action_id) {
        // A missing record or unknown action id still reports the answer, with an empty input
        // action.
        const PhoneNotification::Action* action = n ? n->find_action(action_id) : nullptr;
        on_notification_answered(action_id, action ? action->input_action : std::string());
    });
    centre.expired().connect(centre_binding_, [this](NotificationRef) { on_notification_expired(); });
}

void UiCuePlayer::bind_phone(PhoneLink& phone) {
    phone_binding_.end();
    // Seeds the open flag, since state_changed reports only later changes.
    set_phone_open(phone.state() != PhoneState::CLOSED);
    phone.state_changed().connect(phone_binding_, [this](PhoneState s) { on_phone_state(s != PhoneState::CLOSED); });
    phone.refused().connect(phone_binding_, [this](const std::string&) { on_phone_refused(); });
    phone.backed().connect(phone_binding_, [this] { on_phone_backed(); });
}

} // namespace korvane
