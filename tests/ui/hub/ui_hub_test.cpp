/*
 * Tests the interface hub, Ui, as one node in a headless session. All cases but the command-line
 * table go through start(), which sets the options, hands the hub its fake parts and only then
 * adds it to the root, because startup runs during that add. The cases then drive the hub by
 * direct calls, window notices, input events or single frames, and read the outcome from the
 * game's paused state, the fakes' shared call log and counted signals. The options and the
 * installed platform are process-wide, so TearDown puts both back after each case.
 */
#include "src/ui/hub/ui.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/headless_platform.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "src/app/cli_flags.h"
#include "src/ui/hub/input_router.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/color_rules.h"
#include "tests/fixtures/session_harness.h"
#include "tests/ui/hub/ui_fakes.h"

using namespace korvane;
using korvane::test::FakeCityMap;
using korvane::test::FakeMainMenu;
using korvane::test::FakePauseOverlay;
using korvane::test::FakeSettingsScreen;

namespace {

// A window whose size, orientation and safe rectangle the test sets.
class FakePlatform : public kv::HeadlessPlatform {
public:
    glm::ivec2 window_size() const override { return size; }
    int screen_orientation() const override { return orientation; }
    // 1280 x 720 is the size at which the root tokens stand at their smallest reference height,
    // 720, so a case that leaves it alone gets the plain pixel sizes.
    glm::ivec2 size{1280, 720};
    int orientation = ORIENTATION_LANDSCAPE;
};

// Compares with a tolerance because insets are float shares of the window, such as 0.03 x 1280 =
// 38.4. The checks are non-fatal, so one call reports each side that is off, but a failure points
// at these lines and not at the caller.
void expect_insets(const Insets& got, float l, float t, float r, float b) {
    EXPECT_NEAR(got.left, l, 0.01f);
    EXPECT_NEAR(got.top, t, 0.01f);
    EXPECT_NEAR(got.right, r, 0.01f);
    EXPECT_NEAR(got.bottom, b, 0.01f);
}

class UiHub : public ::testing::Test {
protected:
    // Runs after the test body has ended and before the fixture's members are destroyed. A
    // FakePlatform is a local of its test body, so the installed pointer has to be dropped here,
    // before the session's tree comes down.
    void TearDown() override {
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
    }

    // The hub with the fake parts, under the harness's root after GameState.
    Ui& start(std::vector<std::string> args = {"--profile=pc"}) {
        // The options come first, since the hub reads them while it starts. A case that passes its
        // own list replaces the default, so "--profile=pc" is then no longer set.
        CliFlags::set_test_args(std::move(args));
        auto ui = std::make_unique<Ui>();
        // The parts have to be in place before add_child: startup asks them for the settings, the
        // phone and the rest as soon as the hub enters the tree.
        ui->parts = fakes.make();
        // Connected before the hub enters the tree so that the signal sent during startup is
        // counted too; the notch test relies on the count being 1 straight after start().
        ui->insets_changed.connect([this](Insets) { ++insets_signals; });
        ui_ = static_cast<Ui*>(session.tree().root()->add_child(std::move(ui)));
        return *ui_;
    }
    // One process frame of a sixtieth of a second, with no physics step. Work the hub does per
    // frame, such as noticing a new window size, happens here and not between calls.
    void frame() { session.tree().process_frame(1.0 / 60.0, 1.0 / 60.0); }
    bool paused() { return session.game().paused(); }

    // Members are destroyed from last to first, so this order takes the session down before the
    // fakes. Swapped, the hub's last flush would reach a settings fake that is already gone.
    test::FakeUiParts fakes; // outlives the tree: the hub flushes its settings when it leaves
    test::SessionHarness session;
    // Borrowed: the tree owns the hub once add_child has taken it.
    Ui* ui_ = nullptr;
    int insets_signals = 0;
};

} // namespace

TEST_F(UiHub, StartsUpInItsFixedOrder) {
    Ui& ui = start();
    // The whole list is compared, so a new, missing or moved startup step fails here. A step added
    // on purpose has to be entered at its exact place.
    EXPECT_EQ(ui.startup_log(), (std::vector<std::string>{"safe_area",
                                                          "profile",
                                                          "settings_store",
                                                          "display_settings",
                                                          "settings_registry",
                                                          "menu_entries",
                                                          "sound_levels",
                                                          "sound",
                                                          "tokens",
                                                          "notifications",
                                                          "notifier",
                                                          "phone",
                                                          "clock",
                                                          "input_device",
                                                          "threads",
                                                          "map",
                                                          "badges",
                                                          "shift_started",
                                                          "hud_registry",
                                                          "insets",
                                                          "orientation_gate",
                                                          "key_bindings"}));
    // The fakes' own log is checked at both ends as well: the settings are made before any other
    // logged call, and applying the key bindings is the last thing startup asks of a part.
    EXPECT_EQ(fakes.calls.log.front(), "make.settings");
    EXPECT_EQ(fakes.calls.log.back(), "settings.apply_key_bindings");
    EXPECT_EQ(fakes.calls.count("make.phone(centre)"), 1);
    EXPECT_EQ(ui.hud_registry.elements().size(), 9u);
    EXPECT_EQ(Ui::instance(), &ui);
    EXPECT_EQ(session.tree().root()->find_child("Ui"), &ui);
}

TEST_F(UiHub, BackChainClosesSettingsThenResumesThenPauses) {
    Ui& ui = start();
    // The hub makes its settings screen through the scene registry, so registering a fake under
    // the same key is enough to have open_settings_screen() return it.
    session.tree().registry().register_scene(Ui::SETTINGS_SCENE, [] { return std::make_unique<FakeSettingsScreen>(); });
    auto* overlay = session.tree().root()->add_new_child<FakePauseOverlay>();
    session.game().start_shift();

    // Each handle_back() performs one step and returns true when something took the request. From
    // here the chain runs: pause, close the licence text, close the screen, resume.
    EXPECT_TRUE(ui.handle_back()); // a running session pauses
    EXPECT_TRUE(paused());
    auto* screen = dynamic_cast<FakeSettingsScreen*>(ui.open_settings_screen("audio", true));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->page, "audio");
    screen->licence_open = true;
    EXPECT_TRUE(ui.handle_back()); // the licence text first
    EXPECT_FALSE(screen->licence_open);
    EXPECT_TRUE(ui.handle_back()); // then the screen, and the game stays paused
    // The group is looked up after a frame has passed, so the screen has to be gone by then and
    // not necessarily within the back call itself.
    frame();
    EXPECT_EQ(session.tree().first_node_in_group(Ui::SETTINGS_GROUP), nullptr);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(ui.handle_back()); // resumes
    EXPECT_FALSE(paused());

    // The map and the phone come before the pause.
    auto* map = session.tree().root()->add_new_child<FakeCityMap>();
    // Map and phone are opened together to show their order: the first request closes the map, and
    // the second reaches the phone. The session is running throughout, and neither request may
    // pause it.
    map->open = true;
    fakes.phone->state_ = PhoneState::OPEN;
    EXPECT_TRUE(ui.handle_back());
    EXPECT_FALSE(map->open);
    EXPECT_TRUE(ui.handle_back());
    EXPECT_EQ(fakes.calls.count("phone.back"), 1);
    EXPECT_FALSE(paused());

    // In the menu: only an open quick list takes the back request.
    overlay->enabled_ = false;
    session.game().return_to_menu();
    auto* menu = session.tree().root()->add_new_child<FakeMainMenu>();
    EXPECT_FALSE(ui.handle_back());
    menu->quick_list = true;
    EXPECT_TRUE(ui.handle_back());
    EXPECT_FALSE(menu->quick_list);
}

TEST_F(UiHub, SettingsScreenPausesOnlyAGameItFoundRunning) {
    Ui& ui = start();
    session.tree().registry().register_scene(Ui::SETTINGS_SCENE, [] { return std::make_unique<FakeSettingsScreen>(); });
    session.game().start_shift();
    // Opened over a running game, the screen pauses it and its closing lifts that pause again. The
    // cast result is asserted first because the following lines dereference it.
    auto* screen = dynamic_cast<FakeSettingsScreen*>(ui.open_settings_screen("", true));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(paused());
    screen->go_back();
    EXPECT_FALSE(paused());

    // The game is paused before the screen opens this time. Closing must leave that pause alone,
    // or leaving the settings would resume a game the player had paused.
    session.game().set_paused(true);
    screen = dynamic_cast<FakeSettingsScreen*>(ui.open_settings_screen("", true));
    ASSERT_NE(screen, nullptr);
    screen->go_back();
    EXPECT_TRUE(paused());

    // Without a registered scene the hub cannot make the screen: the caller gets null and a
    // warning is logged. The capture is created before the call so that it sees the message.
    session.tree().registry().unregister(Ui::SETTINGS_SCENE);
    kv::LogCapture log;
    EXPECT_EQ(ui.open_settings_screen(), nullptr);
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "Ui: could not make scenes/settings"));
}

TEST_F(UiHub, BackgroundPauseNeedsARunningSession) {
    Ui& ui = start();
    ui.on_focus_out(); // in the menu: nothing
    EXPECT_FALSE(paused());
    session.game().start_shift();
    ui.on_focus_out(); // no overlay: paused directly
    EXPECT_TRUE(paused());
    session.game().set_paused(false);
    auto* overlay = session.tree().root()->add_new_child<FakePauseOverlay>();
    // The overlay counts the request, yet the game runs on. This tells the two routes apart: with
    // an overlay in the tree the hub leaves the decision to it and does not set the pause itself.
    overlay->enabled_ = false;
    ui.on_focus_out(); // the overlay decides, and it is disabled
    EXPECT_EQ(overlay->background_pauses, 1);
    EXPECT_FALSE(paused());
}

TEST_F(UiHub, TheWindowsNoticesReachTheirHooks) {
    start();
    // The overlay is added before the focus loss so that the pause goes through it, and the later
    // back request finds a shown pause to resume.
    session.tree().root()->add_new_child<FakePauseOverlay>();
    session.game().start_shift();
    kv::SceneTree& tree = session.tree();
    tree.window_notice.emit(kv::WindowNotice::FOCUS_OUT);
    EXPECT_TRUE(paused());
    tree.window_notice.emit(kv::WindowNotice::GO_BACK_REQUEST);
    EXPECT_FALSE(paused()) << "the back request resumes the shown pause";
    // Earlier steps may already have flushed the settings, so the check is on the difference:
    // closing the window adds exactly one flush.
    const int flushes = fakes.calls.count("settings.flush");
    tree.window_notice.emit(kv::WindowNotice::CLOSE_REQUEST);
    EXPECT_EQ(fakes.calls.count("settings.flush"), flushes + 1);
}

TEST_F(UiHub, PhoneHeightsShareOneKeyPerTenthOfAPixel) {
    Ui& ui = start();
    // Builds a view with its own reference height in the metadata, a Gui and a label inside it.
    // The label is what gets passed on, so the hub has to find the height by going up from a
    // control to its view.
    auto view_with_control = [&](double height) {
        auto* view = session.tree().root()->add_new_child<kv::Viewport>("View", glm::ivec2(360, 780));
        view->set_meta(Ui::REFERENCE_HEIGHT_META, height);
        view->add_new_child<kv::Gui>()->set_size({360.f, 780.f});
        return view->add_new_child<kv::Label>("Text");
    };
    const kv::Node* a = view_with_control(886.4);
    const kv::Node* b = view_with_control(886.44);
    const kv::Node* c = view_with_control(886.5);
    // Addresses are compared, not values: 886.4 and 886.44 both round to 8864 tenths and must
    // share one record, while 886.5 gives 8865 and a second one. The body size keeps its share of
    // the height: 16 x 886.4 / 720 is about 19.7, which rounds to 20.
    const Tokens& ta = ui.tokens_for(a);
    EXPECT_EQ(&ta, &ui.tokens_for(b));
    EXPECT_EQ(ui.cached_token_sets(), 1u);
    EXPECT_DOUBLE_EQ(ta.reference_height, 886.4);
    EXPECT_EQ(ta.font_size("body"), 20);
    EXPECT_EQ(ui.theme_for(a), ui.theme_for(b));
    EXPECT_NE(&ui.tokens_for(c), &ta);
    EXPECT_EQ(ui.cached_token_sets(), 2u);
    EXPECT_NE(ui.theme_for(c), ui.theme_for(a));
    // Outside any view, or outside the tree: the root's tokens and theme.
    kv::Label loose;
    // The label was never added to the tree, so there is no view to find and the root's record
    // answers instead.
    EXPECT_EQ(&ui.tokens_for(&loose), &ui.tokens());
    EXPECT_EQ(ui.theme_for(&loose), ui.theme_for_root());
    EXPECT_DOUBLE_EQ(ui.tokens().reference_height, 720.0);
    // A view without the metadata answers its own height.
    auto* plain = session.tree().root()->add_new_child<kv::Viewport>("Plain", glm::ivec2(512, 300));
    plain->add_new_child<kv::Gui>();
    EXPECT_DOUBLE_EQ(Ui::reference_height_of(plain->add_new_child<kv::Label>()), 300.0);
}

TEST_F(UiHub, ABrandChangeRebuildsOnceAtTheNextRequest) {
    Ui& ui = start();
    int rebuilds = 0;
    ui.tokens_changed.connect([&] { ++rebuilds; });
    const std::shared_ptr<kv::Theme> root = ui.theme_for_root();
    auto* view = session.tree().root()->add_new_child<kv::Viewport>("Phone", glm::ivec2(360, 780));
    view->set_meta(Ui::REFERENCE_HEIGHT_META, 886.4);
    view->add_new_child<kv::Gui>();
    // Held by reference across the brand change on purpose: screens may keep such a record, so a
    // rebuild has to write into it and not put another in its place.
    const Tokens& phone_tokens = ui.tokens_for(view->add_new_child<kv::Label>());
    ui.tokens_for(nullptr);
    EXPECT_EQ(rebuilds, 0);

    // The brand is a plain record written directly, with no signal. The hub notices the change
    // when tokens or a theme are next requested.
    session.game().brand.color_primary = {0x20, 0x60, 0xE0};
    EXPECT_EQ(rebuilds, 0); // nothing until someone asks
    ui.tokens_for(nullptr);
    ui.theme_for(nullptr);
    ui.theme_for_root();
    // Three requests followed the change, but the first one did the work and the other two found
    // the brand already taken over.
    EXPECT_EQ(rebuilds, 1);
    // The expected colours are built separately with the values in force at the root: the PC
    // profile and a height of 720. The check after it makes sure the new brand really differs from
    // the default, or the comparison would prove nothing.
    const Tokens blue = Tokens::build(session.game().brand, UiProfile::Kind::PC, 720.0, 1.0, false);
    EXPECT_EQ(ui.tokens().color("accent"), blue.color("accent"));
    EXPECT_NE(blue.color("accent"),
              Tokens::build(BrandConfig{}, UiProfile::Kind::PC, 720.0, 1.0, false).color("accent"));
    EXPECT_EQ(ui.theme_for_root(), root);                          // the same theme, refilled
    EXPECT_EQ(phone_tokens.color("accent"), blue.color("accent")); // a held record reads the new values
    // The same record again: no rebuild.
    session.game().brand = session.game().brand;
    ui.tokens_for(nullptr);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(UiHub, AnInvertedBrandRestylesALiveScreenInPlace) {
    Ui& ui = start();
    auto* gui = session.tree().root()->add_new_child<kv::Gui>();
    gui->set_size({1280.f, 720.f});
    auto* panel = session.tree().root()->add_new_child<kv::Panel>("Card");
    // The theme is set on the panel alone; the label below gets its colours through its parent.
    panel->set_theme(ui.theme_for_root());
    panel->set_theme_type_variation(BrandTheme::PANEL_RAISED);
    auto* label = panel->add_new_child<kv::Label>("Title");
    label->set_theme_type_variation(BrandTheme::LABEL_ACCENT);
    gui->layout();
    // Both colours are copied by value here, because the theme they come from is refilled in place
    // and would otherwise show the new colours on both sides of the comparison.
    const glm::vec4 accent_before = label->theme_color("font_color");
    const glm::vec4 panel_before = panel->theme_stylebox("panel")->bg_color;
    EXPECT_EQ(accent_before, ui.tokens().color("accent"));

    BrandConfig& brand = session.game().brand;
    // Each channel becomes 255 minus itself, so 32 turns into 223, and the brand differs in all
    // five colours.
    for (BrandColor* c :
         {&brand.color_primary, &brand.color_secondary, &brand.color_accent, &brand.color_dark, &brand.color_light})
        *c = BrandColor{static_cast<uint8_t>(255 - c->r), static_cast<uint8_t>(255 - c->g),
                        static_cast<uint8_t>(255 - c->b)};
    // This request is also what triggers the rebuild; without it the panel and label would still
    // show the old colours below. The pointer must equal the one the panel already holds, since
    // live controls are not given a new theme.
    EXPECT_EQ(ui.theme_for_root(), panel->theme());
    const Tokens inverted = Tokens::build(brand, UiProfile::Kind::PC, 720.0, 1.0, false);
    EXPECT_EQ(label->theme_color("font_color"), inverted.color("accent"));
    EXPECT_NE(label->theme_color("font_color"), accent_before);
    EXPECT_EQ(panel->theme_stylebox("panel")->bg_color, inverted.color("raised"));
    EXPECT_NE(panel->theme_stylebox("panel")->bg_color, panel_before);
    EXPECT_EQ(session.tree().root()->find_child("Card"), panel); // the same controls
}

TEST_F(UiHub, NotchInsetsFollowTheWindowAndReverseLandscape) {
    FakePlatform platform;
    platform.orientation = kv::Platform::ORIENTATION_REVERSE_LANDSCAPE;
    kv::Platform::install(&platform);
    Ui& ui = start({"--notch"});
    // The notch takes 8% of the width on its side, and the other three sides take 3%: 0.08 x 1280
    // = 102.4, 0.03 x 1280 = 38.4 and 0.03 x 720 = 21.6. In reverse landscape the large share is
    // on the right.
    expect_insets(ui.insets(), 38.4f, 21.6f, 102.4f, 21.6f);
    EXPECT_EQ(insets_signals, 1);
    // The same shares applied to a given size: 28.8 and 10.8 of a width of 360, and 23.4 of a
    // height of 780.
    expect_insets(ui.insets_for({360.f, 780.f}), 10.8f, 23.4f, 28.8f, 23.4f);

    platform.orientation = kv::Platform::ORIENTATION_LANDSCAPE;
    // The size has not changed, only the orientation, so the large inset moves to the left. The
    // new values send one signal.
    ui.on_window_resized();
    expect_insets(ui.insets(), 102.4f, 21.6f, 38.4f, 21.6f);
    EXPECT_EQ(insets_signals, 2);
    session.game().set_paused(true);
    platform.size = {2560, 1440};
    frame(); // the new size is seen at the next frame, paused or not
    expect_insets(ui.insets(), 204.8f, 43.2f, 76.8f, 43.2f);
    EXPECT_EQ(insets_signals, 3);
    // A further frame with the same window must stay silent; listeners would otherwise be called
    // sixty times a second.
    frame();
    EXPECT_EQ(insets_signals, 3);
}

TEST_F(UiHub, CommandLineFeedsProfileInsetsAndTextSize) {
    // Inset options are percentages of the window: 10 on the left gives 128 of 1280. A refused
    // value leaves its default, and the rest of the command line still counts: in the last row
    // "huge" keeps the body at 16 while the notch gives 102.4.
    struct Case {
        std::vector<std::string> args;
        UiProfile::Kind profile;
        float left;
        int body_px;
    } cases[] = {
        {{"--profile=phone", "--insets=10,0,5,0"}, UiProfile::Kind::PHONE, 128.f, 27},
        {{"--profile=tablet", "--insets=50,0,0,0"}, UiProfile::Kind::PC, 0.f, 16}, // both refused
        {{"--text-size=tres_grand"}, UiProfile::Kind::PC, 0.f, 21},
        {{"--text-size=huge", "--notch"}, UiProfile::Kind::PC, 102.4f, 16},
    };
    for (const Case& c : cases) {
        // Each row gets a harness of its own, because the options are read once while the hub
        // starts. This hub is given no fake parts.
        test::SessionHarness s;
        CliFlags::set_test_args(c.args);
        auto owned = std::make_unique<Ui>();
        Ui* ui = static_cast<Ui*>(s.tree().root()->add_child(std::move(owned)));
        EXPECT_EQ(ui->profile.kind, c.profile) << c.args[0];
        EXPECT_NEAR(ui->insets().left, c.left, 0.01f) << c.args[0];
        EXPECT_EQ(ui->tokens().font_size("body"), c.body_px) << c.args[0];
    }
    EXPECT_FALSE(CliFlags::parse({"--profile=tablet"}).warnings.empty());
}

// The root tokens grow with a window larger than 1280 x 720: a phone's 1080-pixel-high window
// gets the same shares of its height as a 720-pixel one, not the same pixels; the smaller of
// the two ratios counts, a smaller window keeps the 720-pixel tokens, and a resize is followed.
TEST_F(UiHub, RootTokensGrowWithALargerWindow) {
    FakePlatform platform;
    platform.size = {2400, 1080};
    kv::Platform::install(&platform);
    Ui& ui = start({"--profile=phone"});
    int rebuilds = 0;
    ui.tokens_changed.connect([&] { ++rebuilds; });
    EXPECT_DOUBLE_EQ(ui.tokens().reference_height, 1080.0);
    EXPECT_EQ(ui.tokens().font_size("caption"), 37); // 0.034 of 1080
    EXPECT_EQ(ui.theme_for_root()->default_font_size(), ui.tokens().font_size("body"));
    frame();
    EXPECT_EQ(rebuilds, 0) << "an unchanged window rebuilds nothing";

    // The scale is the smaller of width / 1280 and height / 720, but at least 1. For 1280 x 1024
    // the ratios are 1 and 1.42, so the height stays 720; for 1920 x 1440 they are 1.5 and 2,
    // which gives 1080. Starting from 1080, the height changes at the first row and at the last,
    // hence two rebuilds.
    const struct {
        glm::ivec2 size;
        double height;
    } cases[] = {{{1280, 720}, 720.0}, {{1280, 260}, 720.0}, {{1280, 1024}, 720.0}, {{1920, 1440}, 1080.0}};
    for (const auto& c : cases) {
        platform.size = c.size;
        frame();
        EXPECT_DOUBLE_EQ(ui.tokens().reference_height, c.height) << c.size.x << "x" << c.size.y;
    }
    EXPECT_EQ(rebuilds, 2) << "one rebuild per change of the height";
}

TEST_F(UiHub, SessionStartPostsThePendingNoticeOnce) {
    fakes.notice = "Réglages réinitialisés";
    start();
    session.game().start_shift();
    EXPECT_EQ(fakes.calls.count("notice:Réglages réinitialisés"), 1);
    // The log is filtered down to three duties so that other calls between them do not matter. It
    // is read from its very beginning, so equality also shows that none of the three ran earlier
    // or twice.
    std::vector<std::string> duties;
    for (const auto& l : fakes.calls.log)
        if (l == "phone.close" || l == "threads.ensure_tips" || l == "phone.register_defaults") duties.push_back(l);
    EXPECT_EQ(duties, (std::vector<std::string>{"phone.close", "threads.ensure_tips", "phone.register_defaults"}));
    // A second shift start must not post the notice again, although the fake's text is still set.
    session.game().start_shift();
    EXPECT_EQ(fakes.calls.count("notice:Réglages réinitialisés"), 1);
}

TEST_F(UiHub, FrameWorkAndDeviceTrackingStopWhileTheGameIsPaused) {
    Ui& ui = start();
    frame();
    EXPECT_EQ(fakes.notifications->ticks, 1);
    session.game().set_paused(true);
    frame();
    // The same button press is sent twice, first paused and then running, so the pause alone
    // explains why the first leaves the device at NONE.
    session.tree().input_event(kv::InputEvent::pad_button(0, true));
    EXPECT_EQ(fakes.notifications->ticks, 1);
    EXPECT_EQ(ui.input_device.device(), InputDeviceTracker::Device::NONE);
    session.game().set_paused(false);
    session.tree().input_event(kv::InputEvent::pad_button(0, true));
    EXPECT_EQ(ui.input_device.device(), InputDeviceTracker::Device::GAMEPAD);
}

TEST_F(UiHub, UrgentCardsWaitBehindAnOpenSettingsScreen) {
    Ui& ui = start();
    fakes.notifications->urgent = true;
    EXPECT_EQ(InputRouter::resolve(InputRouter::state_from_game(ui), "accept"), "urgent");
    // Added straight to the root and not through the hub, and the router still finds it. Both
    // answers to the card are held back while it is open.
    auto* screen = session.tree().root()->add_new_child<FakeSettingsScreen>();
    EXPECT_EQ(InputRouter::resolve(InputRouter::state_from_game(ui), "accept"), "settings");
    EXPECT_EQ(InputRouter::resolve(InputRouter::state_from_game(ui), "decline"), "settings");
    screen->go_back();
    frame();
    EXPECT_EQ(InputRouter::resolve(InputRouter::state_from_game(ui), "decline"), "urgent");
    // Guard and urgent are both set here, and the guard wins: the press is swallowed and does not
    // reach the card.
    fakes.notifications->guard = true;
    EXPECT_EQ(InputRouter::resolve(InputRouter::state_from_game(ui), "decline"), "guard_swallow");
    // The phone open under the pad.
    fakes.notifications->guard = fakes.notifications->urgent = false;
    // Both card flags were cleared first, since either would be asked before the phone. The
    // navigation goes to the phone with the pad as the active device.
    fakes.phone->state_ = PhoneState::OPEN;
    ui.input_device.force(InputDeviceTracker::Device::GAMEPAD);
    EXPECT_EQ(InputRouter::resolve(InputRouter::state_from_game(ui), "nav_down"), "phone_nav");
}

TEST_F(UiHub, TestResetPutsTheModelsBackQuietly) {
    Ui& ui = start({"--notch", "--touch"});
    // One counter for three signals: silence during the reset is then a single comparison.
    int signals = 0;
    ui.tokens_changed.connect([&] { ++signals; });
    ui.hud_registry.changed.connect([&] { ++signals; });
    ui.device_changed.connect([&](InputDeviceTracker::Device) { ++signals; });
    EXPECT_EQ(ui.input_device.device(), InputDeviceTracker::Device::TOUCH);
    // Changes the registry so that the reset has something to undo. The baseline is taken after
    // it, which keeps any signal sent here out of the comparison.
    ui.hud_registry.set_visible("speed", false);
    const int before = signals;
    auto old_phone = fakes.phone;

    ui.reset_for_tests();
    EXPECT_EQ(signals, before);
    EXPECT_EQ(ui.input_device.device(), InputDeviceTracker::Device::NONE);
    // The notch option was given at the start, yet the reset leaves empty insets rather than
    // working them out again.
    EXPECT_EQ(ui.insets(), Insets{});
    EXPECT_TRUE(ui.hud_registry.is_visible("speed"));
    EXPECT_EQ(ui.hud_registry.elements().size(), 9u);
    EXPECT_TRUE(ui.ephemeral_settings);
    EXPECT_NE(fakes.phone, old_phone);
    // The new tracker still forwards its changes.
    ui.input_device.force(InputDeviceTracker::Device::GAMEPAD);
    // Exactly one more: the replaced tracker is connected to the hub's signal, and connected once.
    EXPECT_EQ(signals, before + 1);
}
