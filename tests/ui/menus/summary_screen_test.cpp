// The summary screen: its French texts, what the headline holds for each kind of session,
// the ride list, the focus map with the list's key scrolling, and its two buttons.

#include "src/ui/menus/summary_screen.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "src/core/strings.h"
#include "tests/ui/menus/screen_fixture.h"

namespace korvane::test {
namespace {

// Feeds hand-made results to a real summary screen through show_summary, then reads what it built
// by node name, label text and focus; the static text helpers are tested without a screen. Nodes
// are there as soon as show_summary returns, while focus is read after a frame. Label texts pass
// through plain(), so the expected strings hold ordinary spaces, and this constant serves the one
// check that the separator really is a no-break space.
const std::string NBSP = "\u00a0";

struct SummaryRig : ScreenRig {
    explicit SummaryRig(std::vector<std::string> args = {"--profile=pc", "--district=grid"})
        : ScreenRig(std::move(args)) {
        screen = add_screen<SummaryScreen>(SummaryScreen::SCENE_PATH);
        frame();
    }
    kv::Control* node(const std::string& path) { return kv::Control::find(screen, "**/" + path); }
    // Gives "" both for a missing node and for one that is not itself a label, so a row that
    // merely contains labels has to be read with holds_text.
    std::string text(const std::string& path) {
        auto* l = dynamic_cast<kv::Label*>(node(path));
        return l ? plain(l->text()) : "";
    }
    SummaryScreen* screen = nullptr;
};

// Whether a label under `node` shows exactly `text`.
bool holds_text(const kv::Node* node, const std::string& text) {
    // Null is allowed so that a row that was not built fails its expectation instead of crashing
    // the test.
    if (node == nullptr) return false;
    if (auto* l = dynamic_cast<const kv::Label*>(node); l && plain(l->text()) == text) return true;
    for (const auto& child : node->children())
        if (holds_text(child.get(), text)) return true;
    return false;
}

std::shared_ptr<RideResult> ride(const std::string& name, int64_t total, int64_t stars) {
    auto r = std::make_shared<RideResult>();
    r->passenger_name = name;
    r->total = total;
    r->stars = stars;
    r->route_len_m = 1800.0;
    return r;
}

TEST(SummaryScreen, TextsOfFeesDistancesAndDistricts) {
    EXPECT_EQ(plain(SummaryScreen::cancel_fees_line(1500)), "Dont indemnités d'annulation : 1 500 FCFA");
    // Searches the raw text, since plain() would turn the no-break space into an ordinary one and
    // hide the difference.
    EXPECT_NE(SummaryScreen::cancel_fees_line(1500).find("1" + NBSP + "500"), std::string::npos)
        << "thousands are kept together";
    EXPECT_EQ(plain(SummaryScreen::cancel_fees_line(300)), "Dont indemnités d'annulation : 300 FCFA");
    struct Case {
        double meters;
        const char* text;
    };
    // Tenths of a kilometre, halves rounded up: 50 m is 0.05 km and gives 0,1, while 49 m gives
    // 0,0. 150 m is the delicate one: the double nearest 0.15 lies just below it, so printing it
    // directly with one decimal would give 0,1. Negative metres count as zero, without a minus
    // sign.
    for (Case c : {Case{50.0, "0,1 km"}, Case{49.0, "0,0 km"}, Case{12345.0, "12,3 km"}, Case{-20.0, "0,0 km"},
                   Case{0.0, "0,0 km"}, Case{150.0, "0,2 km"}})
        EXPECT_EQ(plain(SummaryScreen::distance_text(c.meters)), c.text) << c.meters;
    // "nowhere" has no entry, so its id is shown as it stands. The table outlives the test, and
    // the service test below expects the bare id "akwa", hence the unregistering at the end.
    Strings::register_table("district.label.", {{"akwa", "Akwa"}});
    EXPECT_EQ(SummaryScreen::districts_line({"akwa", "nowhere"}), "Akwa, nowhere");
    Strings::unregister_keys({"district.label.akwa"});
}

TEST(SummaryScreen, ATimedShiftWithoutRidesSaysSoAndFocusesReplay) {
    SummaryRig rig;
    rig.game().start_shift();
    auto summary = std::make_shared<ShiftSummary>();
    rig.screen->show_summary(summary);
    rig.frame();
    EXPECT_EQ(rig.text("Earnings"), "0 FCFA");
    EXPECT_NE(rig.node("NoRides"), nullptr);
    EXPECT_NE(rig.node("RidesEmpty"), nullptr);
    // Rows without data are not built at all, rather than hidden or filled with zeros.
    for (const char* absent : {"RatingRow", "DurationRow", "DistanceRow", "BestRide", "CancelFees", "DistrictsLine"})
        EXPECT_EQ(rig.node(absent), nullptr) << absent;
    EXPECT_EQ(rig.screen->credits_label(), nullptr) << "the grid world has no map credit";
    EXPECT_EQ(rig.focused(), "ReplayButton");
}

TEST(SummaryScreen, AServiceWithRidesShowsItsRowsListAndBestRide) {
    SummaryRig rig({"--profile=pc", "--district=douala_b"});
    rig.use_district();
    rig.game().start_service();
    auto summary = std::make_shared<ShiftSummary>();
    summary->rides = 2;
    summary->total_earnings = 4300;
    summary->cancel_fees = 300;
    summary->avg_rating = 4.26;
    // 12 * 60 + 34 seconds, shown as 12:34.
    summary->duration_s = 754;
    summary->distance_m = 12345;
    summary->districts = {"akwa", "bonanjo"};
    summary->best_ride = ride("Brice", 2500, 0);
    rig.screen->show_summary(summary, {ride("Aïcha", 1500, 0), ride("Brice", 2500, 7)});
    rig.frame();
    EXPECT_EQ(rig.text("Earnings"), "4 300 FCFA");
    EXPECT_EQ(rig.text("CancelFees"), "Dont indemnités d'annulation : 300 FCFA");
    EXPECT_NE(rig.node("RatingRow"), nullptr);
    EXPECT_TRUE(holds_text(rig.node("RatingRow"), "4,3"));
    EXPECT_TRUE(holds_text(rig.node("DurationRow"), "12:34"));
    EXPECT_TRUE(holds_text(rig.node("DistanceRow"), "12,3 km"));
    EXPECT_TRUE(holds_text(rig.node("BestRide"), "Brice"));
    EXPECT_NE(rig.node("DurationRow"), nullptr);
    EXPECT_NE(rig.node("DistanceRow"), nullptr);
    EXPECT_EQ(rig.text("DistrictsValue"), "akwa, bonanjo");
    EXPECT_NE(rig.node("BestRide"), nullptr);
    EXPECT_EQ(rig.node("NoRides"), nullptr);
    EXPECT_NE(rig.node("RideRow_0"), nullptr);
    EXPECT_NE(rig.node("RideRow_1"), nullptr);
    EXPECT_EQ(rig.node("RidesEmpty"), nullptr);
    EXPECT_NE(rig.screen->credits_label(), nullptr);

    // A section added after the summary survives a rebuild; a new summary drops it.
    rig.screen->add_section("summary.list", {{"Bonus", "200 FCFA"}});
    EXPECT_NE(rig.node("Section_0"), nullptr);
    // Moves the focus off the default ReplayButton; otherwise a rebuild that reset the focus would
    // look the same as one that kept it.
    rig.key(KEY_RIGHT);
    ASSERT_EQ(rig.focused(), "MenuButton");
    rig.ui->set_ui_scale(120);
    rig.frame();
    EXPECT_NE(rig.node("Section_0"), nullptr);
    EXPECT_EQ(rig.focused(), "MenuButton");
    // The same summary object again: it is the call that drops the section, not a change of
    // object.
    rig.screen->show_summary(summary);
    rig.frame();
    EXPECT_EQ(rig.node("Section_0"), nullptr);
}

TEST(SummaryScreen, TheRideListTakesTheSessionsResultsOnlyWhenTheCountsAgree) {
    SummaryRig rig;
    rig.game().start_shift();
    ASSERT_TRUE(rig.session.board_next_ride());
    ASSERT_TRUE(rig.session.deliver());
    ASSERT_EQ(rig.game().shift()->results.size(), 1u);
    auto summary = std::make_shared<ShiftSummary>();
    summary->rides = 1;
    rig.screen->show_summary(summary);
    EXPECT_NE(rig.node("RideRow_0"), nullptr);
    // The shift still holds one result, so a count of 3 disagrees and the list stays empty rather
    // than showing a part of the rides.
    summary->rides = 3;
    rig.screen->show_summary(summary);
    EXPECT_NE(rig.node("RidesEmpty"), nullptr);
}

TEST(SummaryScreen, KeysFollowTheFocusMapAndScrollTheListFirst) {
    SummaryRig rig;
    rig.game().start_shift();
    std::vector<std::shared_ptr<RideResult>> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(ride("Hervé", 1000 + i, 3));
    auto summary = std::make_shared<ShiftSummary>();
    summary->rides = 30;
    rig.screen->show_summary(summary, many);
    rig.frame();
    struct Step {
        int key;
        const char* focus;
    };
    const std::vector<Step> steps = {
        {KEY_LEFT, "ReplayButton"}, {KEY_DOWN, "ReplayButton"}, {KEY_RIGHT, "MenuButton"}, {KEY_RIGHT, "MenuButton"},
        {KEY_DOWN, "MenuButton"},   {KEY_LEFT, "ReplayButton"}, {KEY_UP, "RideScroll"},    {KEY_UP, "RideScroll"},
        {KEY_LEFT, "RideScroll"},   {KEY_RIGHT, "RideScroll"},
    };
    // The steps form one walk, each starting where the last one ended, so their order matters.
    for (const Step& s : steps) {
        rig.key(s.key);
        EXPECT_EQ(rig.focused(), s.focus) << s.key;
    }
    // Down scrolls the long list to its end before it moves the focus back to "Rejouer".
    kv::ScrollContainer* list = rig.screen->ride_scroll();
    // Without overflow the first Down would leave the list and the loop would show nothing about
    // scrolling.
    ASSERT_GT(list->max_scroll(), 0.f);
    int downs = 0;
    // The limit ends the loop if the focus never leaves the list.
    while (rig.focused() == "RideScroll" && downs < 200) {
        rig.key(KEY_DOWN);
        ++downs;
    }
    EXPECT_EQ(rig.focused(), "ReplayButton");
    EXPECT_NEAR(list->scroll(), list->max_scroll(), 1.f);
    EXPECT_GT(downs, 2);
}

TEST(SummaryScreen, EachButtonOnlyAnnouncesItsChoiceOnce) {
    SummaryRig rig;
    int replays = 0, menus = 0, starts = 0;
    rig.screen->replay_requested().connect([&] { ++replays; });
    rig.screen->menu_requested().connect([&] { ++menus; });
    rig.game().shift_started.connect([&](int64_t) { ++starts; });
    rig.key(KEY_E); // "accept_ride" presses the focused button
    EXPECT_EQ(replays, 1);
    // The first choice locks both buttons, so neither a second replay nor a menu request gets
    // through.
    rig.screen->replay_button()->pressed.emit(); // a click in the same frame
    rig.screen->menu_button()->pressed.emit();
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(menus, 0);
    // Showing a summary unlocks the buttons for one new choice.
    rig.screen->show_summary(std::make_shared<ShiftSummary>());
    rig.screen->menu_button()->pressed.emit();
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(starts, 0) << "the entry script starts the next session, not the screen";
}

} // namespace
} // namespace korvane::test
