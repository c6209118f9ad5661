#pragma once
// The map views' test rig: a session over the small test district (1200 m square, roads every
// 200 m, a river with an island), the interface hub with its map state and layers, and a
// 1280 x 720 Gui the views go into. The car is a plain 3D node the test moves. Landmarks:
// "lm_marche" (500, 500), whose place has another id; "lm_phare" (1000, 1000) and "lm_tour"
// (1040, 1000), each also a place of its own id, on nodes no road reaches (the lonely node
// and the first roundabout node), so a marker set on them tells the pick from a road snap.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/headless_platform.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/hub/ui.h"
#include "src/ui/map/city_map.h"
#include "src/ui/map/map_state.h"
#include "src/ui/map/map_view.h"
#include "tests/fixtures/session_harness.h"
#include "tests/fixtures/small_district.h"

namespace korvane::test {

class MapRig {
public:
    using Mode = GameState::Mode;

    // `args` are the switches the hub reads; `parts` may add to the hub's parts before it
    // enters the tree.
    explicit MapRig(Mode mode = Mode::FREE, bool district = true, std::vector<std::string> args = {"--profile=pc"},
                    const std::function<void(UiParts&)>& parts = {}) {
        CliFlags::set_test_args(std::move(args));
        auto hub = std::make_unique<Ui>();
        MapState::provide(hub->parts);
        if (parts) parts(hub->parts);
        ui = static_cast<Ui*>(session.tree().root()->add_child(std::move(hub)));
        gui = session.tree().root()->add_new_child<kv::Gui>();
        gui->set_size({1280.f, 720.f});
        gui->set_theme(ui->theme_for_root());
        car = session.tree().root()->add_new_child<kv::Node3D>("Car");
        car->set_position({300.f, 0.f, 300.f});
        if (district) {
            kv::Json& m = town.w.manifest;
            kv::Json tower = m["landmarks"][1];
            tower["id"] = "lm_tour";
            tower["name"] = "Tour";
            tower["x"] = 1040;
            m["landmarks"].push_back(tower);
            kv::Json place = m["places"][0];
            for (auto [id, node] : {std::pair<const char*, int>{"lm_phare", SmallDistrict::LONELY_NODE},
                                    {"lm_tour", SmallDistrict::ROUNDABOUT_FIRST}}) {
                place["id"] = id;
                place["landmark"] = id;
                place["access_node"] = node;
                m["places"].push_back(place);
            }
            town.w.write();
            data = DistrictData::load_from(town.dir());
            session.game().set_world(DistrictGraph::from_data(data));
        }
        game().async_offers = false;
        if (mode == Mode::FREE)
            game().start_free(1);
        else if (mode == Mode::SERVICE)
            game().start_service(1);
        else
            game().start_shift(1);
    }
    ~MapRig() { CliFlags::set_test_args({}); }
    MapRig(const MapRig&) = delete;
    MapRig& operator=(const MapRig&) = delete;

    GameState& game() { return session.game(); }
    std::shared_ptr<MapState> state() const { return std::dynamic_pointer_cast<MapState>(ui->map_state); }

    MapView* add_view(bool compact = false) {
        auto v = std::make_unique<MapView>();
        v->set_compact(compact);
        MapView* view = static_cast<MapView*>(gui->add_child(std::move(v)));
        view->set_rect(kv::Rect2(0.f, 0.f, 1280.f, 720.f));
        view->setup(car, nullptr);
        return view;
    }
    CityMap* add_city_map() {
        auto* map = static_cast<CityMap*>(gui->add_child(std::make_unique<CityMap>()));
        map->view()->set_rect(kv::Rect2(0.f, 0.f, 1280.f, 720.f));
        map->setup(car, nullptr);
        return map;
    }
    void frame(double dt = 1.0 / 60.0) { session.tree().process_frame(dt, dt); }
    void send(kv::InputEvent e) { session.tree().dispatch_input(e); }

    SmallDistrict town;
    SessionHarness session;
    Ui* ui = nullptr;
    kv::Gui* gui = nullptr;
    kv::Node3D* car = nullptr;
    std::shared_ptr<const DistrictData> data;
};

} // namespace korvane::test
