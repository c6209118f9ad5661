// The phone's state record: which versions are read, how unregistered apps and oversized
// lists are cut, how history records come back, and a round trip of the whole record.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "src/ui/map/map_state.h"
#include "src/ui/phone/thread_store.h"
#include "tests/ui/phone/phone_rig.h"
#include "tests/ui/phone/scripted_app.h"

namespace korvane::test {
namespace {

using kv::Json;

// The phone rig with the hub's map state, and the apps a to f registered.
struct RecordRig : ScreenRig {
    // Adds the map state to the usual phone parts, because the record also carries the map's zoom
    // and layers.
    RecordRig()
        : ScreenRig({"--profile=pc", "--district=grid"}, nullptr, [](UiParts& parts) {
              parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
              PhoneModel::provide(parts);
              MapState::provide(parts);
              ThreadStore::provide(parts);
          }) {
        // All six share the order 100, so the order a to f in an export does not come from
        // differing order values.
        for (const char* id : {"a", "b", "c", "d", "e", "f"})
            phone().register_app(scripted(id), 100);
    }
    // Both hooks are static and would outlive the rig, so they are cleared before the next test
    // builds its own.
    ~RecordRig() {
        HumanInput::set_keyboard_focus_check(nullptr);
        PhoneChip::set_unread_source(nullptr);
    }
    PhoneModel& phone() { return *static_cast<PhoneModel*>(ui->phone.get()); }
    NotificationCenter& centre() { return *static_cast<NotificationCenter*>(ui->notifications.get()); }
    MapState& map() { return *static_cast<MapState*>(ui->map_state.get()); }
    ThreadStore& threads() { return *static_cast<ThreadStore*>(ui->threads.get()); }
};

// A complete record of an ended notification. The time equals the id, so a higher id is also a
// later one, and an empty app means that it belongs to none.
Json history_record(int64_t id, const std::string& app = "") {
    return Json{{"id", id},
                {"app", app},
                {"kind", "info"},
                {"title", "n" + std::to_string(id)},
                {"lines", Json::array()},
                {"priority", "normal"},
                {"result", "faded"},
                {"time_s", double(id)}};
}

// Keeps the centre's own order, oldest first, so tests can check order and content together.
std::vector<int64_t> history_ids(NotificationCenter& centre) {
    std::vector<int64_t> ids;
    for (const NotificationRef& n : centre.history())
        ids.push_back(n->id);
    return ids;
}

TEST(PhoneStateRecord, OnlyTheNumberOneIsReadAsTheVersion) {
    struct Case {
        const char* label;
        // A null here means that the key is left out of the record altogether, not written as
        // null.
        Json version;
        bool read;
    };
    const Case cases[] = {
        {"integer 1", 1, true},  {"real 1.0", 1.0, true},  {"text \"1\"", "1", false}, {"flag true", true, false},
        {"integer 2", 2, false}, {"real 1.5", 1.5, false}, {"absent", nullptr, false},
    };
    for (const Case& c : cases) {
        RecordRig rig;
        // Gives the phone a state of its own first, so a refused record can be seen to leave both
        // the recents and the last app at a.
        rig.phone().open_app("a");
        Json record = {{"apps", {{"recents", {"b"}}, {"last_app", "b"}}}};
        if (!c.version.is_null()) record["version"] = c.version;
        EXPECT_EQ(rig.phone().import_state(record), c.read) << c.label;
        EXPECT_EQ(rig.phone().recents(), std::vector<std::string>{c.read ? "b" : "a"}) << c.label;
        EXPECT_EQ(rig.phone().last_app(), c.read ? "b" : "a") << c.label;
    }
}

TEST(PhoneStateRecord, UnregisteredAppsAreSkippedWithTheirWarnings) {
    RecordRig rig;
    kv::LogCapture log;
    // One counter serves four signals, connected before the import, so a single stray emission of
    // any of them fails the test.
    int signals = 0;
    rig.phone().apps_changed().connect([&] { ++signals; });
    rig.phone().badge_changed().connect([&](const std::string&) { ++signals; });
    rig.phone().state_changed().connect([&](PhoneState) { ++signals; });
    rig.phone().navigated().connect([&](const std::string&) { ++signals; });
    const Json record = {
        {"version", 1},
        {"apps", {{"recents", {"a", "ghost", "b", "a", "c", "d", "e", "f"}}, {"last_app", "ghost"}}},
        {"badges", {{"a", 2}, {"ghost", 1}, {"b", 0}, {"c", 4294967298}, {"d", 2.0}, {"e", "3"}}},
        {"history", {history_record(1, "a"), history_record(2, "ghost"), history_record(3)}},
    };
    ASSERT_TRUE(rig.phone().import_state(record));
    // Traced in order: a is taken, ghost skipped, b taken, the second a dropped, then c and d fill
    // the four places, so e and f are cut.
    EXPECT_EQ(rig.phone().recents(), (std::vector<std::string>{"a", "b", "c", "d"}))
        << "four distinct registered ids; the unregistered one does not count";
    EXPECT_EQ(rig.phone().last_app(), "");
    EXPECT_EQ(rig.phone().badge_of("a"), 2);
    // 4294967298 is 2^32 + 2, so a plain cast to 32 bits would show a believable badge of 2.
    EXPECT_EQ(rig.phone().badge_of("c"), 0) << "a count no badge holds is refused, not cast";
    // A real number is accepted when it is whole, just as the version accepts 1.0.
    EXPECT_EQ(rig.phone().badge_of("d"), 2);
    EXPECT_EQ(rig.phone().badge_of("e"), 0) << "a text is not a count";
    // Record 3 names no app and stays; only one that names an unregistered app is skipped.
    EXPECT_EQ(history_ids(rig.centre()), (std::vector<int64_t>{1, 3}));
    for (const char* warning : {"PhoneModel.import_state: recent app 'ghost' is not registered, skipped",
                                "PhoneModel.import_state: last app 'ghost' is not registered, dropped",
                                "PhoneModel.import_state: badge of 'ghost' is not registered, skipped",
                                "PhoneModel.import_state: history record of 'ghost' is not registered, skipped"})
        EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, warning)) << warning;
    // Exactly four, one for each ghost: the repeated id, the cut recents and the refused counts
    // are dropped without a warning.
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 4);
    EXPECT_EQ(signals, 0) << "an import fires none of the model's signals";
}

TEST(PhoneStateRecord, HistoryRecordsComeBackEndedAndBoundedBeforeTheLiveOnes) {
    {
        // The inner block destroys this rig before the next is built, because the hooks they
        // install are static and shared.
        RecordRig rig;
        Json history = Json::array();
        for (int64_t id = 101; id <= 135; ++id)
            history.push_back(history_record(id));
        // Replaces the last of the 35 records with one that lacks kind, result and time and has a
        // line too many, to show the defaults and the cut to two lines.
        history[34] = {{"id", 135}, {"title", "bare"}, {"lines", {"one", "two", "three"}}, {"priority", "urgent"}};
        history.push_back(Json{{"id", 7.5}, {"title", "half id"}});
        history.push_back("not a record");
        ASSERT_TRUE(rig.phone().import_state({{"version", 1}, {"history", history}}));
        const std::vector<NotificationRef> got = rig.centre().history();
        ASSERT_EQ(got.size(), 30u) << "the newest 30";
        // The text entry is skipped, which leaves 36 records. Keeping the newest 30 drops 101 to
        // 106, so 107 leads, the bare one is at index 28 and the half id at 29.
        EXPECT_EQ(got.front()->id, 107);
        const NotificationRef& bare = got[28];
        EXPECT_EQ(bare->title, "bare");
        EXPECT_EQ(bare->result, "dismissed");
        EXPECT_EQ(bare->kind, "info");
        EXPECT_EQ(bare->lines, (std::vector<std::string>{"one", "two"}));
        EXPECT_TRUE(bare->urgent());
        const NotificationRef& half = got[29];
        EXPECT_EQ(half->title, "half id");
        EXPECT_GT(half->id, 0) << "an id that is not a whole number gets a fresh one from the centre";
        // Rules out 7.5 being truncated to 7.
        EXPECT_NE(half->id, 7);
        for (const NotificationRef& n : got)
            EXPECT_FALSE(n->live()) << n->title;
    }
    RecordRig rig;
    const int64_t live =
        rig.centre().post(PhoneNotification::make("info", "a", PhoneNotification::Priority::NORMAL, "live"));
    ASSERT_TRUE(
        rig.phone().import_state({{"version", 1}, {"history", {history_record(101), history_record(102, "a")}}}));
    // The live notification was posted before the import yet comes last, since restored records
    // are placed ahead of it.
    std::vector<int64_t> want = {101, 102, live};
    EXPECT_EQ(history_ids(rig.centre()), want) << "the live notification stays, after the restored ones";
    EXPECT_TRUE(rig.centre().history().back()->live());
}

TEST(PhoneStateRecord, ExportWritesEndedRecordsRoundedAndRoundTrips) {
    RecordRig rig;
    rig.phone().open_app("c");
    rig.phone().open_app("b");
    // Going home leaves b as the last app, which the import has to bring back.
    rig.phone().go_home();
    auto scripted_b = std::static_pointer_cast<ScriptedApp>(rig.phone().app("b"));
    scripted_b->count = 3;
    rig.phone().refresh_badges();
    auto ended = PhoneNotification::make("ride", "b", PhoneNotification::Priority::URGENT, "fin", {"x"});
    rig.centre().post(ended);
    rig.centre().post(PhoneNotification::make("info", "", PhoneNotification::Priority::NORMAL, "still live"));
    rig.centre().dismiss(ended->id, NotificationCenter::ANSWERED);
    // Has more than three decimals on purpose: the record must hold 12.346.
    ended->created_s = 12.34567;
    rig.map().set_zoom(3);
    rig.map().set_layer("traffic", false);
    rig.threads().add_line("Aïcha", "J'arrive dans deux minutes.");
    rig.threads().add_line("Brice", "Merci !");

    const Json record = rig.phone().export_state();
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["apps"]["order"], Json({"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(record["clock"], Json({{"source", "session"}}));
    ASSERT_EQ(record["history"].size(), 1u) << "live notifications are not written";
    // Looks at the written text, since the rounding matters in the digits that are stored.
    EXPECT_NE(kv::json_dump(record["history"][0]).find("\"time_s\":12.346"), std::string::npos)
        << kv::json_dump(record["history"][0]);
    EXPECT_EQ(record["history"][0]["priority"], "urgent");
    EXPECT_EQ(record["history"][0]["result"], "answered");

    // What the record holds is changed (the badges follow the apps' own counts, which stay),
    // then read back from the record's text.
    const std::vector<std::string> recents = rig.phone().recents();
    // Copied before the changes below, as the store's own list is about to be emptied.
    const std::vector<ThreadStore::Thread> threads = rig.threads().threads();
    rig.phone().open_app("e");
    rig.map().set_zoom(0);
    rig.map().set_layer("traffic", true);
    rig.threads().import_threads(Json::array());
    // Goes through text rather than passing the object on, so anything lost in writing or parsing
    // would show up.
    ASSERT_TRUE(rig.phone().import_state(kv::json_parse(kv::json_dump(record)).value));
    EXPECT_EQ(rig.phone().recents(), recents);
    EXPECT_EQ(rig.phone().last_app(), "b");
    EXPECT_EQ(rig.phone().badge_of("b"), 3);
    EXPECT_EQ(rig.map().zoom_index(), 3);
    EXPECT_FALSE(rig.map().is_layer_on("traffic"));
    EXPECT_EQ(rig.threads().threads(), threads);
    const std::vector<NotificationRef> history = rig.centre().history();
    // The ended notification was still in the centre, so two entries mean that the import replaced
    // it instead of adding a second copy.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]->title, "fin");
    // The rounded time shows that this entry came from the record, as the one in memory had
    // 12.34567.
    EXPECT_DOUBLE_EQ(history[0]->created_s, 12.346);
    EXPECT_EQ(history[1]->title, "still live");
    EXPECT_EQ(rig.phone().export_state(), record) << "exporting again gives the same record";

    // A zoom out of range is refused, not cast; threads that are not a list leave the store alone.
    rig.phone().import_state({{"version", 1}, {"map", {{"zoom_index", 1e300}}}, {"threads", {{"id", "t_x"}}}});
    // 1e300 fits no integer type, and converting it would be undefined behaviour in C++; the zoom
    // of 3 has to stay.
    EXPECT_EQ(rig.map().zoom_index(), 3);
    // Brice leads because his line was added last. The ids are the names in lower case without
    // accents, after t_.
    EXPECT_EQ(rig.threads().thread_ids(), (std::vector<std::string>{"t_brice", "t_aicha"}));
}

} // namespace
} // namespace korvane::test
