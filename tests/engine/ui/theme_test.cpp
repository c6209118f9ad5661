// Theme lookups through variations and restyling on a theme change.

#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"
#include "engine/ui/v_box.h"
#include "ui_test_shell.h"

namespace kv {
namespace {

class ThemeLookup : public UiTestShell {};

TEST_F(ThemeLookup, VariationsFallBackToTheirBaseThenTheNearestThemeUpTheTree) {
    auto theme = std::make_shared<Theme>();
    // The variation sets only font_hover_color itself. Asking it for font_color or the "normal"
    // box therefore has to go on to Button within the same theme.
    theme->set_type_variation("BUTTON_LIST", "Button");
    theme->set_color("Button", "font_color", {1, 0, 0, 1});
    theme->set_color("BUTTON_LIST", "font_hover_color", {0, 1, 0, 1});
    auto box = std::make_shared<StyleBox>();
    theme->set_stylebox("Button", "normal", box);

    auto* col = root()->add_new_child<VBox>("Col");
    col->set_theme(theme);
    auto* b = col->add_new_child<Button>("Entry", "Courses");
    b->set_theme_type_variation("BUTTON_LIST");
    EXPECT_EQ(b->theme_color("font_hover_color"), glm::vec4(0, 1, 0, 1)); // the variation's own
    EXPECT_EQ(b->theme_color("font_color"), glm::vec4(1, 0, 0, 1));       // from its base type
    // Compares pointers: the lookup must hand back the very box stored in the theme, not an equal
    // one.
    EXPECT_EQ(b->theme_stylebox("normal"), box);
    // What the nearest theme lacks comes from the engine default.
    EXPECT_EQ(b->theme_stylebox("focus"), Theme::engine_default()->stylebox("Button", "focus"));
    // A nearer theme wins; the Gui's theme serves controls with none of their own.
    auto inner = std::make_shared<Theme>();
    // This theme sets only the Button colour and does not declare BUTTON_LIST. Blue must still
    // beat the red of the farther theme on col.
    inner->set_color("Button", "font_color", {0, 0, 1, 1});
    b->set_theme(inner);
    EXPECT_EQ(b->theme_color("font_color"), glm::vec4(0, 0, 1, 1));
    // Added beside col, so col's theme is not on its path upwards. It is not a child of gui_
    // either, which shows that the Gui's theme applies without being an ancestor.
    auto* lone = root()->add_new_child<Label>("Lone", "x");
    auto gui_theme = std::make_shared<Theme>();
    gui_theme->set_color("Label", "font_color", {0.5f, 0.5f, 0.5f, 1});
    gui_->set_theme(gui_theme);
    EXPECT_EQ(lone->theme_color("font_color"), glm::vec4(0.5f, 0.5f, 0.5f, 1));
}

TEST_F(ThemeLookup, ATokensChangeRestylesAndRemeasuresEveryControlUnderTheTheme) {
    auto theme = std::make_shared<Theme>();
    theme->set_font_role("title", Theme::engine_default_font(), 20);
    auto* col = root()->add_new_child<VBox>("Col");
    col->set_theme(theme);
    auto* title = col->add_new_child<Label>("Title", "Douala");
    title->set_font_role("title");
    // The label gets its size during layout, so a frame has to run before the height is read, and
    // another one after the theme changes.
    frame();
    float before = title->size().y;
    theme->set_font_role("title", Theme::engine_default_font(), 40);
    // The test announces the edit itself, after the role holds its new size. Controls that restyle
    // on this signal then read 40, not 20.
    theme->emit_changed();
    frame();
    // Stops the test before the next line dereferences the font.
    ASSERT_NE(title->font(), nullptr);
    // "Douala" fits one line, so the height must equal exactly one line height at size 40, with
    // nothing left over from the layout at 20.
    EXPECT_EQ(title->size().y, float(title->font()->metrics(40).line_height));
    EXPECT_GT(title->size().y, before);
}

} // namespace
} // namespace kv
