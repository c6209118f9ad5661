// The HUD root: its skeleton, slot layout, element visibility, session reactions, input
// routing and toast texts.

#include "src/ui/hud/hud.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/v_box.h"
#include "src/app/cli_flags.h"
#include "src/audio/ui_sound.h"
#include "src/core/ride_result.h"
#include "src/core/strings.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/notification_stack.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/speed_block.h"
#include "src/ui/hud/status_line.h"
#include "src/ui/hud/tag_stack.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/minimap/minimap_disc.h"
#include "tests/fixtures/bundle_writer.h"
#include "tests/fixtures/session_harness.h"
#include "tests/ui/hub/ui_fakes.h"

using namespace korvane;

namespace {

// One frame at 60 Hz. The frame counts in the tests build on it: 15 frames are 0.25 s and 30
// frames are 0.5 s, so changing this step moves every timing check that uses frames().
constexpr double DT = 1.0 / 60.0;

// The hub with the fake parts, a window Gui, a pause overlay scene and the HUD, in a session.
struct HudRig {
    // With `real_centre` the hub gets the game's notification centre instead of the fake.
    explicit HudRig(std::vector<std::string> args = {"--profile=pc"}, bool real_centre = false) {
        // The arguments are set before the hub and the HUD exist, so both are built under the
        // requested profile.
        CliFlags::set_test_args(std::move(args));
        kv::Platform::install(&platform);
        kv::Node* root = session.tree().root();
        auto hub = std::make_unique<Ui>();
        hub->parts = fakes.make();
        // Replaced before the hub joins the tree. Tests that ask for the real centre reach it
        // through NotificationCenter::of_hub(); setting fields on fakes.notifications would not
        // steer them.
        if (real_centre) hub->parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
        ui = static_cast<Ui*>(root->add_child(std::move(hub)));
        gui = root->add_new_child<kv::Gui>();
        gui->set_size({1280.f, 720.f});
        // The scene has to be registered before the HUD is added below, since the HUD gets its
        // pause overlay from it. The factory keeps a raw pointer to the fake it hands over, so
        // `pause` stays null until the factory has run.
        session.tree().registry().register_scene(Hud::PAUSE_SCENE, [this] {
            auto p = std::make_unique<test::FakePauseOverlay>();
            pause = p.get();
            return std::unique_ptr<kv::Node>(std::move(p));
        });
        hud = static_cast<Hud*>(root->add_child(std::make_unique<Hud>()));
        // One layout pass up front lets tests read global rectangles without running a frame. A
        // test that changes insets or shows elements lays out again before it measures.
        gui->layout();
    }
    ~HudRig() {
        // This body runs before any member is destroyed: the global arguments and platform are
        // reset while `platform` still exists, and the tree is torn down after that with no
        // platform installed.
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
    }
    // Advances the tree by whole frames of DT, for checks that depend on an exact frame;
    // session.idle() takes seconds instead.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            session.tree().process_frame(DT, DT);
    }
    // A key press through the tree's single input path; true when something consumed it.
    bool press(int scancode) {
        // The press is a named event because its consumed flag is read back after dispatch. The
        // release is a temporary, and whether something consumed it is not reported.
        kv::InputEvent e = kv::InputEvent::key(scancode, true);
        session.tree().dispatch_input(e);
        session.tree().dispatch_input(kv::InputEvent::key(scancode, false));
        return e.consumed;
    }
    int refuse_count() const {
        // Returns -1 when the hub's sound is not a UiSound, so a test expecting zero refusals
        // fails instead of passing with nothing counted.
        auto* cues = dynamic_cast<UiSound*>(ui->sound());
        return cues ? cues->play_count("refuse") : -1;
    }

    // Members are destroyed in reverse order: the session with its tree goes first, then the
    // fakes, then the platform. Moving a declaration changes that order.
    kv::HeadlessPlatform platform;
    test::FakeUiParts fakes; // outlives the tree: the hub flushes its settings when it leaves
    test::SessionHarness session;
    // The four raw pointers below own nothing; their nodes belong to the session's tree.
    Ui* ui = nullptr;
    kv::Gui* gui = nullptr;
    Hud* hud = nullptr;
    test::FakePauseOverlay* pause = nullptr;
};

// Compares each component within 0.01 px, as slot rectangles come out of float arithmetic. `what`
// names the slot in a failure.
void expect_rect_near(const kv::Rect2& got, const kv::Rect2& want, const std::string& what) {
    EXPECT_NEAR(got.position.x, want.position.x, 0.01f) << what;
    EXPECT_NEAR(got.position.y, want.position.y, 0.01f) << what;
    EXPECT_NEAR(got.size.x, want.size.x, 0.01f) << what;
    EXPECT_NEAR(got.size.y, want.size.y, 0.01f) << what;
}

// Keeps the order of element_ids(), so a caller that only cares which elements show has to sort.
std::vector<std::string> visible_ids(const Hud& hud) {
    std::vector<std::string> ids;
    for (const std::string& id : hud.element_ids())
        if (hud.is_element_visible(id)) ids.push_back(id);
    return ids;
}

} // namespace

TEST(Hud, BuildsItsNamedSkeletonOnLayerTen) {
    HudRig rig;
    Hud& h = *rig.hud;
    EXPECT_EQ(h.layer(), Hud::LAYER);
    EXPECT_TRUE(h.is_in_group("hud"));
    for (const char* path : {"Root", "Root/Backdrop/EdgeStripLeft", "Root/Backdrop/EdgeStripRight", "Root/SafeFrame"})
        EXPECT_NE(kv::Control::find(&h, path), nullptr) << path;
    // The slot containers in their order, each with its stack, then the phone panel; the pause
    // overlay after SafeFrame.
    std::vector<std::string> slots;
    for (const auto& child : h.safe_frame()->children())
        slots.push_back(child->name());
    // The expected order is taken from HudLayout::SLOTS, so a slot added there must also get its
    // container in the HUD, before the phone panel.
    std::vector<std::string> expected(HudLayout::SLOTS.begin(), HudLayout::SLOTS.end());
    expected.push_back("PhoneOverlay");
    EXPECT_EQ(slots, expected);
    for (const char* id : HudLayout::SLOTS)
        EXPECT_EQ(kv::Control::find(&h, std::string("Root/SafeFrame/") + id + "/Stack"), h.stack(id)) << id;
    EXPECT_EQ(h.stack("bottom_left")->separation(), 8);
    EXPECT_EQ(h.stack("top_left")->separation(), 10);
    ASSERT_NE(h.pause_overlay_node(), nullptr);
    EXPECT_EQ(h.root_control()->children().back().get(), h.pause_overlay_node());
    // Both sides point to the PauseOverlayLink base of one object, which shows that the HUD
    // exposes the very instance the registered factory made.
    EXPECT_EQ(h.pause_overlay(), static_cast<PauseOverlayLink*>(rig.pause));
    // The strips are transparent at rest and 6 px wide against both edges.
    EXPECT_FLOAT_EQ(h.edge_strip(true)->modulate().a, 0.f);
    EXPECT_EQ(h.edge_strip(true)->global_rect(), kv::Rect2(0.f, 0.f, 6.f, 720.f));
    // 1280 - 6 = 1274, so the right strip ends flush with the window's edge. The strips hang under
    // Backdrop, outside SafeFrame.
    EXPECT_EQ(h.edge_strip(false)->global_rect(), kv::Rect2(1274.f, 0.f, 6.f, 720.f));
}

TEST(Hud, EachElementSitsInItsSlotInCreationOrder) {
    HudRig rig;
    Hud& h = *rig.hud;
    auto names = [&](const char* slot) {
        std::vector<std::string> out;
        for (const auto& child : h.stack(slot)->children())
            out.push_back(child->name());
        return out;
    };
    EXPECT_EQ(names("top_left"), (std::vector<std::string>{"StatusLine", "TagStack"}));
    // RecoverHint sits in this slot's stack although the tag stack in top_left holds the pointer
    // to it. The "recover" element must therefore resolve to the hint itself, as checked further
    // down.
    EXPECT_EQ(names("right_mid"), (std::vector<std::string>{"RecoverHint", "PhoneChip"}));
    EXPECT_EQ(names("bottom_left"), (std::vector<std::string>{"MapHint", "MinimapDisc"}));
    EXPECT_EQ(names("bottom_right"), (std::vector<std::string>{"SpeedBlock"}));
    ASSERT_NE(h.guidance, nullptr);
    EXPECT_EQ(h.guidance->name(), "Guidance");
    // Guidance is a direct child of its slot, not of the slot's stack like the elements above.
    EXPECT_EQ(h.guidance->parent(), h.slot("top_center"));
    EXPECT_EQ(h.get_minimap_slot(), h.minimap_disc->slot);
    EXPECT_EQ(h.element_node("recover"), h.tag_stack->recover_hint);
    EXPECT_EQ(h.free_tag(), h.tag_stack->free_tag);
    // A shown element has its rectangle inside its slot; a hidden one has none.
    rig.session.game().start_shift();
    rig.gui->layout();
    const kv::Rect2 speed = h.element_rect("speed"), slot = h.slot("bottom_right")->global_rect();
    EXPECT_TRUE(speed.has_area());
    // One pixel of slack on the left, right and bottom; the top edge is not compared.
    EXPECT_GE(speed.position.x, slot.position.x - 1.f);
    EXPECT_LE(speed.end().x, slot.end().x + 1.f);
    EXPECT_LE(speed.end().y, slot.end().y + 1.f);
    // Minimal density keeps only the minimap and the speed, so the status line loses its rectangle
    // at once, with no layout pass in between.
    h.set_density("minimal");
    EXPECT_FALSE(h.element_rect("status").has_area());
    EXPECT_FALSE(h.status_line->is_visible_in_tree());
    EXPECT_TRUE(h.speed_block->is_visible_in_tree());
}

TEST(Hud, SessionSignalsReachTheElements) {
    HudRig rig;
    Hud& h = *rig.hud;
    GameState& game = rig.session.game();
    // Set before start_shift() so that the shift begins with 120 s, shown as "02:00".
    game.shift_duration_s = 120.0;
    game.start_shift();
    EXPECT_EQ(h.timer_text(), "02:00");
    EXPECT_TRUE(h.is_countdown_visible());
    EXPECT_FALSE(h.is_free_tag_visible());
    rig.session.idle(1.5);
    // 120 - 1.5 = 118.5 s are left, and the countdown rounds up to 119 s, which reads "01:59".
    EXPECT_EQ(h.timer_text(), "01:59");
    h.set_speed_kmh(42.5);
    // Half a km/h rounds up: 42.5 shows as 43.
    EXPECT_EQ(h.speed_block->speed_text(), Strings::t("hud.speed", {{"kmh", "43"}}));
    // From here the signals are emitted by hand, so the test covers the wiring from GameState to
    // the elements without playing a ride.
    game.earnings_changed.emit(1500);
    EXPECT_EQ(h.status_line->earnings_label->text(), Strings::t("hud.earnings", {{"amount", UiKit::format_int(1500)}}));
    auto result = std::make_shared<RideResult>();
    result->rating_exact = 4.0;
    game.ride_completed.emit(result);
    EXPECT_EQ(h.status_line->rating_label->text(), "4,0");
    game.shift_overtime_started.emit();
    EXPECT_TRUE(h.tag_stack->overtime_banner->visible());
    game.service_end_requested.emit(true);
    EXPECT_TRUE(h.is_last_ride_banner_visible());
    // A new session resets them all.
    game.start_shift();
    // shift_duration_s still holds 120, so the clock is back at its full value. The rating reads
    // "-" because the new session has no ratings to average.
    EXPECT_EQ(h.timer_text(), "02:00");
    EXPECT_EQ(h.status_line->rating_label->text(), "-");
    EXPECT_FALSE(h.tag_stack->overtime_banner->visible());
    EXPECT_FALSE(h.is_last_ride_banner_visible());
    EXPECT_EQ(h.speed_block->speed_text(), Strings::t("hud.speed", {{"kmh", "0"}}));
}

TEST(Hud, SlotsSitWhereTheLayoutPutsThemInsideTheSafeFrame) {
    HudRig rig;
    Hud& h = *rig.hud;
    Ui* ui_ = rig.ui;
    const Insets in{40.f, 10.f, 30.f, 20.f};
    ui_->set_insets(in);
    // The signal is emitted by hand with the same insets, and the layout pass must come before any
    // rectangle is read.
    ui_->insets_changed.emit(in);
    rig.gui->layout();
    // The insets are left, top, right, bottom: the width is 1280 - 40 - 30 = 1210 and the height
    // 720 - 10 - 20 = 690.
    EXPECT_EQ(h.safe_frame()->global_rect(), kv::Rect2(40.f, 10.f, 1210.f, 690.f));
    // The expected rectangles come from the same HudLayout function, so this checks that the HUD
    // applies them in window coordinates, not the numbers themselves.
    const HudLayout::Rects want = HudLayout::slot_rects({1280.f, 720.f}, in, &ui_->tokens());
    for (const char* id : HudLayout::SLOTS) {
        expect_rect_near(h.slot(id)->global_rect(), want.at(id), id);
        // The stack fills its slot exactly, hence the same expected rectangle.
        expect_rect_near(h.stack(id)->global_rect(), want.at(id), id);
        EXPECT_TRUE(h.is_slot_shown(id)) << id;
    }
}

TEST(Hud, ElementVisibilityFollowsRegistryDensityTouchAndProfile) {
    // Read each case against the nine ids of the first: shown touch controls take away recover,
    // phone_chip and hint; the phone profile alone takes away only hint; the open phone takes away
    // recover, phone_chip, speed and street.
    struct Case {
        const char* what;
        const char* profile;
        std::string touch_setting;
        std::function<void(Hud&, Ui&)> change;
        std::vector<std::string> want;
    } cases[] = {
        {"standard on PC",
         "--profile=pc",
         "",
         {},
         {"status", "tag", "guidance", "recover", "phone_chip", "minimap", "hint", "speed", "street"}},
        {"an element switched off",
         "--profile=pc",
         "",
         [](Hud&, Ui& ui) { ui.hud_registry.set_visible("status", false); },
         {"tag", "guidance", "recover", "phone_chip", "minimap", "hint", "speed", "street"}},
        {"minimal density", "--profile=pc", "", [](Hud& h, Ui&) { h.set_density("minimal"); }, {"minimap", "speed"}},
        {"touch controls shown",
         "--profile=pc",
         "always",
         {},
         {"status", "tag", "guidance", "minimap", "speed", "street"}},
        {"phone profile without touch controls",
         "--profile=phone",
         "never",
         {},
         {"status", "tag", "guidance", "recover", "phone_chip", "minimap", "speed", "street"}},
        // The docked phone covers the right-hand slots; the full-screen map puts it away.
        {"phone open",
         "--profile=pc",
         "",
         [](Hud& h, Ui&) { h.apply_element_visibility(); },
         {"status", "tag", "guidance", "minimap", "hint"}},
        {"phone open under the map",
         "--profile=pc",
         "",
         [](Hud& h, Ui&) { h.set_map_open(true); },
         {"status", "tag", "guidance", "recover", "phone_chip", "minimap", "hint", "speed", "street"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps a density, registry or map change from leaking into the
        // next one.
        HudRig rig({c.profile});
        // Written after the HUD is built and without a signal. The touch cases have no change
        // step, so the visibility query itself has to take the current setting into account.
        rig.fakes.settings->touch_setting = c.touch_setting;
        // The case's label also drives its set-up: a case must be named "phone open..." to get an
        // open phone, and renaming one would silently drop that state.
        if (std::string(c.what).starts_with("phone open")) rig.fakes.phone->state_ = PhoneState::OPEN;
        if (c.change) c.change(*rig.hud, *rig.ui);
        std::vector<std::string> got = visible_ids(*rig.hud);
        std::vector<std::string> want = c.want;
        // Both lists are sorted because only the set of visible elements matters here, not the
        // order of their ids.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST(Hud, UnknownDensityIsRefusedWithAWarningEachTime) {
    HudRig rig;
    Hud& h = *rig.hud;
    // Opened after the rig is built, so warnings from construction are not counted.
    kv::LogCapture capture;
    h.set_density("dense");
    EXPECT_EQ(h.density(), "standard");
    h.set_density("minimal");
    // An empty name is refused like an unknown one and leaves the last valid density, "minimal",
    // in place.
    h.set_density("");
    EXPECT_EQ(h.density(), "minimal");
    // Two refusals give two warnings, with no merging of repeats, and the valid "minimal" adds
    // none. The assert also guards the indexing on the next line.
    ASSERT_EQ(capture.count(kv::LogLevel::WARNING), 2);
    EXPECT_EQ(capture.entries()[0].text, "Hud.set_density: unknown density 'dense'");
}

TEST(Hud, ShowsWithTheSessionAndHidesAtItsEnd) {
    HudRig rig;
    Hud& h = *rig.hud;
    rig.session.game().shift_duration_s = 1.0;
    rig.session.game().start_shift();
    EXPECT_TRUE(h.root_control()->visible());
    EXPECT_TRUE(rig.pause->is_enabled());
    // Idling 2 s runs well past the 1 s shift, so its end is reached inside this call.
    rig.session.idle(2.0);
    ASSERT_EQ(rig.session.count("shift_ended"), 1);
    EXPECT_FALSE(h.root_control()->visible());
    EXPECT_FALSE(rig.pause->is_enabled());
    // Inactive (behind the menu) the whole layer hides; a session's end only hides Root.
    rig.session.game().start_shift();
    // visible() reads Root's own flag while is_visible_in_tree() also counts its ancestors. That
    // difference tells a hidden layer from an ended session.
    h.set_active(false);
    EXPECT_TRUE(h.root_control()->visible());
    EXPECT_FALSE(h.root_control()->is_visible_in_tree());
    h.set_active(true);
    EXPECT_TRUE(h.root_control()->is_visible_in_tree());
}

TEST(Hud, CollisionsFlashTheEdgeStripsAndARunningFlashRestartsFromTheNewPeak) {
    HudRig rig;
    Hud& h = *rig.hud;
    auto alpha = [&] { return h.edge_strip(true)->modulate().a; };
    rig.session.game().collision.emit(3.0, false);
    // The peak is there as soon as the signal returns, before any frame runs; the fade starts from
    // it.
    EXPECT_FLOAT_EQ(alpha(), 0.35f);
    EXPECT_FLOAT_EQ(h.edge_strip(false)->modulate().a, 0.35f);
    // 0.25 s into the 0.45 s fade the alpha must lie strictly between zero and the peak. The shape
    // of the curve is left open.
    rig.frames(15);
    const float mid = alpha();
    EXPECT_GT(mid, 0.f);
    EXPECT_LT(mid, 0.35f);
    rig.session.game().collision.emit(9.0, true);
    // The second hit sets its own peak of 0.7 outright; it neither adds to the remaining alpha nor
    // waits for the first fade to end.
    EXPECT_FLOAT_EQ(alpha(), 0.7f);
    rig.frames(30); // 0.5 s: past the 0.45 s fade
    EXPECT_FLOAT_EQ(alpha(), 0.f);
    EXPECT_FLOAT_EQ(h.edge_strip(false)->modulate().a, 0.f);
}

TEST(Hud, StreetLabelRefreshesOnTheNextFrameAfterAResetThenFourTimesASecond) {
    HudRig rig;
    Hud& h = *rig.hud;
    EXPECT_DOUBLE_EQ(h.street_period_s(), 0.25);
    rig.session.game().start_shift();
    // Taken after start_shift(), so the counts below cover only updates made by frames.
    const int64_t before = h.street_update_count();
    rig.frames(1);
    EXPECT_EQ(h.street_update_count(), before + 1);
    // 14 frames add 14/60 = 0.233 s, just short of the 0.25 s period; the next one reaches 15/60 =
    // 0.25 s and triggers the second update.
    rig.frames(14);
    EXPECT_EQ(h.street_update_count(), before + 1);
    rig.frames(1);
    EXPECT_EQ(h.street_update_count(), before + 2);
    // The grid town has no street names.
    EXPECT_EQ(h.street_name(), "");
}

TEST(Hud, AcceptWithNothingToAnswerPlaysTheRefusalAndIsLeftToTheGame) {
    HudRig rig;
    Hud& h = *rig.hud;
    rig.session.game().start_shift();
    // The key is reported as not consumed even though the HUD reacted with a sound, so later
    // handlers still receive it.
    EXPECT_FALSE(rig.press(SDL_SCANCODE_E));
    EXPECT_EQ(rig.refuse_count(), 1);
    // The short guard after an urgent card swallows it without a sound.
    rig.fakes.notifications->guard = true;
    rig.fakes.notifications->urgent = true;
    EXPECT_TRUE(rig.press(SDL_SCANCODE_E));
    EXPECT_EQ(rig.refuse_count(), 1);
    rig.fakes.notifications->guard = false;
    // Inactive, the HUD leaves every key alone.
    rig.fakes.notifications->urgent = false;
    // With guard and urgent card both off, the state matches the first press, which did play the
    // refusal. The silence now comes from inactivity alone.
    h.set_active(false);
    EXPECT_FALSE(rig.press(SDL_SCANCODE_E));
    EXPECT_EQ(rig.refuse_count(), 1);
}

TEST(Hud, KeysAnswerTheNewestUrgentCardWithThatInputAction) {
    HudRig rig({"--profile=pc"}, true);
    NotificationCenter* centre = NotificationCenter::of_hub();
    ASSERT_NE(centre, nullptr);
    std::vector<std::string> ran;
    auto urgent = [&](const std::string& title, bool with_decline) {
        NotificationRef n = PhoneNotification::make("offer", "courses", PhoneNotification::Priority::URGENT, title);
        // `title` is copied into the callback because the action runs long after this helper has
        // returned; `ran` is captured by reference and collects the order of the answers.
        n->actions.push_back(PhoneNotification::action("accept", "Accepter", "accept_ride",
                                                       [&ran, title] { ran.push_back("accept " + title); }));
        if (with_decline)
            n->actions.push_back(PhoneNotification::action("decline", "Refuser", "secondary",
                                                           [&ran, title] { ran.push_back("decline " + title); }));
        centre->post(n);
    };
    // A normal card without actions. Neither key may pick it, so it leaves no trace in `ran`.
    centre->post(PhoneNotification::make("toast", "courses", PhoneNotification::Priority::NORMAL, "Course manquée"));
    urgent("older", true);
    urgent("newer", false);
    rig.session.game().start_shift();
    // Decline skips the newer card, which has no decline, and answers the older one.
    centre->guard_until_msec = 0;
    EXPECT_TRUE(rig.press(SDL_SCANCODE_Q));
    centre->guard_until_msec = 0;
    EXPECT_TRUE(rig.press(SDL_SCANCODE_E));
    // Once the older card is answered, the newer one still waits for the accept key. Each press
    // found an action, so no refusal was played.
    EXPECT_EQ(ran, (std::vector<std::string>{"decline older", "accept newer"}));
    EXPECT_EQ(rig.refuse_count(), 0);
}

TEST(Hud, SameToastWithinASecondIsPostedOnce) {
    HudRig rig({"--profile=pc"}, true);
    Hud& h = *rig.hud;
    h.show_toast("Course manquée");
    // No frame runs between the two calls, so this repeat falls within the second and is dropped.
    h.show_toast("Course manquée");
    h.show_toast("Espèces encaissées", Hud::CASH_TOAST_SECONDS, true);
    h.show_toast("Longue", 6.0);
    EXPECT_EQ(h.toast_texts(), (std::vector<std::string>{"Course manquée", "Espèces encaissées", "Longue"}));
    // Posted toasts may be on show or still waiting, so both lists are joined to check every one
    // of them.
    std::vector<NotificationRef> all = NotificationCenter::of_hub()->visible();
    for (const NotificationRef& n : NotificationCenter::of_hub()->queued())
        all.push_back(n);
    for (const NotificationRef& n : all) {
        EXPECT_EQ(n->app_id, "courses");
        EXPECT_EQ(n->icon, n->title == "Espèces encaissées" ? "kind_cash" : "kind_warning") << n->title;
        // Only the explicit 6 s reaches notice_s; the default and CASH_TOAST_SECONDS both leave it
        // at 0.
        EXPECT_DOUBLE_EQ(n->notice_s, n->title == "Longue" ? 6.0 : 0.0) << n->title;
    }
}

TEST(Hud, ToastTextsByCancelReason) {
    // A declined offer gives an empty text. For NO_SHOW the fee is added only when positive, so 0
    // and -5 read the same and 1500 is grouped with a no-break space. A reason with no text of its
    // own falls back to "Course manquée".
    struct Case {
        const char* reason;
        int64_t fee;
        std::string want;
    } cases[] = {
        {"DECLINED", 0, ""},
        {"SHIFT_ENDED", 0, Strings::t("hud.cancelled.shift_ended")},
        {"NO_SHOW", 0, "Course annulée"},
        {"NO_SHOW", -5, "Course annulée"},
        {"NO_SHOW", 500, "Course annulée · +" + Strings::t("hud.earnings", {{"amount", "500"}})},
        {"NO_SHOW", 1500, "Course annulée · +" + Strings::t("hud.earnings", {{"amount", "1\u00a0500"}})},
        {"EXPIRED", 0, "Course manquée"},
        {"ANYTHING", 0, "Course manquée"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hud::cancel_toast_text(c.reason, c.fee), c.want) << c.reason << " " << c.fee;
    EXPECT_EQ(Hud::cash_toast_text(), "Espèces encaissées");
}

TEST(Hud, TheOpenPhoneHidesTheCardsUntilTheMapPutsItAway) {
    HudRig rig({"--profile=pc"}, true);
    Hud& h = *rig.hud;
    ASSERT_NE(h.notification_stack, nullptr);
    EXPECT_EQ(h.notification_stack->parent(), h.slot("top_right"));
    EXPECT_TRUE(h.notification_stack->visible());
    // The fake's state is set before its signal is emitted, so a listener that reads the state
    // back finds the phone open.
    rig.fakes.phone->state_ = PhoneState::OPEN;
    rig.fakes.phone->state_changed().emit(PhoneState::OPEN);
    EXPECT_FALSE(h.notification_stack->visible());
    EXPECT_FALSE(h.is_element_visible("speed"));
    // The fake phone still says OPEN here; the open map alone brings the cards and the right-hand
    // elements back.
    h.set_map_open(true);
    EXPECT_TRUE(h.notification_stack->visible());
    EXPECT_TRUE(h.is_element_visible("speed"));
}

TEST(Hud, ClockSignalsOfTheOtherModeChangeNothingAndTagsFollowTheMode) {
    HudRig rig;
    Hud& h = *rig.hud;
    GameState& game = rig.session.game();
    // A timed shift ignores the service clock.
    game.shift_duration_s = 120.0;
    game.start_shift();
    // Had the countdown taken this value, it would read "01:15".
    game.elapsed_changed.emit(75.0);
    EXPECT_EQ(h.timer_text(), "02:00");

    // A service (a district world) ignores the countdown and never shows the overtime tag.
    test::BundleWriter bundle;
    bundle.edges[0].name = 0;
    const auto data = DistrictData::load_from(bundle.write());
    ASSERT_NE(data, nullptr);
    // The district world must be in place before start_service(), and the assert on the mode makes
    // sure the checks below really run in a service.
    game.set_world(DistrictGraph::from_data(data));
    game.start_service(3);
    ASSERT_EQ(game.mode(), GameState::Mode::SERVICE);
    EXPECT_FALSE(h.is_countdown_visible());
    rig.session.idle(2.5);
    const std::string service_clock = h.timer_text();
    // 2.5 s elapsed round up to 3. The search is for a part of the text because the service clock
    // carries a word in front of the digits.
    EXPECT_NE(service_clock.find("00:03"), std::string::npos) << service_clock;
    // Taken as a countdown, this would change the text to "00:50"; the comparison with the saved
    // text shows that nothing was written.
    game.time_changed.emit(50.0);
    EXPECT_EQ(h.timer_text(), service_clock);
    game.shift_overtime_started.emit();
    EXPECT_FALSE(h.tag_stack->overtime_banner->visible());
    // The flag, not the signal, decides: false leaves the last-ride banner hidden and true shows
    // it.
    game.service_end_requested.emit(false);
    EXPECT_FALSE(h.is_last_ride_banner_visible());
    game.service_end_requested.emit(true);
    EXPECT_TRUE(h.is_last_ride_banner_visible());
}
