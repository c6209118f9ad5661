// A small screen drawn through the GL backend offscreen, compared with a stored picture.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/v_box.h"
#include "tests/support/gl_test_context.h"

namespace kv {
namespace {

// The fallback "." resolves against the working directory, so without KORVANE_SOURCE_DIR the test
// finds its fixture only when started from the source root.
std::string source_dir() {
    const char* root = std::getenv("KORVANE_SOURCE_DIR");
    return root ? root : ".";
}

class ScreenRender : public GlTestContext {};

TEST_F(ScreenRender, ASmallMenuMatchesTheStoredPicture) {
    SceneTree tree;
    auto* view = tree.root()->add_new_child<Viewport>("Menu", glm::ivec2(240, 200));
    view->use_3d = false;
    view->clear_color = {0.05f, 0.06f, 0.08f, 1.f};
    view->update_mode = ViewportUpdate::ONCE;
    auto* gui = view->add_new_child<Gui>();
    auto* panel = view->add_new_child<Panel>("Card");
    panel->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT, 10.f);
    auto* margin = panel->add_new_child<MarginContainer>("Margin");
    margin->set_margin_all(8.f);
    auto* col = margin->add_new_child<VBox>("Col");
    col->set_separation(6);
    auto* title = col->add_new_child<Label>("Title", "Pause \u2014 Akwa");
    title->set_font_size_override(20);
    auto* resume = col->add_new_child<Button>("Resume", "Reprendre");
    col->add_new_child<Button>("Quit", "Quitter")->set_disabled(true);
    auto* rain = col->add_new_child<CheckBox>("Rain", "Pluie");
    rain->set_pressed(true);
    auto* bar = col->add_new_child<ProgressBar>("Fuel");
    bar->set_show_percentage(false);
    bar->set_custom_minimum_size({0, 6});
    bar->set_value(62);
    // A zero delta runs the frame's work without advancing time, so nothing in the picture depends
    // on a clock. Focus is taken afterwards, and since no other process_frame follows, layout() is
    // called by hand before drawing.
    tree.process_frame(0.0, 0.0);
    resume->grab_focus();
    gui->layout();

    // The {64, 64} passed here is separate from the 240 x 200 of the Menu viewport, and the
    // picture is read from that viewport.
    renderer_->render_frame(tree.root(), {64, 64});
    Image shot = view->get_image();
    ASSERT_EQ(shot.width(), 240);
    std::string fixture = source_dir() + "/tests/fixtures/render/ui_menu.png";
    // With KORVANE_UPDATE_FIXTURES set, the new shot replaces the stored picture and is then
    // loaded back below, so that run compares the shot with itself after a trip through PNG. A
    // failed write stops the test here.
    if (std::getenv("KORVANE_UPDATE_FIXTURES")) {
        ASSERT_TRUE(shot.save_png(fixture));
    }
    auto expected = Image::load(fixture);
    ASSERT_TRUE(expected.has_value()) << "missing " << fixture;
    double share = Image::differing_share(shot, *expected, 12);
    // The shot goes to the temporary folder, never over the fixture, so a mismatch can be
    // inspected without losing the reference.
    if (share > 0.01) shot.save_png(::testing::TempDir() + "ui_menu_actual.png");
    EXPECT_LT(share, 0.01) << "picture differs; actual written to " << ::testing::TempDir();
}

} // namespace
} // namespace kv
