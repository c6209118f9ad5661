// The phone shell: its chrome and sizes per profile, the home page's recents, tiles and
// badges, the history page and the banner.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "src/audio/ui_sound.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/ui/phone/phone_rig.h"
#include "tests/ui/phone/scripted_app.h"

namespace korvane::test {
namespace {

// Puts the phone screen and its shell on top of PhoneRig and adds shortcuts by node name. Tests
// add apps, open the phone, run frames and then read the shell. The apps made by add write their
// calls to the one shared log.
class ShellRig {
public:
    // The scene is registered before the Ui is asked for its phone screen, and the shell is then
    // read from that screen.
    explicit ShellRig(std::vector<std::string> args = {"--profile=pc", "--district=grid"}) : rig(std::move(args)) {
        PhoneScreen::register_scene(rig.session.tree().registry());
        screen = dynamic_cast<PhoneScreen*>(rig.ui->phone_screen());
        shell = screen->shell;
    }
    // Returns the app so that a test can still set its count, availability or hint after
    // registration. EXPECT_TRUE is used because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    std::shared_ptr<ScriptedApp> add(const std::string& id, int order) {
        auto app = scripted(id, &log);
        EXPECT_TRUE(rig.phone().register_app(app, order));
        return app;
    }
    // Searches at any depth below the shell and gives nullptr when the name is absent, which tests
    // use to prove that a badge or row was not built.
    kv::Control* find(const std::string& name) const { return kv::Control::find(shell, "**/" + name); }
    kv::Button* button(const std::string& name) const { return dynamic_cast<kv::Button*>(find(name)); }
    // An empty string stands for no focus, so a comparison fails with readable names instead of
    // following a null pointer.
    std::string focused() const {
        kv::Control* f = screen->view_gui()->focus_owner();
        return f ? f->name() : "";
    }
    // Lays the view out once more after the last frame, so that sizes and rectangles read next
    // reflect the latest changes.
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i)
            rig.frame();
        screen->view_gui()->layout();
    }
    NotificationRef post(const std::string& title, std::optional<PhoneNotification::Link> link = std::nullopt) {
        auto n =
            PhoneNotification::make("message", link ? link->app_id : "", PhoneNotification::Priority::NORMAL, title);
        // The link is moved only now because make above still reads its app_id; moving it earlier
        // would leave that id unspecified.
        n->link = std::move(link);
        rig.centre().post(n);
        return n;
    }

    PhoneRig rig;
    PhoneScreen* screen = nullptr;
    PhoneShell* shell = nullptr;
    std::vector<std::string> log;
};

TEST(PhoneShell, ProfilesLayTheHomePageOutAsAGridOrAList) {
    struct Case {
        const char* profile;
        int columns;
        bool square;
        float nav_height;
    };
    // The profile is a start argument, so each case needs a rig of its own. The bar heights are
    // shares of the 780 high view: 54.6 is 0.07 of it and 97.5 is 0.125.
    for (const Case& c : {Case{"--profile=pc", 3, true, 54.6f}, Case{"--profile=phone", 1, false, 97.5f}}) {
        ShellRig s({c.profile, "--district=grid"});
        for (int i = 0; i < 4; ++i)
            s.add("app" + std::to_string(i), 10 * i);
        s.rig.phone().open();
        s.frames();
        EXPECT_NEAR(s.shell->nav_bar_height(), c.nav_height, 0.1f) << c.profile;
        // The status bar takes 0.05 of the height and the navigation bar its own share: 741 - 54.6
        // leaves 686.4 on PC, 741 - 97.5 leaves 643.5 on the phone.
        EXPECT_NEAR(s.shell->app_area_size().y, 780.f * 0.95f - c.nav_height, 0.1f) << c.profile;
        EXPECT_NEAR(s.find("NavBar")->size().y, c.nav_height, 0.6f) << c.profile;
        // 780 x 0.05 high, or its text's height when the profile's larger text needs more.
        kv::Control* status = s.find("StatusBar");
        EXPECT_NEAR(status->size().y, std::max(39.f, status->combined_minimum_size().y), 0.6f) << c.profile;
        if (c.square) {
            EXPECT_NEAR(status->size().y, 39.f, 0.6f);
        }
        auto* tiles = dynamic_cast<kv::GridContainer*>(s.find("Tiles"));
        ASSERT_NE(tiles, nullptr);
        EXPECT_EQ(tiles->columns(), c.columns) << c.profile;
        const glm::vec2 tile = s.find("Tile_app0")->size();
        const Tokens& t = s.shell->tokens();
        const float w = 360.f - 2.f * float(t.space("lg"));
        if (c.square) {
            EXPECT_EQ(tile.x, tile.y);
            // Three tiles share the width left by two rounded gaps, floored to whole pixels. If lg
            // were 16 and md 12, this would be floor((360 - 32 - 24) / 3) = 101.
            EXPECT_EQ(tile.x, std::floor((w - 2.f * std::round(float(t.space("md")))) / 3.f));
        } else {
            EXPECT_NEAR(tile.x, w, 1.f);
            EXPECT_NEAR(tile.y, float(t.target_min_px()), 1.f);
        }
        // The second tile sits beside the first on PC, under it on the phone.
        const kv::Rect2 a = s.find("Tile_app0")->global_rect(), b = s.find("Tile_app1")->global_rect();
        // Comparing two truths covers both layouts in one check: equal tops are required with
        // three columns and forbidden with one.
        EXPECT_EQ(a.position.y == b.position.y, c.columns == 3) << c.profile;
    }
}

TEST(PhoneShell, BadgesShowUpToNineThenNinePlusAndLockedTilesShowNone) {
    const std::pair<int, const char*> texts[] = {{1, "1"}, {9, "9"}, {10, "9+"}, {12, "9+"}};
    for (const auto& [count, text] : texts)
        EXPECT_EQ(PhoneShell::badge_text(count), text);
    ShellRig s;
    s.add("busy", 10)->count = 12;
    s.add("calm", 20)->count = 0;
    auto locked = s.add("locked", 30);
    locked->shows = PhoneApp::Availability::LOCKED;
    // A count above zero proves that the lock hides the badge; with 0 there would be none anyway,
    // as on the calm tile.
    locked->count = 5;
    locked->hint = "phone.history";
    s.rig.phone().open();
    s.frames();
    auto* badge = dynamic_cast<kv::Label*>(kv::Control::find(s.find("Tile_busy"), "**/TileBadgeText"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "9+");
    EXPECT_EQ(kv::Control::find(s.find("Tile_calm"), "**/TileBadge"), nullptr);
    kv::Control* lock_tile = s.find("Tile_locked");
    EXPECT_EQ(kv::Control::find(lock_tile, "**/TileBadge"), nullptr);
    EXPECT_FLOAT_EQ(lock_tile->modulate().a, 0.6f);
    auto* hint = dynamic_cast<kv::Label*>(kv::Control::find(lock_tile, "**/TileHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(plain(hint->text()), "Se débloque : Historique");
    // Pressing it opens nothing and plays no select cue.
    s.rig.cues()->reset_counts();
    s.button("Tile_locked")->activate();
    s.frames();
    EXPECT_EQ(s.shell->page(), PhoneShell::PAGE_HOME);
    EXPECT_EQ(s.rig.cues()->play_count("select"), 0);
    EXPECT_EQ(s.rig.cues()->play_count("refuse"), 1);
    s.button("Tile_calm")->activate();
    // Exactly one, because the locked press above added no select cue. The page is read without
    // running a frame, so the app must open within the press itself.
    EXPECT_EQ(s.rig.cues()->play_count("select"), 1);
    EXPECT_EQ(s.shell->page(), PhoneShell::PAGE_APP);
}

TEST(PhoneShell, RecentsComeFirstAndTheFocusSurvivesABadgeChange) {
    ShellRig s;
    auto a = s.add("a", 10);
    s.add("b", 20);
    s.add("c", 30);
    // The true argument asks for a focus from the start, which the expectations on the first tile
    // and the recent one rely on.
    s.rig.phone().open(true);
    s.frames();
    // No recents: the muted line and no row; the first tile takes the focus.
    EXPECT_EQ(s.find("RecentsRow"), nullptr);
    EXPECT_EQ(s.focused(), "Tile_a");
    // Opening an app and going home is what makes it a recent, so the rebuilt page has a row to
    // focus first.
    ASSERT_TRUE(s.rig.phone().open_app("b"));
    s.rig.phone().go_home();
    s.frames();
    ASSERT_NE(s.find("RecentsRow"), nullptr);
    EXPECT_EQ(s.focused(), "Recent_b");
    s.rig.phone().send(PhoneInput::dir(PhoneInput::Kind::DOWN));
    s.frames();
    const std::string before = s.focused();
    // Only the prefix is checked, since which tile lies below the recent one is a matter of
    // layout. The name is kept rather than a pointer, so the check holds even if the tile is
    // rebuilt.
    ASSERT_EQ(before.rfind("Tile_", 0), 0u) << before;
    // Changing the count alone tells the phone nothing; refresh_badges makes it ask the apps
    // again. The badge check at the end proves that the page did change while the focus stayed.
    a->count = 3;
    s.rig.phone().refresh_badges();
    s.frames();
    EXPECT_EQ(s.focused(), before);
    EXPECT_NE(kv::Control::find(s.find("Tile_a"), "**/TileBadge"), nullptr);
}

TEST(PhoneShell, TheHistoryPageListsTheNewestThirtyAndNavigatesBack) {
    ShellRig s;
    s.add("courses", 10);
    s.rig.phone().open();
    s.frames();
    s.button("HistoryButton")->activate();
    s.frames();
    EXPECT_EQ(s.shell->page(), PhoneShell::PAGE_HISTORY);
    EXPECT_NE(s.find("HistoryColumn"), nullptr);
    // NavHome leaves the page without a model step; NavBack does too, announced as backed.
    s.log.clear();
    int backed = 0;
    // Counts model back signals: NavHome must leave it at 0, NavBack must raise it to 1 while the
    // phone stays open.
    s.rig.phone().backed().connect([&] { ++backed; });
    s.button("NavHome")->activate();
    s.frames();
    EXPECT_EQ(s.shell->page(), PhoneShell::PAGE_HOME);
    EXPECT_EQ(backed, 0);
    s.button("HistoryButton")->activate();
    s.button("NavBack")->activate();
    s.frames();
    EXPECT_EQ(s.shell->page(), PhoneShell::PAGE_HOME);
    EXPECT_EQ(backed, 1);
    EXPECT_EQ(s.rig.phone().state(), PhoneState::OPEN);

    // 39 plain notes and one linked make 40, over the limit of 30. The page should keep Course and
    // Note 38 down to Note 10.
    for (int i = 0; i < 39; ++i)
        s.post("Note " + std::to_string(i));
    s.post("Course", PhoneNotification::Link{"courses", {{"screen", "offer"}}});
    s.button("HistoryButton")->activate();
    s.frames();
    int entries = 0;
    std::vector<kv::Button*> titles;
    for (const auto& child : s.find("HistoryColumn")->children())
        if (child->name().rfind("HistoryEntry", 0) == 0) {
            ++entries;
            titles.push_back(dynamic_cast<kv::Button*>(kv::Control::find(child.get(), "**/HistoryTitle")));
        }
    EXPECT_EQ(entries, 30);
    ASSERT_FALSE(titles.empty());
    // Newest first: the linked one leads and can take the focus, the others cannot.
    EXPECT_EQ(titles.front()->text(), "Course");
    EXPECT_TRUE(titles.front()->can_take_focus(false));
    EXPECT_FALSE(titles.back()->can_take_focus(false));
    titles.front()->activate();
    s.frames();
    EXPECT_EQ(s.rig.phone().current_app(), "courses");
    // The link is the last call logged, so the app receives its target after anything that opening
    // it logs.
    EXPECT_EQ(s.log.back(), "courses.link(offer)");
}

TEST(PhoneShell, ABannerWithACountdownRendersEveryFrame) {
    ShellRig s;
    s.rig.phone().open();
    // Lets the renders caused by opening run out, so that they do not mix with those of the
    // banner.
    s.frames(4);
    EXPECT_FALSE(s.shell->banner->visible());
    auto timed = PhoneNotification::make("offer", "courses", PhoneNotification::Priority::URGENT, "Offre");
    timed->countdown = PhoneNotification::Countdown{15.0, 15.0};
    s.rig.centre().post(timed);
    s.frames(2);
    EXPECT_TRUE(s.shell->banner->visible());
    EXPECT_NE(kv::Control::find(s.shell->banner, "**/NotificationCard"), nullptr);
    int64_t before = s.screen->render_requests;
    s.frames(10);
    EXPECT_EQ(s.screen->render_requests - before, 10);
    s.rig.centre().dismiss(timed->id);
    s.post("Salut");
    s.frames(4);
    before = s.screen->render_requests;
    s.frames(10);
    // The plain message's banner is still visible, as checked next, so the renders above came from
    // the countdown and not from showing a banner.
    EXPECT_EQ(s.screen->render_requests - before, 0);
    EXPECT_TRUE(s.shell->banner->visible());
}

TEST(PhoneShell, TheStatusBarShowsClockBatteryAndNetwork) {
    ShellRig s;
    double t = 3420.0;
    s.rig.clock().session_seconds_source = [&t] { return t; };
    s.rig.phone().open();
    s.frames();
    // 3420 s is 57 minutes. The session clock starts at 17:50, so it reads 18:47.
    EXPECT_EQ(static_cast<kv::Label*>(s.find("Clock"))->text(), "18:47");
    EXPECT_EQ(plain(static_cast<kv::Label*>(s.find("BatteryText"))->text()), "25 %");
    const float alpha = s.find("SignalIcon")->modulate().a;
    // The expected opacity comes from the same network function at the same fixed time: full with
    // four bars, 0.8 with fewer.
    EXPECT_FLOAT_EQ(alpha, UiClock::network_bars(t) == 4 ? 1.f : 0.8f);
}

} // namespace
} // namespace korvane::test
