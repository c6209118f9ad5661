// The full-screen city map: opening and closing, what it pauses and hides and gives back,
// the keys that reach it, and the session events that close it.

#include <gtest/gtest.h>

#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_tree.h"
#include "src/core/shift_summary.h"
#include "tests/ui/map/map_rig.h"

namespace korvane {
namespace {

using kv::InputEvent;
using test::MapRig;

struct CityMapRig : MapRig {
    explicit CityMapRig(Mode mode = Mode::FREE, bool district = true) : MapRig(mode, district) {
        kv::Platform::install(&platform);
        map = add_city_map();
        map->opened.connect([this] { ++opened; });
        map->closed.connect([this] { ++closed; });
    }
    ~CityMapRig() { kv::Platform::install(nullptr); }
    bool paused() { return session.tree().paused(); }
    kv::MouseMode pointer() const { return platform.mouse_mode(); }
    // One press of an action through the tree's input; whether it was consumed.
    bool press(const char* action) {
        InputEvent e = InputEvent::action_event(action, true);
        session.tree().dispatch_input(e);
        return e.consumed;
    }

    kv::HeadlessPlatform platform;
    CityMap* map = nullptr;
    int opened = 0, closed = 0;
};

TEST(CityMap, InFreeDrivingItPausesTheTreeAndHidesThePointerUntilItCloses) {
    CityMapRig rig;
    EXPECT_TRUE(rig.map->is_in_group("city_map"));
    EXPECT_FALSE(rig.map->visible());
    EXPECT_TRUE(rig.press("open_map"));
    EXPECT_TRUE(rig.map->is_open());
    EXPECT_TRUE(rig.paused());
    EXPECT_EQ(rig.pointer(), kv::MouseMode::HIDDEN);
    EXPECT_FALSE(rig.game().paused());
    EXPECT_FALSE(rig.map->open()); // a second open changes nothing
    EXPECT_EQ(rig.opened, 1);
    rig.frame(); // the map and its view run while the tree is paused
    EXPECT_TRUE(rig.map->view()->is_active());
    EXPECT_TRUE(rig.press("open_map"));
    EXPECT_FALSE(rig.map->is_open());
    EXPECT_FALSE(rig.paused());
    EXPECT_EQ(rig.pointer(), kv::MouseMode::VISIBLE);
    EXPECT_FALSE(rig.game().paused());
    rig.map->close();
    EXPECT_EQ(rig.closed, 1);
}

TEST(CityMap, GivesBackOnlyWhatItChanged) {
    // The tree was paused by something else: it stays paused.
    {
        CityMapRig rig;
        rig.session.tree().set_paused(true);
        ASSERT_TRUE(rig.map->open());
        rig.map->close();
        EXPECT_TRUE(rig.paused());
    }
    // The pointer was shown by something else meanwhile: left as it is.
    {
        CityMapRig rig;
        rig.platform.set_mouse_mode(kv::MouseMode::HIDDEN);
        ASSERT_TRUE(rig.map->open());
        rig.map->close();
        EXPECT_EQ(rig.pointer(), kv::MouseMode::HIDDEN); // it was hidden before
        ASSERT_TRUE(rig.map->open());
        rig.platform.set_mouse_mode(kv::MouseMode::VISIBLE);
        rig.map->close();
        EXPECT_EQ(rig.pointer(), kv::MouseMode::VISIBLE);
    }
    // In a shift the world runs on behind the map and the pointer stays.
    {
        CityMapRig rig(MapRig::Mode::SHIFT);
        ASSERT_TRUE(rig.map->open());
        EXPECT_FALSE(rig.paused());
        EXPECT_EQ(rig.pointer(), kv::MouseMode::VISIBLE);
        EXPECT_FALSE(rig.press("accept_ride"));
    }
}

TEST(CityMap, EveryWayOutClosesAndRestores) {
    struct Case {
        const char* what;
        std::function<void(CityMapRig&)> leave;
        bool closed_signal;
    } cases[] = {
        {"pause by the game", [](CityMapRig& r) { r.game().set_paused(true); }, true},
        {"a new session", [](CityMapRig& r) { r.game().start_free(2); }, true},
        {"the end of the session", [](CityMapRig& r) { r.game().shift_ended.emit(std::make_shared<ShiftSummary>()); },
         true},
        {"the menu's showcase", [](CityMapRig& r) { r.map->set_input_enabled(false); }, true},
        {"leaving the tree", [](CityMapRig& r) { r.gui->remove_child(r.map); }, false},
    };
    for (const Case& c : cases) {
        CityMapRig rig;
        ASSERT_TRUE(rig.map->open()) << c.what;
        CityMap* map = rig.map;
        c.leave(rig);
        if (c.closed_signal) {
            EXPECT_FALSE(map->is_open()) << c.what;
            EXPECT_EQ(rig.closed, 1) << c.what;
        }
        EXPECT_EQ(rig.pointer(), kv::MouseMode::VISIBLE) << c.what;
        EXPECT_EQ(rig.paused(), rig.game().paused()) << c.what;
    }
}

TEST(CityMap, ThePauseKeyClosesTheMapAndStillPauses) {
    CityMapRig rig;
    ASSERT_TRUE(rig.map->open());
    EXPECT_FALSE(rig.press("pause")); // goes on to the pause overlay
    EXPECT_FALSE(rig.map->is_open());
    EXPECT_FALSE(rig.paused());
    // Opening while the game is paused does nothing and leaves the key to others.
    rig.game().set_paused(true);
    EXPECT_FALSE(rig.press("open_map"));
    EXPECT_FALSE(rig.map->is_open());
}

TEST(CityMap, NoDistrictNoMapAndTheShowcaseTurnsItsInputOff) {
    CityMapRig grid(MapRig::Mode::SHIFT, false);
    EXPECT_FALSE(grid.press("open_map"));
    EXPECT_FALSE(grid.map->is_open());
    CityMapRig rig;
    rig.map->set_input_enabled(false);
    EXPECT_FALSE(rig.press("open_map"));
    EXPECT_FALSE(rig.map->is_open());
    rig.map->set_input_enabled(true);
    EXPECT_TRUE(rig.press("open_map"));
}

} // namespace
} // namespace korvane
