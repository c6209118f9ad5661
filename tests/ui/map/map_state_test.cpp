// The shared map state (zoom and follow rules, layer switches, its exported record) and the
// layer registry (refusals, order, modes).

#include <limits>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "src/ui/map/map_layer_registry.h"
#include "src/ui/map/map_state.h"

namespace korvane {
namespace {

// Counts how often a MapState reports a change, so the tests can check both the resulting value
// and that one operation signals at most once. The state holds the zoom index, the follow flag,
// the view centre and the layer switches. A MapLayerRegistry supplies the layer ids and their
// defaults, which ensure_layers copies into the state. Export and import carry the zoom and the
// switches from one state to another.
struct Counted {
    MapState state;
    int changes = 0;
    Counted() {
        // The handler keeps a pointer to this object, so a Counted must stay where it was built
        // and not be copied or moved.
        state.changed.connect([this] { ++changes; });
    }
};

// Zoom is clamped to 0..4: -3 becomes 0 and 9 becomes 4. Arriving at 0 turns following back on,
// while other steps leave it alone. Zoom and follow changing together still give one signal, and a
// step that changes nothing gives none.
TEST(MapState, ZoomStepsClampAndFollowRules) {
    struct Case {
        const char* what;
        int start;
        bool start_follow;
        std::function<void(MapState&)> op;
        int zoom;
        bool follow;
        int changes;
    } cases[] = {
        {"zoom in at 4", 4, false, [](MapState& s) { s.zoom_in(); }, 4, false, 0},
        {"zoom out at 0", 0, true, [](MapState& s) { s.zoom_out(); }, 0, true, 0},
        {"set -3 from 2", 2, false, [](MapState& s) { s.set_zoom(-3); }, 0, true, 1},
        {"set 9 from 2", 2, false, [](MapState& s) { s.set_zoom(9); }, 4, false, 1},
        {"set 3 keeps follow off", 1, false, [](MapState& s) { s.set_zoom(3); }, 3, false, 1},
        {"set 3 keeps follow on", 1, true, [](MapState& s) { s.set_zoom(3); }, 3, true, 1},
        {"zero pan", 2, true,
         [](MapState& s) {
             // Even a pan of zero length ends following, and that counts as a change.
             s.pan_by_m({0, 0});
         },
         2, false, 1},
        {"recenter while following", 2, true, [](MapState& s) { s.recenter(); }, 2, true, 0},
        {"recenter after a pan", 2, false, [](MapState& s) { s.recenter(); }, 2, true, 1},
    };
    for (const Case& c : cases) {
        Counted t;
        t.state.set_zoom(c.start);
        // The pan has to come after set_zoom, since going to zoom 0 could switch following on
        // again.
        if (!c.start_follow) t.state.pan_by_m({1, 1});
        // Forgets the signals of the set-up, leaving those of the operation under test.
        t.changes = 0;
        c.op(t.state);
        EXPECT_EQ(t.state.zoom_index(), c.zoom) << c.what;
        EXPECT_EQ(t.state.follow(), c.follow) << c.what;
        EXPECT_EQ(t.changes, c.changes) << c.what;
    }
}

TEST(MapState, CentreAndLayersReportOnlyChanges) {
    Counted t;
    t.state.set_view_center({10, 20});
    t.state.set_view_center({10, 20});
    EXPECT_EQ(t.changes, 1);
    EXPECT_TRUE(t.state.follow()); // a centre written by a following view keeps following
    // The route layer is on by default, so this writes the same value and stays silent.
    t.state.set_layer("route", true);
    EXPECT_EQ(t.changes, 1);
    // An id the state has never seen reads as off; setting it on adds it.
    EXPECT_FALSE(t.state.is_layer_on("traffic_cams"));
    t.state.set_layer("traffic_cams", true);
    EXPECT_TRUE(t.state.is_layer_on("traffic_cams"));
    EXPECT_EQ(t.changes, 2);
}

TEST(MapState, EnsureLayersAddsOnlyUnknownIdsOnce) {
    MapLayerRegistry registry;
    registry.register_builtins();
    registry.register_layer("taxis", "k", false, 50, MapLayerRegistry::paint_nothing);
    Counted t;
    t.state.set_layer("route", false);
    t.changes = 0;
    t.state.ensure_layers(registry);
    EXPECT_EQ(t.changes, 1);
    EXPECT_FALSE(t.state.is_layer_on("route")); // known ids keep their value
    // Looks at the map itself, because is_layer_on returns false both for a layer that is off and
    // for one that is missing.
    EXPECT_TRUE(t.state.layers().count("taxis"));
    EXPECT_FALSE(t.state.is_layer_on("taxis"));
    t.state.ensure_layers(registry);
    EXPECT_EQ(t.changes, 1);
}

// A refused value leaves the state as it was, without a signal. Numbers out of range and flags of
// the wrong type log a warning, whereas a zoom given as text or a record that is no object is
// refused quietly. Values equal to the current ones are usable yet change nothing.
TEST(MapState, ImportTakesUsableValuesAndRefusesBadOnes) {
    // Converting infinity to an int is undefined in C++, so the import has to refuse it before any
    // cast.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        kv::Json record;
        bool usable;
        int zoom;
        int changes;
        const char* warning;
    } cases[] = {
        {"fraction cut toward zero", {{"zoom_index", 2.7}}, true, 2, 1, nullptr},
        {"current values", {{"zoom_index", 0}, {"layers", {{"route", true}}}}, true, 0, 0, nullptr},
        {"a number is no flag", {{"layers", {{"route", 1}}}}, false, 0, 0, "layer 'route'"},
        {"zoom above the range", {{"zoom_index", 7}}, false, 0, 0, "zoom_index"},
        {"negative zoom", {{"zoom_index", -2}}, false, 0, 0, "zoom_index"},
        {"infinite zoom", {{"zoom_index", inf}}, false, 0, 0, "zoom_index"},
        {"zoom as text", {{"zoom_index", "3"}}, false, 0, 0, nullptr},
        {"not a record", kv::Json::array({1, 2}), false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so the count of zero below covers this import alone.
        kv::LogCapture log;
        Counted t;
        EXPECT_EQ(t.state.import_record(c.record), c.usable) << c.what;
        EXPECT_EQ(t.state.zoom_index(), c.zoom) << c.what;
        EXPECT_EQ(t.changes, c.changes) << c.what;
        if (c.warning)
            EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, c.warning)) << c.what;
        else
            EXPECT_EQ(log.count(kv::LogLevel::WARNING), 0) << c.what;
    }
}

TEST(MapState, ExportRoundTripsZoomAndSwitchesOnly) {
    MapState a;
    a.set_zoom(3);
    a.set_layer("demand", false);
    a.set_layer("extra", true);
    // Turns following off in a; b still follows after the import, which shows that the flag does
    // not travel with the record.
    a.pan_by_m({50, 50});
    const kv::Json record = a.export_record();
    EXPECT_FALSE(record.contains("follow"));
    EXPECT_FALSE(record.contains("view_center"));
    MapState b;
    int changes = 0;
    b.changed.connect([&] { ++changes; });
    EXPECT_TRUE(b.import_record(record));
    // The zoom and two switches differ, yet the whole import gives a single signal.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.zoom_index(), 3);
    EXPECT_FALSE(b.is_layer_on("demand"));
    EXPECT_TRUE(b.is_layer_on("extra"));
    EXPECT_TRUE(b.follow());
}

TEST(MapLayerRegistry, RefusesEmptyAndRepeatedIds) {
    MapLayerRegistry r;
    int changes = 0;
    r.changed.connect([&] { ++changes; });
    EXPECT_FALSE(r.register_layer("", "k", true, 1, MapLayerRegistry::paint_nothing));
    EXPECT_TRUE(r.register_layer("a", "k", true, 1, MapLayerRegistry::paint_nothing));
    EXPECT_FALSE(r.register_layer("a", "k2", false, 2, MapLayerRegistry::paint_nothing));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(r.get_layer("a").label_key, "k");
    // An unknown id yields a layer with an empty id instead of an error, which works as a marker
    // because registration refuses empty ids.
    EXPECT_TRUE(r.get_layer("zzz").id.empty());
    EXPECT_FALSE(r.unregister("zzz"));
    EXPECT_TRUE(r.unregister("a"));
    EXPECT_FALSE(r.has_layer("a"));
    // One for the registration and one for the removal; the refused calls are silent.
    EXPECT_EQ(changes, 2);
}

TEST(MapLayerRegistry, OrdersByOrderThenIdAndFiltersByMode) {
    using Mode = GameState::Mode;
    MapLayerRegistry r;
    r.register_builtins();
    // Registered before alpha on purpose: with equal order the id decides, not the time of
    // registration.
    r.register_layer("zeta", "k", true, 30, MapLayerRegistry::paint_nothing, {Mode::FREE});
    r.register_layer("alpha", "k", true, 30, MapLayerRegistry::paint_nothing, {Mode::FREE});
    auto ids = [](const std::vector<MapLayerRegistry::Layer>& layers) {
        std::vector<std::string> out;
        for (const auto& l : layers)
            out.push_back(l.id);
        return out;
    };
    using V = std::vector<std::string>;
    // The built-in demand layer sorts between alpha and zeta, so it shares their order of 30 and
    // its id places it.
    EXPECT_EQ(ids(r.layers()), (V{"route", "target", "alpha", "demand", "zeta", "congestion"}));
    EXPECT_EQ(ids(r.layers_for_mode(Mode::SHIFT)), (V{"route", "target", "demand", "congestion"}));
    // The demand layer is left out in free driving, just as alpha and zeta, registered for FREE
    // alone, are left out of a shift.
    EXPECT_EQ(ids(r.layers_for_mode(Mode::FREE)), (V{"route", "target", "alpha", "zeta", "congestion"}));
    EXPECT_EQ(r.get_layer("demand").label_key, "app.map.layer.demand");
}

} // namespace
} // namespace korvane
