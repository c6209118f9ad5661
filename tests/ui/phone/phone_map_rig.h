#pragma once
// The map views' rig (the small test district, the hub's map state and layers, a car node)
// with the game's phone and its screen, the map app made by its maker, and the full-screen
// city map in the scene holding the car. The test's clock times the pinches.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/ui/gui.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/phone/apps/map_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "src/vehicle/human_input.h"
#include "tests/ui/map/map_rig.h"

namespace korvane::test {

class PhoneMapRig : public MapRig {
public:
    explicit PhoneMapRig(Mode mode = Mode::FREE, bool district = true, const char* profile = "--profile=pc")
        : MapRig(mode, district, {profile}, [](UiParts& parts) {
              parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
              PhoneModel::set_app_maker(MapApp::APP_ID, [] { return std::make_shared<MapApp>(); });
              PhoneModel::provide(parts);
          }) {
        MapApp::now_msec_source() = [this] { return now_msec; };
        PhoneScreen::register_scene(session.tree().registry());
        screen = dynamic_cast<PhoneScreen*>(ui->phone_screen());
        phone().register_defaults();
        if (district) city = add_city_map();
    }
    ~PhoneMapRig() {
        MapApp::now_msec_source() = [] { return int64_t(kv::ticks_msec()); };
        PhoneModel::set_app_maker(MapApp::APP_ID, nullptr);
        HumanInput::set_keyboard_focus_check(nullptr);
        PhoneChip::set_unread_source(nullptr);
    }

    PhoneModel& phone() { return *static_cast<PhoneModel*>(ui->phone.get()); }
    MapApp& app() { return *std::dynamic_pointer_cast<MapApp>(phone().app(MapApp::APP_ID)); }

    // The phone open on the map app, a few frames on (the view begins at the end of a frame).
    bool open_app() {
        phone().open();
        if (!phone().open_app(MapApp::APP_ID)) return false;
        for (int i = 0; i < 3; ++i)
            frame();
        screen->view_gui()->layout();
        return true;
    }
    void press(kv::Button* b) {
        b->activate();
        frame();
    }

    int64_t now_msec = 100000;
    PhoneScreen* screen = nullptr;
    CityMap* city = nullptr;
};

} // namespace korvane::test
