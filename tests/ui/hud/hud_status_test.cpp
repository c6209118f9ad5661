// The HUD's status line, tag stack and star row: the clock's danger threshold and whole
// seconds, the rating average and its star, the rating group that leaves the line whole when
// the slot is narrow, the tags and their pulse, and the recover hint's bound key.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/style_box.h"
#include "src/core/brand_config.h"
#include "src/core/input_setup.h"
#include "src/ui/hud/status_line.h"
#include "src/ui/hud/tag_stack.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/key_glyphs.h"
#include "src/ui/kit/star_row.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_motion.h"

namespace korvane {
namespace {

constexpr int KEY_R = 21, KEY_W = 26;

// Letters for the physical keys of a QWERTY layout, whatever the machine's.
std::string letter_of(int code) { return code >= 4 && code <= 29 ? std::string(1, char('A' + code - 4)) : "?"; }

class HudStatus : public ::testing::Test {
protected:
    void SetUp() override {
        kv::InputMap::instance().clear();
        InputSetup::register_actions();
        KeyGlyphs::set_key_labeler(letter_of);
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        root = tree.root()->add_new_child<kv::Control>("Root");
        root->set_theme(BrandTheme::build(BrandConfig{}, &tokens));
        root->set_size({1280, 720});
    }
    void TearDown() override {
        KeyGlyphs::set_key_labeler(nullptr);
        kv::InputMap::instance().clear();
    }
    template <class T> T* add() { return root->add_new_child<T>(); }
    static bool pulsed(const kv::Control* c) { return c->has_meta(UiMotion::META_PULSE); }

    const Tokens tokens = BrandTheme::default_tokens(BrandConfig{});
    kv::SceneTree tree;
    kv::Gui* gui = nullptr;
    kv::Control* root = nullptr;
};

TEST_F(HudStatus, CountdownTurnsToDangerFromThirtySecondsAndShowsWholeSecondsRoundedUp) {
    auto* line = add<StatusLine>();
    line->reset(180.0);
    line->set_mode(false, false);
    struct Case {
        double t;
        const char* text;
        const char* style;
    } cases[] = {{95.2, "01:36", BrandTheme::LABEL_LABEL},  {31.0, "00:31", BrandTheme::LABEL_LABEL},
                 {30.4, "00:31", BrandTheme::LABEL_LABEL},  {30.0, "00:30", BrandTheme::LABEL_DANGER},
                 {29.9, "00:30", BrandTheme::LABEL_DANGER}, {-2.0, "00:00", BrandTheme::LABEL_DANGER}};
    for (const Case& c : cases) {
        line->set_mode(false, false); // forgets the last second, so each case writes
        line->show_time_left(c.t);
        EXPECT_EQ(line->timer_text(), c.text) << c.t;
        EXPECT_EQ(line->timer_label->theme_type_variation(), c.style) << c.t;
        const bool urgent = std::string(c.style) == BrandTheme::LABEL_DANGER;
        EXPECT_EQ(line->shift_bar->theme_type_variation(), urgent ? "BAR_URGENT" : "BAR_THIN") << c.t;
    }
    EXPECT_EQ(line->timer_color(), tokens.color("danger"));

    // Within one whole second the bar follows but the text and its style stay.
    line->set_mode(false, false);
    line->show_time_left(30.9);
    line->show_time_left(30.05);
    EXPECT_EQ(line->timer_text(), "00:31");
    EXPECT_EQ(line->timer_label->theme_type_variation(), BrandTheme::LABEL_LABEL);
    EXPECT_DOUBLE_EQ(line->shift_bar->value(), 30.05);

    // A shift lengthened at run time widens the bar instead of overflowing it.
    line->show_time_left(240.0);
    EXPECT_DOUBLE_EQ(line->shift_total(), 240.0);
    EXPECT_DOUBLE_EQ(line->shift_bar->max_value(), 240.0);
}

TEST_F(HudStatus, ModesDecideWhatOfTheLineShows) {
    auto* line = add<StatusLine>();
    line->set_mode(false, false);
    EXPECT_TRUE(line->is_countdown_visible());
    line->set_mode(true, false); // a service: no shift bar
    line->show_elapsed(61.2);
    EXPECT_FALSE(line->is_countdown_visible());
    EXPECT_TRUE(line->is_timer_visible());
    EXPECT_EQ(line->timer_text(), "Service 01:02");
    line->set_mode(false, true); // free mode hides the whole line, even enabled
    line->set_enabled(true);
    EXPECT_FALSE(line->is_timer_visible());
    line->set_mode(false, false);
    line->set_enabled(false);
    EXPECT_FALSE(line->visible());
}

TEST_F(HudStatus, RatingReadsTheAverageWithADecimalCommaAndFillsTheStarByItsShare) {
    auto* line = add<StatusLine>();
    EXPECT_EQ(line->rating_label->text(), "-");
    line->add_rating(4.0);
    EXPECT_EQ(line->rating_label->text(), "4,0");
    EXPECT_DOUBLE_EQ(line->rating_stars->value(), 0.8);
    line->add_rating(3.0);
    EXPECT_EQ(line->rating_label->text(), "3,5");
    EXPECT_DOUBLE_EQ(line->rating_stars->value(), 0.7);
    line->clear_ratings();
    EXPECT_EQ(line->rating_label->text(), "-");
    EXPECT_DOUBLE_EQ(line->rating_stars->value(), 0.0);
}

TEST_F(HudStatus, ANarrowSlotHidesTheRatingGroupWholeAndAWideOneBringsItBack) {
    auto* line = add<StatusLine>();
    line->show_time_left(125.0);
    line->show_earnings(12500);
    line->add_rating(4.25);
    line->set_slot_width(0.f);
    const float full = line->combined_minimum_size().x;
    auto group_shown = [&] {
        int shown = 0;
        for (const char* n : {"Separator2", "RatingStar", "Rating"})
            shown += kv::Control::find(line, std::string("Column/Line/") + n)->visible() ? 1 : 0;
        return shown;
    };
    ASSERT_NE(kv::Control::find(line, "Column/Line/Separator2"), nullptr);
    struct Case {
        float slot;
        int shown;
    } cases[] = {{full + 40.f, 3}, {full - 1.f, 0}, {full, 3}, {full + 0.4f, 3}, {40.f, 0}, {full - 0.4f, 3}};
    for (const Case& c : cases) {
        line->set_slot_width(c.slot);
        EXPECT_EQ(group_shown(), c.shown) << c.slot << " of " << full;
    }
    // A slot given again after it shrank measures the hidden group back in.
    line->set_slot_width(40.f);
    line->set_slot_width(full);
    EXPECT_EQ(group_shown(), 3);
}

TEST_F(HudStatus, EarningsAreGroupedAndPulseOnlyWhenAboveZeroAndChanged) {
    auto* line = add<StatusLine>();
    line->show_earnings(0);
    EXPECT_EQ(line->earnings_label->text(), "0\u00a0FCFA");
    EXPECT_FALSE(pulsed(line->earnings_label));
    line->show_earnings(1500);
    EXPECT_EQ(line->earnings_label->text(), "1\u00a0500\u00a0FCFA");
    EXPECT_TRUE(pulsed(line->earnings_label));
}

TEST_F(HudStatus, TagsPulseWhenTheyAppearAndTheRecoverTagNeedsWishAndLeave) {
    auto* tags = add<TagStack>();
    EXPECT_FALSE(tags->free_tag->visible());
    tags->show_free(true);
    EXPECT_TRUE(tags->is_free_visible());
    EXPECT_TRUE(pulsed(tags->free_tag));
    tags->free_tag->remove_meta(UiMotion::META_PULSE);
    tags->show_free(true); // already shown: no second pulse
    EXPECT_FALSE(pulsed(tags->free_tag));
    tags->show_last_ride(true);
    EXPECT_TRUE(tags->is_last_ride_visible());
    tags->show_last_ride(false);
    EXPECT_FALSE(tags->is_last_ride_visible());

    struct Case {
        bool wished, enabled, shown;
    } cases[] = {{false, true, false}, {true, true, true}, {true, false, false}, {false, false, false}};
    for (const Case& c : cases) {
        tags->show_recover(c.wished);
        tags->set_recover_enabled(c.enabled);
        EXPECT_EQ(tags->is_recover_visible(), c.shown) << c.wished << c.enabled;
    }
    // The tags sit on the surface colour, not the theme's clear tag background.
    auto box = tags->overtime_banner->stylebox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->bg_color, tokens.color("surface"));
}

TEST_F(HudStatus, RecoverHintNamesTheKeyBoundToRecover) {
    EXPECT_EQ(TagStack::recover_text(), "R\u00a0: remettre la voiture sur la route");
    auto& map = kv::InputMap::instance();
    map.action_erase_event("recover", kv::InputBinding::key(KEY_R));
    map.action_add_event("recover", kv::InputBinding::key(KEY_W));
    EXPECT_EQ(TagStack::recover_text(), "W\u00a0: remettre la voiture sur la route");
    auto* tags = add<TagStack>();
    EXPECT_EQ(tags->recover_hint->find_child_as<kv::Label>("Text")->text(), TagStack::recover_text());
    map.action_erase_event("recover", kv::InputBinding::key(KEY_W));
    map.action_add_event("recover", kv::InputBinding::key(KEY_R + 1)); // S
    tags->show_recover(true);                                          // showing names the key bound now
    EXPECT_EQ(tags->recover_hint->find_child_as<kv::Label>("Text")->text(),
              "S\u00a0: remettre la voiture sur la route");
    map.action_erase_event("recover", kv::InputBinding::key(KEY_R + 1));
    tags->refresh_recover_text();
    // No key left (only the pad): the text as written.
    EXPECT_EQ(tags->recover_hint->find_child_as<kv::Label>("Text")->text(),
              "R\u00a0: remettre la voiture sur la route");
}

TEST_F(HudStatus, RecoverHintFitsItsSlotWithAnEllipsis) {
    auto* tags = add<TagStack>();
    tags->show_recover(true);
    auto* text = tags->recover_hint->find_child_as<kv::Label>("Text");
    tags->fit_recover(2000.f);
    const float natural = text->custom_minimum_size().x;
    EXPECT_GT(natural, 100.f);
    tags->fit_recover(120.f);
    auto box = tags->recover_hint->stylebox();
    EXPECT_FLOAT_EQ(text->custom_minimum_size().x, 120.f - box->minimum_size().x);
    EXPECT_TRUE(text->ellipsis());
    tags->fit_recover(0.f);
    EXPECT_FLOAT_EQ(text->custom_minimum_size().x, 0.f);
}

// The extent of the fill colour's vertices in a star row's shapes.
struct FillExtent {
    float min_x = 1e9f, max_x = -1e9f;
    int count = 0;
};
FillExtent fill_extent(const StarRow& row) {
    FillExtent e;
    const ShapeMesh mesh = row.build_mesh();
    for (size_t i = 0; i < mesh.vertex_count(); ++i) {
        if (mesh.colors()[i] != row.fill_color) continue;
        e.min_x = std::min(e.min_x, mesh.vertices()[i].x);
        e.max_x = std::max(e.max_x, mesh.vertices()[i].x);
        ++e.count;
    }
    return e;
}

TEST_F(HudStatus, StarsFillFractionallyFromTheLeft) {
    const glm::vec4 fill{1, 0.6f, 0, 1}, empty{0.3f, 0.3f, 0.3f, 1};
    auto* row = add<StarRow>();
    row->setup(28.f, fill, empty);
    EXPECT_EQ(row->combined_minimum_size(), glm::vec2(5 * 28 + 4 * 4, 28));
    row->set_size({156, 28});
    // A star's rightmost tip lies 0.951 of its radius right of its centre.
    const float tip = 14.f + 14.f * 0.951f;
    row->set_value(3.5); // three full stars and the left half of the fourth
    EXPECT_NEAR(fill_extent(*row).max_x, 3 * 32.f + 14.f, 0.01f);
    row->set_value(0.9995); // a full first star, its outline in the fill colour past the tip
    EXPECT_GT(fill_extent(*row).max_x, tip + 0.5f);
    EXPECT_LT(fill_extent(*row).max_x, 32.f);
    row->set_value(7.0);
    EXPECT_GT(fill_extent(*row).max_x, 4 * 32.f + tip + 0.5f);
    row->set_value(-1.0);
    EXPECT_EQ(fill_extent(*row).count, 0);
    EXPECT_DOUBLE_EQ(row->value(), 0.0); // -1 clamped
    row->set_value(7.0);
    EXPECT_DOUBLE_EQ(row->value(), 5.0);

    // A single star at 0.42 fills 42 % of its width, with an empty-coloured outline.
    auto* one = add<StarRow>();
    one->star_count = 1;
    one->setup(20.f, fill, empty, 0.f);
    one->set_size({20, 20});
    one->set_value(0.42);
    const FillExtent e = fill_extent(*one);
    EXPECT_NEAR(e.max_x, 0.42f * 20.f, 0.01f);
    EXPECT_GT(e.min_x, 0.f);
}

} // namespace
} // namespace korvane
