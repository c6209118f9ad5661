// The HUD's speed block, hint line, phone chip, minimap disc and chip glyphs.

#include <gtest/gtest.h>

#include "engine/input/input_map.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/style_box.h"
#include "src/app/cli_flags.h"
#include "src/core/input_setup.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hint_line.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/hud/speed_block.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/chip_glyph.h"
#include "src/ui/kit/key_glyphs.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/minimap/minimap_disc.h"
#include "tests/fixtures/bundle_writer.h"
#include "tests/fixtures/session_harness.h"
#include "tests/ui/hub/ui_fakes.h"

namespace korvane {
namespace {

// Puts one HUD widget at a time under a themed root control, changes what it reads (speed, key
// bindings, pad count, phone state) and compares its texts, visibility and sizes. Each test calls
// start_hub() first, because the root that holds the widgets exists only after it. Hint tests that
// need a district then load one from a small bundle written on the spot. Changes behind a polled
// source show after frame(), while setters are checked straight after the call.
constexpr int KEY_M = 16;

// Codes 4 to 29 stand for A to Z: KEY_M, 16, gives 'A' + 12 = 'M', and 5 gives 'B'. Other codes
// give "?". The hint texts expected below rest on this mapping.
std::string letter_of(int code) { return code >= 4 && code <= 29 ? std::string(1, char('A' + code - 4)) : "?"; }

// The widgets under a hub (with the fake parts) in a session of a two-node district.
class HudReadouts : public ::testing::Test {
protected:
    void SetUp() override { KeyGlyphs::set_key_labeler(letter_of); }
    // These hooks are static and outlive a test. The pad counter and the unread source capture a
    // test's local variables by reference, and those are gone by now, so the hooks must be cleared
    // before the next test.
    void TearDown() override {
        KeyGlyphs::set_key_labeler(nullptr);
        UiKit::set_pad_counter(nullptr);
        PhoneChip::set_unread_source(nullptr);
        CliFlags::set_test_args({});
    }
    // Sets the profile flag before the hub is built and fills the parts before the hub moves into
    // the tree. `hub` and `root` are plain pointers to nodes the tree owns.
    Ui& start_hub(const char* profile = "--profile=pc") {
        CliFlags::set_test_args({profile});
        auto ui = std::make_unique<Ui>();
        ui->parts = fakes.make();
        hub = static_cast<Ui*>(session.tree().root()->add_child(std::move(ui)));
        root = session.tree().root()->add_new_child<kv::Control>("Root");
        root->set_theme(hub->theme_for_root());
        return *hub;
    }
    // Gives the first edge a name before the bundle is written, so that the loaded data has it,
    // then makes the district the game's world. It returns void because a failing ASSERT leaves
    // the function without a value.
    void enter_district() {
        bundle.edges[0].name = 0;
        auto data = DistrictData::load_from(bundle.write());
        ASSERT_NE(data, nullptr);
        session.game().set_world(DistrictGraph::from_data(data));
        ASSERT_TRUE(session.game().district_mode());
    }
    // Needs start_hub() first, since `root` is null until then. The root owns the new widget.
    template <class T> T* add() { return root->add_new_child<T>(); }
    void frame() { session.tree().process_frame(1.0 / 60.0, 1.0 / 60.0); }

    // Declared before the session so that they outlive it: the hub in the session's tree uses
    // parts made here.
    test::FakeUiParts fakes;
    test::SessionHarness session;
    test::BundleWriter bundle;
    Ui* hub = nullptr;
    kv::Control* root = nullptr;
};

TEST_F(HudReadouts, SpeedShowsWholeKilometresAnHourRoundedHalfAwayAndWritesOnlyChanges) {
    start_hub();
    auto* speed = add<SpeedBlock>();
    // A negative speed shows 0, and a half goes up: 42.5 gives 43, where rounding to even would
    // give 42.
    struct Case {
        double kmh;
        const char* shown;
    } cases[] = {{-3.0, "0"}, {0.4, "0"}, {42.5, "43"}, {42.49, "42"}, {129.6, "130"}};
    for (const Case& c : cases) {
        // Forgets the last shown value, so that every case writes the label. Both -3.0 and 0.4
        // show "0", and without the reset the second could pass on the text the first left.
        speed->reset_speed();
        speed->set_speed(c.kmh);
        EXPECT_EQ(speed->speed_label->text(), c.shown) << c.kmh;
        EXPECT_EQ(speed->speed_text(), std::string(c.shown) + "\u00a0km/h") << c.kmh;
    }
    // A marker put straight into the label reveals any write, which would replace it with "130".
    // The 130 is left by the loop's last case, so that case has to stay last.
    speed->speed_label->set_text("untouched");
    speed->set_speed(129.7); // still 130: the label is not written again
    EXPECT_EQ(speed->speed_label->text(), "untouched");
    EXPECT_EQ(SpeedBlock::unit_text(), "km/h");
    EXPECT_EQ(speed->unit_label->text(), "km/h");
}

TEST_F(HudReadouts, StreetLabelShowsOnlyANamedStreetWhileEnabled) {
    start_hub();
    auto* speed = add<SpeedBlock>();
    EXPECT_FALSE(speed->street_label->visible());
    speed->set_street("Boulevard de la Liberté");
    EXPECT_TRUE(speed->street_label->visible());
    speed->set_street_enabled(false);
    EXPECT_FALSE(speed->street_label->visible());
    // Enabled again first, so that only the empty name can be what hides the label.
    speed->set_street_enabled(true);
    speed->set_street("");
    EXPECT_FALSE(speed->street_label->visible());
    EXPECT_TRUE(speed->street_label->ellipsis());
}

TEST_F(HudReadouts, SpeedBlockWidthCompactFormAndHardBrakePulse) {
    Ui& ui = start_hub();
    auto* speed = add<SpeedBlock>();
    speed->set_slot_width(384.f, UiTunables::SPEED_BLOCK_SLOT_SHARE); // the bottom-right slot at 1280 px
    EXPECT_FLOAT_EQ(speed->custom_minimum_size().x, 172.f);           // floor(384 x 0.45)
    // A negative slot width ends as a minimum of 0, not as a negative size.
    speed->set_slot_width(-10.f, UiTunables::SPEED_BLOCK_SLOT_SHARE);
    EXPECT_FLOAT_EQ(speed->custom_minimum_size().x, 0.f);
    // Measured before the compact form is set, as the height to compare it with.
    const glm::vec2 standard = speed->natural_size();
    speed->set_compact(true);
    EXPECT_EQ(speed->speed_label->theme_type_variation(), BrandTheme::LABEL_TITLE);
    const glm::vec2 compact = speed->natural_size();
    EXPECT_LT(compact.y, standard.y);
    auto box = speed->stylebox();
    EXPECT_FLOAT_EQ(box->margin(kv::Side::TOP), float(ui.tokens().space("xs")));
    speed->set_compact(false);
    EXPECT_EQ(speed->speed_label->theme_type_variation(), BrandTheme::LABEL_VALUE);
    // The pulse is recognised by the meta entry it leaves on the label, with no frame run in
    // between.
    speed->pulse_hard_brake();
    EXPECT_TRUE(speed->speed_label->has_meta(UiMotion::META_PULSE));
}

TEST_F(HudReadouts, HintTextsNameTheBoundKeysOrThePadAndKeepTheirTextWithoutAKey) {
    start_hub();
    EXPECT_EQ(HintLine::map_hint_text(false), "M\u00a0: carte");
    // With a pad the text starts at the colon, because a glyph takes the place of the key's
    // letter; the phone hint names its pad button in the text instead.
    EXPECT_EQ(HintLine::map_hint_text(true), ": carte");
    EXPECT_EQ(HintLine::phone_hint_text(false), "T\u00a0: téléphone");
    EXPECT_EQ(HintLine::phone_hint_text(true), "LB\u00a0: téléphone");
    auto& map = kv::InputMap::instance();
    // Swaps code 16 for 5, so the text must follow the binding and name B.
    map.action_erase_event("open_map", kv::InputBinding::key(KEY_M));
    map.action_add_event("open_map", kv::InputBinding::key(5));
    EXPECT_EQ(HintLine::map_hint_text(false), "B\u00a0: carte");
    map.action_erase_events("open_map");
    EXPECT_EQ(HintLine::map_hint_text(false), "M\u00a0: carte"); // the whole text
    map.action_erase_events("open_phone");
    // Asking for the pad form makes no difference once the action has no events: the text is the
    // one with T, not LB.
    EXPECT_EQ(HintLine::phone_hint_text(true), "T\u00a0: téléphone");
}

TEST_F(HudReadouts, HintLineShowsForPcPlayersInDistrictWorldsAndFollowsThePad) {
    start_hub();
    enter_district();
    session.game().start_shift();
    // Added after the world and the shift are set up, as its visibility is checked at once,
    // without a frame.
    auto* hint = add<HintLine>();
    EXPECT_TRUE(hint->visible());
    EXPECT_FALSE(hint->glyph()->visible());
    EXPECT_EQ(hint->text_shown(), "M\u00a0: carte");
    EXPECT_TRUE(hint->is_phone_part_visible());
    int pads = 1;
    // Captured by reference, so changing `pads` is enough for the next frame() to see a pad come
    // or go.
    UiKit::set_pad_counter([&pads] { return pads; });
    frame(); // a pad came: the hint refreshes itself
    EXPECT_TRUE(hint->glyph()->visible());
    EXPECT_EQ(hint->text_shown(), ": carte");
    EXPECT_EQ(hint->phone_text_shown(), "LB\u00a0: téléphone");
    pads = 0;
    frame();
    EXPECT_EQ(hint->text_shown(), "M\u00a0: carte");
    hint->set_enabled(false);
    EXPECT_FALSE(hint->visible());
}

TEST_F(HudReadouts, HintLineDropsItsPhonePartInFreeModeAndNeverShowsOnPhones) {
    start_hub();
    enter_district();
    // Free mode keeps the line itself and drops only the phone part, whose text becomes empty.
    session.game().start_free();
    auto* hint = add<HintLine>();
    EXPECT_TRUE(hint->visible());
    EXPECT_FALSE(hint->is_phone_part_visible());
    EXPECT_EQ(hint->phone_text_shown(), "");
    EXPECT_FALSE(HintLine::shows_phone_part(GameState::Mode::FREE));
    EXPECT_TRUE(HintLine::shows_phone_part(GameState::Mode::SERVICE));
}

TEST_F(HudReadouts, HintLineNeverShowsOnThePhoneProfile) {
    start_hub("--profile=phone");
    enter_district();
    auto* hint = add<HintLine>();
    // Even a direct refresh in a district world must not bring the line up on this profile.
    hint->refresh(false);
    EXPECT_FALSE(hint->visible());
}

TEST_F(HudReadouts, PhoneChipHidesWhileThePhoneIsOpenAndKeepsItsDot) {
    start_hub();
    bool unread = false;
    PhoneChip::set_unread_source([&unread] { return unread; });
    auto* chip = add<PhoneChip>();
    EXPECT_TRUE(chip->visible());
    EXPECT_FALSE(chip->has_unread_dot());
    unread = true;
    frame();
    EXPECT_TRUE(chip->has_unread_dot());
    // Only the fake's state is changed and no signal is sent, so the chip notices it in the next
    // frame. Its dot stays set while it is hidden, as the source still reports unread.
    fakes.phone->state_ = PhoneState::OPEN;
    frame();
    EXPECT_FALSE(chip->visible());
    EXPECT_TRUE(chip->has_unread_dot());
    fakes.phone->state_ = PhoneState::CLOSED;
    // No frame runs after the phone closes, so set_enabled() has to update the visibility itself.
    chip->set_enabled(false);
    EXPECT_FALSE(chip->visible());
    chip->set_enabled(true);
    EXPECT_TRUE(chip->visible());
    int asked = 0;
    chip->open_requested.connect([&asked] { ++asked; });
    // Stands in for a click; one press must ask for the phone exactly once.
    chip->pressed.emit();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(chip->focus_mode, kv::FocusMode::NONE);
    EXPECT_NEAR(chip->custom_minimum_size().x, 28.8f, 0.01f);
    EXPECT_NEAR(chip->unread_dot()->custom_minimum_size().x, 28.8f * 0.3f, 0.01f);
}

TEST_F(HudReadouts, MinimapDiscIsARoundFrameWithAPlaceForTheMap) {
    Ui& ui = start_hub();
    auto* disc = add<MinimapDisc>();
    EXPECT_FLOAT_EQ(disc->diameter(), 122.f);
    EXPECT_EQ(disc->combined_minimum_size(), glm::vec2(122.f, 122.f));
    // Half of the 122 diameter. The slot clips with the same radius, so a map is cut to the
    // frame's circle.
    EXPECT_FLOAT_EQ(disc->corner_radius(), 61.f);
    EXPECT_TRUE(disc->slot->clip_contents);
    EXPECT_FLOAT_EQ(disc->slot->clip_corner_radius, 61.f);
    EXPECT_EQ(disc->ui_colors(),
              (std::vector<glm::vec4>{ui.tokens().color("surface_solid"), ui.tokens().color("outline")}));
    // The ring lies over the slot, so a filled centre would cover the map.
    EXPECT_FALSE(disc->ring->stylebox()->draw_center);
    // The ring is drawn over the slot and whatever map it holds.
    ASSERT_EQ(disc->children().size(), 2u);
    EXPECT_EQ(disc->child(0), disc->slot);
    EXPECT_EQ(disc->child(1), disc->ring);
    kv::Control* map = disc->set_map(std::make_unique<kv::Control>("Minimap"));
    EXPECT_EQ(disc->map(), map);
    // A second map takes the place of the first instead of joining it, so the slot still has one
    // child. The pointer `map` is not used after this.
    disc->set_map(std::make_unique<kv::Control>("Minimap"));
    EXPECT_EQ(disc->slot->children().size(), 1u);
}

TEST_F(HudReadouts, ChipGlyphsDrawInInkWithCutouts) {
    start_hub();
    // The two colours must differ, because the vertex colours are compared with them exactly to
    // tell ink from cutout.
    const glm::vec4 ink{1, 1, 1, 1}, cut{0, 0, 0.2f, 1};
    for (ChipGlyph::Kind kind : {ChipGlyph::Kind::CASH, ChipGlyph::Kind::CARD, ChipGlyph::Kind::BADGE,
                                 ChipGlyph::Kind::NO_BADGE, ChipGlyph::Kind::BACK}) {
        auto* g = add<ChipGlyph>();
        g->setup(kind, ink, cut, 20.f);
        EXPECT_EQ(g->combined_minimum_size(), glm::vec2(26.f, 20.f));
        // The mesh is built after the glyph gets the size it asked for, 26 x 20 for a height of
        // 20.
        g->set_size({26, 20});
        const ShapeMesh m = g->build_mesh();
        bool has_ink = false, has_cut = false;
        for (const glm::vec4& c : m.colors()) {
            has_ink = has_ink || c == ink;
            has_cut = has_cut || c == cut;
        }
        EXPECT_TRUE(has_ink) << int(kind);
        // Only the crossed-out badge is all ink.
        EXPECT_EQ(has_cut, kind != ChipGlyph::Kind::NO_BADGE) << int(kind);
        // The limits are the 26 wide box with 1.5 allowed on either side: 0 - 1.5 and 26 + 1.5.
        for (glm::vec2 p : m.vertices()) {
            EXPECT_GE(p.x, -1.5f) << int(kind);
            EXPECT_LE(p.x, 27.5f) << int(kind);
        }
    }
}

} // namespace
} // namespace korvane
