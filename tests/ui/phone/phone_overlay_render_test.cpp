// The phone panel open on a 1280 x 720 driving screen (KORVANE_SHOT_DIR=<folder> keeps the
// picture): the bezel and the phone's home page docked right, the screen left of it as it was.
#include <gtest/gtest.h>

#include "engine/render/viewport.h"
#include "engine/ui/gui.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/phone/phone_screen.h"
#include "tests/support/gl_test_context.h"
#include "tests/ui/phone/phone_rig.h"

namespace korvane::test {
namespace {

class PhoneOverlayRender : public kv::GlTestContext {};

TEST_F(PhoneOverlayRender, TheOpenPanelShowsThePhonesPicture) {
    if (IsSkipped()) return;
    PhoneRig rig;
    PhoneScreen::register_scene(rig.session.tree().registry());
    const glm::vec4 evening{0.05f, 0.08f, 0.16f, 1.f};
    auto* view = rig.session.tree().root()->add_new_child<kv::Viewport>("View", glm::ivec2(1280, 720));
    view->use_3d = false;
    view->clear_color = evening;
    auto* gui = view->add_new_child<kv::Gui>();
    gui->set_theme(rig.ui->theme_for_root());
    auto* overlay = view->add_new_child<PhoneOverlay>();
    overlay->layout({1280.f, 720.f}, Insets{});
    rig.phone().register_defaults();
    rig.phone().open();
    for (int i = 0; i < 30; ++i)
        rig.frame();
    auto* screen = dynamic_cast<PhoneScreen*>(rig.ui->phone_screen());
    ASSERT_NE(screen, nullptr);
    render_shot(*screen, "phone_screen_in_panel");
    gui->layout();
    view->request_render();
    const kv::Image shot = render_shot(*view, "phone_overlay_pc");
    ASSERT_FALSE(shot.empty());
    const kv::Rect2 panel = overlay->panel_rect();
    const kv::Rect2 d = overlay->display_rect();
    auto colour = [&](glm::vec2 p) { return glm::vec3(glm::vec4(shot.pixel(int(p.x), int(p.y))) / 255.f); };
    // Left of the panel the screen keeps its colour; the display shows the phone's background,
    // and the bezel, lighter than both, frames it.
    EXPECT_LT(glm::length(colour({panel.position.x - 20.f, 360.f}) - glm::vec3(evening)), 0.02f);
    const glm::vec3 status = colour(panel.position + d.position + glm::vec2(d.size.x * 0.5f, 4.f));
    EXPECT_GT(glm::length(status - glm::vec3(evening)), 0.02f);
    const glm::vec3 bezel = colour(panel.position + glm::vec2(d.position.x * 0.5f, panel.size.y * 0.5f));
    EXPECT_GT(glm::length(bezel - glm::vec3(evening)), 0.02f);
}

} // namespace
} // namespace korvane::test
