// The phone model: its states, navigation steps and their signals in order, recents, badges,
// registration and the built-in apps, with scripted apps and a real notification centre.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/phone/phone_model.h"
#include "tests/ui/phone/scripted_app.h"

namespace korvane::test {
namespace {

using State = PhoneModel::State;
using Availability = PhoneApp::Availability;

// Both names and brackets matter, because the results are compared as text inside log entries such
// as "state(OPEN)". A value other than CLOSED and OPEN reads as FOCUS.
const char* state_name(State s) { return s == State::CLOSED ? "CLOSED" : s == State::OPEN ? "OPEN" : "FOCUS"; }

// A model over its own centre, its signals written to the same log as its apps' calls.
struct PhoneRig {
    NotificationCenter centre;
    // The model gets the centre's address, so the centre is declared above it: members are built
    // in declaration order and destroyed in reverse, and the pointer stays good for the model's
    // whole life.
    PhoneModel phone{&centre};
    std::vector<std::string> log;

    // The handlers capture `this`, so a rig must stay where it was built and not be copied or
    // moved. They are connected before a test can add an app or a handler, so the rig's entry is
    // written before later handlers run. A return to the home page carries an empty id and is
    // logged as "nav()".
    PhoneRig() {
        phone.state_changed().connect([this](State s) { log.push_back(std::string("state(") + state_name(s) + ")"); });
        phone.apps_changed().connect([this] { log.push_back("apps"); });
        phone.badge_changed().connect([this](std::string id) { log.push_back("badge(" + id + ")"); });
        phone.navigated().connect([this](std::string id) { log.push_back("nav(" + id + ")"); });
        phone.refused().connect([this](std::string id) { log.push_back("refused(" + id + ")"); });
        phone.redraw_requested().connect([this](std::string id) { log.push_back("redraw(" + id + ")"); });
        phone.backed().connect([this] { log.push_back("backed"); });
    }
    // The app writes its own calls to the rig's log, which is what lets a test compare the order
    // of app calls and signals in one list. Each registration also leaves an "apps" entry, so
    // tests that compare the log call take() first. The returned pointer is the registered app
    // itself: a test may change `shows` or `count` later and the model sees it.
    std::shared_ptr<ScriptedApp> add(const std::string& id, int order = 100) {
        auto app = scripted(id, &log);
        EXPECT_TRUE(phone.register_app(app, order));
        return app;
    }
    // Hands over the entries and leaves the log empty, so each comparison covers just what
    // happened since the previous take().
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

using Strings = std::vector<std::string>;

TEST(PhoneModel, StateChainFollowsEachStep) {
    struct Case {
        const char* name;
        // The steps run on a fresh rig with the one app "a", so a row starts from a closed phone
        // and cannot depend on the row before it.
        std::function<void(PhoneModel&)> steps;
        State state;
        bool focus;
    };
    const Case cases[] = {
        {"toggle by key opens with focus", [](PhoneModel& p) { p.toggle(true); }, State::FOCUS, true},
        {"toggle by pointer opens", [](PhoneModel& p) { p.toggle(false); }, State::OPEN, false},
        {"focus on",
         [](PhoneModel& p) {
             p.open();
             p.set_keyboard_focus(true);
         },
         State::FOCUS, true},
        {"focus off",
         [](PhoneModel& p) {
             p.open(true);
             p.set_keyboard_focus(false);
         },
         State::OPEN, false},
        {"open by pointer drops focus",
         [](PhoneModel& p) {
             // The second open() is not ignored on an open phone: it carries the new way of input,
             // so FOCUS falls back to OPEN.
             p.open(true);
             p.open(false);
         },
         State::OPEN, false},
        {"toggle at home closes",
         [](PhoneModel& p) {
             // The phone is on its home page here, so toggle closes it. With an app in front the
             // same call only goes home, as the row further down shows.
             p.open(true);
             p.toggle();
         },
         State::CLOSED, false},
        {"back at home closes",
         [](PhoneModel& p) {
             p.open();
             p.back();
         },
         State::CLOSED, false},
        {"an app opens a closed phone", [](PhoneModel& p) { p.open_app("a"); }, State::OPEN, false},
        {"toggle in an app goes home",
         [](PhoneModel& p) {
             // open_app opens the closed phone by itself. The toggle then leaves the app but not
             // the phone, so closing from an app this way takes two toggles.
             p.open_app("a");
             p.toggle();
         },
         State::OPEN, false},
        {"focus on a closed phone", [](PhoneModel& p) { p.set_keyboard_focus(true); }, State::CLOSED, false},
    };
    for (const Case& c : cases) {
        PhoneRig rig;
        rig.add("a");
        c.steps(rig.phone);
        EXPECT_EQ(rig.phone.state(), c.state) << c.name;
        EXPECT_EQ(rig.phone.keyboard_focus(), c.focus) << c.name;
        // A closed phone has no current app, whichever steps led there.
        if (c.state == State::CLOSED) {
            EXPECT_EQ(rig.phone.current_app(), "") << c.name;
        }
    }
}

TEST(PhoneModel, SignalsComeInTheOrderOfTheSteps) {
    struct Case {
        const char* name;
        // Runs ahead of the measured step and its entries are thrown away. It may be left empty
        // for a row that starts from the closed phone.
        std::function<void(PhoneModel&)> before;
        std::function<void(PhoneModel&)> step;
        Strings expected;
    };
    const Case cases[] = {
        {"open_app on a closed phone",
         {},
         [](PhoneModel& p) { p.open_app("a"); },
         {"state(OPEN)", "a.opened", "nav(a)"}},
        {"switch to another app",
         [](PhoneModel& p) { p.open_app("a"); },
         [](PhoneModel& p) { p.open_app("b"); },
         {"a.closed", "b.opened", "nav(b)"}},
        {"the open app again with a route",
         [](PhoneModel& p) { p.open_app("a"); },
         [](PhoneModel& p) {
             // The app is already open, so it is neither closed nor opened again and no "nav(a)"
             // comes. It gets the route and then a redraw is asked for.
             p.open_app("a", {{"screen", "ride"}});
         },
         {"a.link(ride)", "redraw(a)"}},
        {"another app with a route",
         [](PhoneModel& p) { p.open(); },
         [](PhoneModel& p) {
             // The route is delivered last, after the app has been opened and navigated has been
             // sent, so an app can rely on being open when its link arrives.
             p.open_app("b", {{"screen", "offer"}});
         },
         {"b.opened", "nav(b)", "b.link(offer)"}},
        {"go home",
         [](PhoneModel& p) { p.open_app("a"); },
         [](PhoneModel& p) { p.go_home(); },
         {"a.closed", "nav()", "backed"}},
        {"open again returns home",
         [](PhoneModel& p) { p.open_app("a"); },
         [](PhoneModel& p) { p.open(true); },
         {"a.closed", "state(FOCUS)", "nav()"}},
        {"close from an app",
         [](PhoneModel& p) { p.open_app("a"); },
         [](PhoneModel& p) { p.close(); },
         {"a.closed", "state(CLOSED)"}},
        {"close a closed phone", {}, [](PhoneModel& p) { p.close(); }, {}},
        {"focus reaches the open app",
         [](PhoneModel& p) { p.open_app("a"); },
         [](PhoneModel& p) { p.set_keyboard_focus(true); },
         {"state(FOCUS)", "a.focus(on)"}},
        {"unregister the open app",
         [](PhoneModel& p) { p.open_app("a"); },
         [](PhoneModel& p) { p.unregister_app("a"); },
         {"a.closed", "nav()", "backed", "apps"}},
        {"a locked app is refused",
         [](PhoneModel& p) { p.open(); },
         [](PhoneModel& p) { p.open_app("locked"); },
         {"refused(locked)"}},
        {"an unknown app is refused", {}, [](PhoneModel& p) { p.open_app("nope"); }, {"refused(nope)"}},
        {"a link without an app",
         [](PhoneModel& p) { p.open(); },
         [](PhoneModel& p) {
             // An empty app id is a link that leads nowhere: it is ignored without a signal. An id
             // that is given but unknown is refused instead, as in the row for "nope".
             p.open_link(PhoneNotification::Link{"", {{"screen", "ride"}}});
         },
         {}},
        {"a link opens its app",
         {},
         [](PhoneModel& p) {
             // With an empty route the app is only opened, so no "b.link" entry follows.
             p.open_link(PhoneNotification::Link{"b", {}});
         },
         {"state(OPEN)", "b.opened", "nav(b)"}},
    };
    for (const Case& c : cases) {
        PhoneRig rig;
        rig.add("a");
        rig.add("b");
        // The lock is set after registration, which works because the model asks for the
        // availability when the app is to be opened.
        rig.add("locked")->shows = Availability::LOCKED;
        // Calling an empty std::function throws, so rows without a preparation are skipped here.
        if (c.before) c.before(rig.phone);
        // Drops the three "apps" entries from the registrations and all that the preparation
        // logged.
        rig.take();
        c.step(rig.phone);
        // The whole list is compared, so an extra signal fails a row just as a missing or
        // misplaced one does. Closing from an app, for example, must not add "nav()" or "backed".
        EXPECT_EQ(rig.take(), c.expected) << c.name;
    }
}

TEST(PhoneModel, BackTakesOneStepAndReportsIt) {
    struct Case {
        const char* name;
        std::function<void(PhoneRig&)> before;
        // What back() returns: false only for the phone that was closed already. Closing from the
        // home page counts as a step taken, though it sends no "backed".
        bool result;
        State state;
        std::string current;
        Strings expected;
    };
    const Case cases[] = {
        {"closed", {}, false, State::CLOSED, "", {}},
        {"home closes without backed", [](PhoneRig& r) { r.phone.open(); }, true, State::CLOSED, "", {"state(CLOSED)"}},
        {"an app without its own step goes home",
         [](PhoneRig& r) { r.phone.open_app("a"); },
         true,
         State::OPEN,
         "",
         {"a.back", "a.closed", "nav()", "backed"}},
        {"an app that takes the step stays",
         [](PhoneRig& r) {
             r.phone.open_app("a");
             // app() hands out the base type. The rig registered a ScriptedApp under this id, so
             // the static cast is valid. With the flag set the app handles the step itself: it
             // stays open, and "backed" is still sent.
             std::static_pointer_cast<ScriptedApp>(r.phone.app("a"))->takes_back = true;
         },
         true,
         State::OPEN,
         "a",
         {"a.back", "backed"}},
        {"a page step comes first",
         [](PhoneRig& r) {
             r.phone.open();
             // A page step that returns true uses up the call, so the home page stays and the
             // phone does not close.
             r.phone.page_back = [] { return true; };
         },
         true,
         State::OPEN,
         "",
         {"backed"}},
        {"a page step that declines",
         [](PhoneRig& r) {
             r.phone.open();
             // Returning false passes the step on, and the phone closes as it would with no page
             // step set.
             r.phone.page_back = [] { return false; };
         },
         true,
         State::CLOSED,
         "",
         {"state(CLOSED)"}},
    };
    for (const Case& c : cases) {
        PhoneRig rig;
        rig.add("a");
        if (c.before) c.before(rig);
        rig.take();
        EXPECT_EQ(rig.phone.back(), c.result) << c.name;
        EXPECT_EQ(rig.phone.state(), c.state) << c.name;
        EXPECT_EQ(rig.phone.current_app(), c.current) << c.name;
        EXPECT_EQ(rig.take(), c.expected) << c.name;
    }
}

TEST(PhoneModel, RecentsKeepTheLastFourNewestFirst) {
    PhoneRig rig;
    for (const char* id : {"a", "b", "c", "d", "e"})
        rig.add(id);
    // Asserted, because the lists below follow from all five openings in this order.
    for (const char* id : {"a", "b", "c", "d", "e"})
        ASSERT_TRUE(rig.phone.open_app(id));
    // Opening a to e puts each new app in front. The fifth pushes out "a", the oldest, which
    // leaves e, d, c, b.
    EXPECT_EQ(rig.phone.recents(), (Strings{"e", "d", "c", "b"}));
    ASSERT_TRUE(rig.phone.open_app("c"));
    // Reopening "c" moves its entry to the front and does not add a second one, so the list keeps
    // four ids and "b" is not pushed out.
    EXPECT_EQ(rig.phone.recents(), (Strings{"c", "e", "d", "b"}));
    EXPECT_EQ(rig.phone.last_app(), "c");
    // The home page lists them without the current app and without unregistered ones.
    EXPECT_EQ(rig.phone.recents_for_home(), (Strings{"e", "d", "b"}));
    rig.phone.unregister_app("d");
    // Unregistering takes "d" out of the stored list itself; the others keep their order.
    EXPECT_EQ(rig.phone.recents(), (Strings{"c", "e", "b"}));
}

TEST(PhoneModel, PreviousAppOpensTheMostRecentOtherApp) {
    PhoneRig rig;
    // Kept so that the app can be hidden later in the test. The wallet is registered but not
    // opened, so it is not in the recents and cannot be picked.
    auto messages = rig.add("messages");
    auto map = rig.add("map");
    rig.add("wallet");
    ASSERT_TRUE(rig.phone.open_app("map"));
    ASSERT_TRUE(rig.phone.open_app("messages"));
    // The recents survive closing: they are messages, map at this point, with no current app to
    // skip.
    rig.phone.close();
    // On a closed phone the most recent app opens straight away.
    EXPECT_TRUE(rig.phone.previous_app());
    EXPECT_EQ(rig.phone.current_app(), "messages");
    EXPECT_EQ(rig.phone.state(), State::OPEN);
    // Now messages is the current app and is skipped, so map opens and the recents become map,
    // messages. Calling this again and again would swap between the two.
    EXPECT_TRUE(rig.phone.previous_app());
    EXPECT_EQ(rig.phone.current_app(), "map");
    // The first other recent is hidden: refused, and the next one is not tried.
    messages->shows = Availability::HIDDEN;
    // Clears what the openings above logged, so the refusal can be compared alone.
    rig.take();
    EXPECT_FALSE(rig.phone.previous_app());
    EXPECT_EQ(rig.take(), (Strings{"refused(messages)"}));
    EXPECT_EQ(rig.phone.current_app(), "map");
    // Only the current app in the recents.
    PhoneRig alone;
    alone.add("a");
    ASSERT_TRUE(alone.phone.open_app("a"));
    EXPECT_FALSE(alone.phone.previous_app());
}

TEST(PhoneModel, RegistrationRefusesMissingAndRepeatedIds) {
    PhoneRig rig;
    // Must exist before the refused calls, since it has to catch their warnings.
    kv::LogCapture logs;
    auto first = rig.add("a");
    EXPECT_FALSE(rig.phone.register_app(scripted("a"), 5));
    EXPECT_TRUE(logs.contains(kv::LogLevel::WARNING, "PhoneModel.register_app: the app id 'a' is already registered"));
    EXPECT_FALSE(rig.phone.register_app(scripted(""), 5));
    EXPECT_FALSE(rig.phone.register_app(nullptr, 5));
    // One warning for the repeated id, one for the empty id and one for the null app. A null app
    // must be turned away before its id is read.
    EXPECT_EQ(logs.count(kv::LogLevel::WARNING), 3);
    EXPECT_TRUE(logs.contains(kv::LogLevel::WARNING, "PhoneModel.register_app: an app needs an id"));
    // Only the first registration announces a change of the apps; the three refused ones send no
    // signal.
    EXPECT_EQ(rig.take(), (Strings{"apps"}));
    EXPECT_EQ(rig.phone.app("a"), first);
    // The refused app with the same id asked for order 5. The first one keeps its place, so a
    // repeated id neither replaces nor moves it.
    EXPECT_EQ(first->order, 100);
    rig.phone.unregister_app("nope");
    EXPECT_EQ(rig.take(), Strings{});
}

TEST(PhoneModel, TilesSortByOrderThenIdAndLockedTilesShowNoBadge) {
    PhoneRig rig;
    rig.add("zeta", 200)->count = 3;
    // A negative count is shown as 0, so an app's wrong count cannot reach the tile.
    rig.add("beta", 200)->count = -3;
    auto locked = rig.add("alpha", 300);
    locked->shows = Availability::LOCKED;
    locked->hint = "app.alpha.hint";
    // Set so that the 0 expected on this tile can only come from the lock, not from a missing
    // count.
    locked->count = 7;
    // Order 50 would put this app second. It gets no tile at all, so four tiles remain out of five
    // apps.
    rig.add("hidden", 50)->shows = Availability::HIDDEN;
    rig.add("first", 10);
    const std::vector<PhoneModel::Tile> tiles = rig.phone.tiles();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].id, "first");
    // beta and zeta share order 200 and zeta was registered first, so only the id can put beta
    // ahead.
    EXPECT_EQ(tiles[1].id, "beta");
    EXPECT_EQ(tiles[1].badge, 0);
    EXPECT_EQ(tiles[2].id, "zeta");
    EXPECT_EQ(tiles[2].badge, 3);
    // Compares every value of the tile at once: id, title key, icon, badge, locked, hint and
    // order.
    EXPECT_EQ(tiles[3], (PhoneModel::Tile{"alpha", "app.alpha.title", "app_courses", 0, true, "app.alpha.hint", 300}));
}

TEST(PhoneModel, BadgesAreStoredOnlyWhenTheyChange) {
    PhoneRig rig;
    auto a = rig.add("a");
    auto locked = rig.add("locked");
    locked->shows = Availability::LOCKED;
    locked->count = 4;
    a->count = -3;
    rig.take();
    rig.phone.refresh_badges();
    // The -3 counts as 0 and so does the locked app's 4. Both equal the stored badges, so nothing
    // is signalled.
    EXPECT_EQ(rig.take(), Strings{});
    a->count = 2;
    rig.phone.refresh_badges();
    rig.phone.refresh_badges();
    // The count went from 0 to 2 once; the second refresh finds 2 already stored and stays silent.
    EXPECT_EQ(rig.take(), (Strings{"badge(a)"}));
    EXPECT_EQ(rig.phone.badge_of("a"), 2);
    EXPECT_EQ(rig.phone.badge_of("locked"), 0);
    EXPECT_TRUE(rig.phone.has_badge());
    a->shows = Availability::HIDDEN;
    rig.phone.refresh_badges();
    // Hiding the app lowers its effective badge from 2 to 0 although its count is still 2, and
    // that is one change.
    EXPECT_EQ(rig.take(), (Strings{"badge(a)"}));
    EXPECT_FALSE(rig.phone.has_badge());
}

TEST(PhoneModel, OpeningAnAppMarksItsNotificationsRead) {
    PhoneRig rig;
    rig.add("a");
    rig.centre.post(PhoneNotification::make("message", "a", PhoneNotification::Priority::NORMAL, "Salut"));
    ASSERT_EQ(rig.centre.unread("a"), 1);
    ASSERT_TRUE(rig.phone.open_app("a"));
    EXPECT_EQ(rig.centre.unread("a"), 0);
    // Once more for the app already open, with a route.
    rig.centre.post(PhoneNotification::make("message", "a", PhoneNotification::Priority::NORMAL, "Encore"));
    // This path does not open the app anew, so it has to mark the notifications read on its own.
    ASSERT_TRUE(rig.phone.open_app("a", {{"screen", "ride"}}));
    EXPECT_EQ(rig.centre.unread("a"), 0);
}

TEST(PhoneModel, AppsPostAndRedrawThroughTheModelOnlyWhileRegistered) {
    PhoneRig rig;
    auto a = rig.add("a");
    rig.take();
    // Made with an empty app id on purpose: notify() fills in the id of the posting app on this
    // same object.
    auto n = PhoneNotification::make("info", "", PhoneNotification::Priority::NORMAL, "Bonjour");
    const int64_t id = a->notify(n);
    EXPECT_GT(id, 0);
    EXPECT_EQ(n->app_id, "a");
    a->request_redraw();
    EXPECT_EQ(rig.take(), (Strings{"redraw(a)"}));
    rig.phone.unregister_app("a");
    rig.take();
    // Posted notifications get ids above 0, so 0 tells the app that nothing was posted. The app
    // object outlives its registration here because the test still holds a pointer to it.
    EXPECT_EQ(a->notify(PhoneNotification::make("info", "", PhoneNotification::Priority::NORMAL, "x")), 0);
    a->request_redraw();
    EXPECT_EQ(rig.take(), Strings{});
}

TEST(PhoneModel, HandlersMayCallBackAndDisconnectDuringDelivery) {
    PhoneRig rig;
    auto a = rig.add("a");
    // A handler of navigated that closes the phone from inside the open, one that drops
    // itself and the next one, and a third that must still run.
    kv::Connection second;
    kv::Connection self;
    int third_calls = 0;
    rig.phone.navigated().connect([&](std::string id) {
        // Closes the phone while open_app is still delivering navigated, so open_app must cope
        // with its app being gone when the delivery returns.
        if (id == "a") rig.phone.close();
    });
    self = rig.phone.navigated().connect([&](std::string) {
        // The handler removes itself while it runs, then the next one in line. The signal must
        // skip the removed handler and still reach the third.
        self.disconnect();
        second.disconnect();
    });
    second = rig.phone.navigated().connect([&](std::string) { ADD_FAILURE() << "dropped before it ran"; });
    rig.phone.navigated().connect([&](std::string) { ++third_calls; });
    rig.take();
    EXPECT_TRUE(rig.phone.open_app("a"));
    // Exactly one call: closing from inside the delivery does not send navigated a second time.
    EXPECT_EQ(third_calls, 1);
    EXPECT_EQ(rig.phone.state(), State::CLOSED);
    EXPECT_EQ(rig.phone.current_app(), "");
    // The rig's own handler was connected first, so "nav(a)" is logged before the close adds its
    // two entries.
    EXPECT_EQ(rig.take(), (Strings{"state(OPEN)", "a.opened", "nav(a)", "a.closed", "state(CLOSED)"}));
    // An app that unregisters itself while it is being opened.
    PhoneRig other;
    auto gone = other.add("g");
    other.phone.navigated().connect([&](std::string id) {
        if (id == "g") other.phone.unregister_app("g");
    });
    // Still true: the result says that the app was opened, not that it is still there afterwards.
    EXPECT_TRUE(other.phone.open_app("g"));
    EXPECT_EQ(other.phone.app("g"), nullptr);
    EXPECT_EQ(other.phone.current_app(), "");
}

TEST(PhoneModel, BuiltInAppsWithoutTheirOwnClassShowLockedTiles) {
    PhoneRig rig;
    PhoneModel::set_app_maker("messages", [] {
        auto app = scripted("messages");
        app->title_key = "app.messages.title";
        return app;
    });
    rig.phone.register_defaults();
    // The maker is set on the class and not on this model, so it would outlast the test. It is
    // taken back before the first check.
    PhoneModel::set_app_maker("messages", nullptr);
    // The maker is gone by now, so if this call replaced the existing apps, messages would turn
    // into a locked tile and the loop below would fail.
    rig.phone.register_defaults(); // registers nothing new
    EXPECT_EQ(rig.phone.registration_order(), (Strings{"courses", "messages", "map", "wallet", "settings"}));
    const std::vector<PhoneModel::Tile> tiles = rig.phone.tiles();
    ASSERT_EQ(tiles.size(), 5u);
    for (const PhoneModel::Tile& t : tiles)
        EXPECT_EQ(t.locked, t.id != "messages") << t.id;
    EXPECT_EQ(tiles[0].title_key, "app.courses.title");
    EXPECT_EQ(tiles[0].icon, "app_courses");
    EXPECT_EQ(tiles[4].order, 900);
    // The built-in app without a class of its own has a tile but cannot be opened.
    EXPECT_FALSE(rig.phone.open_app("courses"));
    EXPECT_TRUE(rig.phone.open_app("messages"));
}

TEST(PhoneModel, OpenCostCountsInputsFromTheTile) {
    PhoneRig rig;
    for (const char* id : {"a", "b", "c", "d", "e"})
        rig.add(id);
    EXPECT_EQ(rig.phone.open_cost("e", "mouse"), 2);
    EXPECT_EQ(rig.phone.open_cost("a", "keyboard"), 2);
    // All five apps share one order, so they sort by id and "e" is the fifth tile. Reaching it by
    // gamepad takes two inputs more than the 2 of the mouse.
    EXPECT_EQ(rig.phone.open_cost("e", "gamepad"), 2 + 1 + 1);
    // An unknown device gives -1, as does an unknown app, so callers must check for it before
    // comparing costs.
    EXPECT_EQ(rig.phone.open_cost("e", "wheel"), -1);
    EXPECT_EQ(rig.phone.open_cost("nope", "mouse"), -1);
}

} // namespace
} // namespace korvane::test
