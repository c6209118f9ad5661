#pragma once
// The rides app on a real session: the hub with the game's notification centre, game
// notifier and phone, the phone screen built, and the app registered under "courses". The
// car reports through the session harness (each report is followed by a frame); a grid
// session by default, or the test district town with use_town. Controls of the app's page
// are found by name and tapped through the phone, as the phone panel does.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/cards/game_notifier.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/phone/apps/courses_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_screen.h"
#include "src/vehicle/human_input.h"
#include "tests/fixtures/district_town.h"
#include "tests/ui/menus/screen_fixture.h"

namespace korvane::test {

class CoursesRig : public ScreenRig {
public:
    explicit CoursesRig(std::vector<std::string> args = {"--profile=pc", "--district=grid"})
        : ScreenRig(std::move(args), nullptr, [](UiParts& parts) {
              GameNotifier::provide(parts);
              PhoneModel::provide(parts);
          }) {
        PhoneScreen::register_scene(session.tree().registry());
        screen = dynamic_cast<PhoneScreen*>(ui->phone_screen());
        app = std::make_shared<CoursesApp>();
        phone().register_app(app, 100);
    }
    ~CoursesRig() {
        HumanInput::set_keyboard_focus_check(nullptr);
        PhoneChip::set_unread_source(nullptr);
    }

    PhoneModel& phone() { return *static_cast<PhoneModel*>(ui->phone.get()); }
    NotificationCenter& centre() { return *static_cast<NotificationCenter*>(ui->notifications.get()); }
    GameNotifier& notifier() { return *static_cast<GameNotifier*>(ui->notifier.get()); }

    // The test district town as the world, the car at its spawn.
    void use_town(const std::vector<kv::Json>& demand_zones = {}) {
        DistrictTown town;
        town.demand_zones = demand_zones;
        town.write_into(bundle);
        const auto data = DistrictData::load_from(bundle.write());
        ASSERT_NE(data, nullptr);
        auto graph = DistrictGraph::from_data(data);
        ASSERT_NE(graph, nullptr);
        game().set_world(graph);
        session.place_car(graph->positions[size_t(data->spawn.node)]);
    }
    // A session of `seconds` (the hub closes the phone at every start).
    void start(int64_t seed = 0, double seconds = 600.0) {
        game().shift_duration_s = seconds;
        game().start_shift(seed);
    }
    // The phone open on the app.
    void open() {
        phone().open();
        phone().open_app(CoursesApp::APP_ID);
        frame();
    }

    kv::Control* find(const std::string& name) const {
        kv::Control* root = app->screen_root();
        return root ? kv::Control::find(root, "**/" + name) : nullptr;
    }
    bool shown(const std::string& name) const {
        kv::Control* c = find(name);
        return c && c->is_visible_in_tree();
    }
    // The text of the first label of that name.
    std::string text(const std::string& name) const;
    // A tap at the middle of the control of that name, through the phone, and the frame that
    // delivers it; false when no such control shows.
    bool tap(const std::string& name) {
        frame();
        kv::Control* c = find(name);
        if (!c || !c->is_visible_in_tree()) return false;
        const kv::Rect2 r = c->global_rect();
        phone().send(PhoneInput::tap(r.position + r.size * 0.5f));
        frame();
        return true;
    }

    BundleWriter bundle;
    PhoneScreen* screen = nullptr;
    std::shared_ptr<CoursesApp> app;
};

inline std::string CoursesRig::text(const std::string& name) const {
    auto* label = dynamic_cast<kv::Label*>(find(name));
    return label ? label->text() : "";
}

} // namespace korvane::test
