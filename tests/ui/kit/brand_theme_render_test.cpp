// A small card drawn with the brand theme, then drawn again after the theme was refilled
// from an inverted brand record: the same controls show the new colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/theme.h"
#include "engine/ui/v_box.h"
#include "src/ui/kit/brand_theme.h"
#include "tests/support/gl_test_context.h"

using korvane::BrandColor;
using korvane::BrandConfig;
using korvane::BrandTheme;
using korvane::Tokens;
using korvane::UiProfile;

namespace {

class BrandThemeRender : public kv::GlTestContext {
protected:
    // Layout runs first, because the controls' rectangles must be current before the view is
    // drawn. The view is then asked for a new frame, so a second call shows the theme as it is by
    // then and not the earlier picture.
    kv::Image shoot(kv::Viewport& view, kv::Gui& gui, const char* name) {
        gui.layout();
        view.request_render();
        return render_shot(view, name);
    }
};

// Takes the record by value, so the pointers in the loop reach into the local copy and the
// caller's record keeps its colours. A channel of 30 becomes 225, and inverting twice gives the
// first value back. The subtraction yields an int, hence the casts inside the braces.
BrandConfig inverted(BrandConfig b) {
    for (BrandColor* c : {&b.color_primary, &b.color_secondary, &b.color_accent, &b.color_dark, &b.color_light})
        *c = BrandColor{static_cast<uint8_t>(255 - c->r), static_cast<uint8_t>(255 - c->g),
                        static_cast<uint8_t>(255 - c->b)};
    return b;
}

glm::vec4 to_float(glm::u8vec4 p) { return glm::vec4(p) / 255.f; }

} // namespace

TEST_F(BrandThemeRender, RefilledThemeRestylesTheSameCard) {
    if (IsSkipped()) return;
    kv::SceneTree tree;
    auto* view = tree.root()->add_new_child<kv::Viewport>("Card", glm::ivec2(480, 270));
    view->use_3d = false;
    view->clear_color = {0.5f, 0.5f, 0.5f, 1.f};
    auto* gui = view->add_new_child<kv::Gui>();
    gui->set_size({480.f, 270.f});

    // The tokens are built for a height of 720 although the view is only 270 high: sizes follow
    // the height passed here, not the view's.
    const Tokens tokens = Tokens::build(BrandConfig{}, UiProfile::Kind::PC, 720.0, 1.0, false);
    auto theme = BrandTheme::build(BrandConfig{}, &tokens);
    auto* panel = view->add_new_child<kv::Panel>("Panel");
    panel->set_theme(theme);
    panel->set_theme_type_variation(BrandTheme::PANEL_RAISED);
    panel->set_position({20.f, 20.f});
    panel->set_size({440.f, 230.f});
    auto* column = panel->add_new_child<kv::VBox>("Column");
    auto* title = column->add_new_child<kv::Label>("Title", "Course acceptée");
    title->set_theme_type_variation(BrandTheme::LABEL_TITLE);
    auto* fare = column->add_new_child<kv::Label>("Fare", "2 450 FCFA");
    fare->set_theme_type_variation(BrandTheme::LABEL_ACCENT);
    auto* accept = column->add_new_child<kv::Button>("Accept");
    accept->set_text("Accepter");
    accept->set_theme_type_variation(BrandTheme::BUTTON_PRIMARY);
    auto* decline = column->add_new_child<kv::Button>("Decline");
    decline->set_text("Refuser");
    decline->set_theme_type_variation(BrandTheme::BUTTON_GHOST);
    auto* cash = column->add_new_child<kv::CheckBox>("Cash");
    cash->set_text("Paiement en espèces");
    cash->set_pressed(true);
    auto* volume = column->add_new_child<kv::HSlider>("Volume");
    volume->set_custom_minimum_size({0.f, 24.f});
    volume->set_value(0.6);

    // The first picture has to be taken before the theme is refilled, since both pictures come
    // from the same controls.
    const kv::Image before = shoot(*view, *gui, "card_default");
    ASSERT_FALSE(before.empty());
    const glm::vec4 raised = tokens.color("raised");
    // The panel ends at x = 460 and y = 250, so this pixel lies 5 px inside its right edge and 10
    // px above its lower one.
    const glm::vec4 corner = to_float(before.pixel(455, 240)); // inside the panel, below its content
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(corner[i], raised[i], 2.f / 255.f) << i;

    const Tokens flipped = Tokens::build(inverted(BrandConfig{}), UiProfile::Kind::PC, 720.0, 1.0, false);
    // The theme object that the panel already holds is refilled in place, and no control is given
    // a theme again. Building a second theme here would leave the panel on the first and miss the
    // point of the test.
    BrandTheme::populate(*theme, flipped);
    const kv::Image after = shoot(*view, *gui, "card_inverted");
    const glm::vec4 corner_after = to_float(after.pixel(455, 240));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(corner_after[i], flipped.color("raised")[i], 2.f / 255.f) << i;
    // The panel covers 440 x 230 of the 480 x 270 pixels, about 78 percent, so a bound of 2
    // percent leaves wide room, yet two equal pictures fail it.
    EXPECT_GT(kv::Image::differing_share(before, after, 8), 0.02);
    // The grey around the card is the view's own and stays.
    EXPECT_EQ(before.pixel(5, 5), after.pixel(5, 5));
}
