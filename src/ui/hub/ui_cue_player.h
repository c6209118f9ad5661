#pragma once
// UiCuePlayer: the hub's cue player, the interface cues of UiSound bound to the hub's
// notification centre and phone model: the centre's posted, answered and expired signals
// and the phone's state changes, refusals and back steps reach UiSound's handlers. Binding
// again drops the connections to the previous centre or phone.

#include "engine/core/lifetime.h"
#include "src/audio/ui_sound.h"
#include "src/ui/hub/ui_model_links.h"

namespace korvane {

class UiCuePlayer : public UiSound, public UiCueLink {
public:
    void bind_notifications(NotificationLink& centre) override;
    void bind_phone(PhoneLink& phone) override;

private:
    kv::Lifetime centre_binding_;
    kv::Lifetime phone_binding_;
};

} // namespace korvane
