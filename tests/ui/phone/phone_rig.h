#pragma once
// The screens' rig with the game's own phone: a real notification centre, the phone model and
// clock made by PhoneModel::provide, the message threads, and the hooks it installs taken out again afterwards.

#include <memory>
#include <string>
#include <vector>

#include "src/ui/cards/notification_center.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/thread_store.h"
#include "src/ui/phone/ui_clock.h"
#include "src/vehicle/human_input.h"
#include "tests/ui/menus/screen_fixture.h"

namespace korvane::test {

class PhoneRig : public ScreenRig {
public:
    explicit PhoneRig(std::vector<std::string> args = {"--profile=pc", "--district=grid"})
        : ScreenRig(std::move(args), nullptr, [](UiParts& parts) {
              parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
              PhoneModel::provide(parts);
              ThreadStore::provide(parts);
          }) {}
    ~PhoneRig() {
        HumanInput::set_keyboard_focus_check(nullptr);
        PhoneChip::set_unread_source(nullptr);
    }

    PhoneModel& phone() { return *static_cast<PhoneModel*>(ui->phone.get()); }
    NotificationCenter& centre() { return *static_cast<NotificationCenter*>(ui->notifications.get()); }
    UiClock& clock() { return *static_cast<UiClock*>(ui->clock.get()); }
    ThreadStore& threads() { return *static_cast<ThreadStore*>(ui->threads.get()); }
};

} // namespace korvane::test
