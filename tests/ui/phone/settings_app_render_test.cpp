// The settings app drawn inside the phone on PC (KORVANE_SHOT_DIR=<folder> keeps the picture):
// the image page at the top, its heading in the text colour over the phone's background.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "tests/support/gl_test_context.h"
#include "tests/ui/phone/phone_settings_rig.h"

namespace korvane::test {
namespace {

class SettingsAppRender : public kv::GlTestContext {};

TEST_F(SettingsAppRender, TheImagePageHeadsThePhonesSettings) {
    if (IsSkipped()) return;
    PhoneSettingsRig rig;
    ASSERT_NE(rig.screen, nullptr);
    rig.open_app();
    rig.screen->set_pixel_size({292, 633}); // the display on a 1280 x 720 window
    for (int i = 0; i < 3; ++i)
        rig.frame();
    const kv::Image shot = render_shot(*rig.screen, "phone_settings_app");
    ASSERT_EQ(shot.width(), 292);

    auto* heading = dynamic_cast<kv::Label*>(rig.app().content()->find_child("Heading_image"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "Image");
    rig.screen->view_gui()->layout();
    const kv::Rect2 r = heading->global_rect();
    const glm::vec2 scale = glm::vec2(shot.width(), shot.height()) / PhoneScreen::LOGICAL_SIZE;
    const glm::vec3 ink = glm::vec3(rig.screen->shell->tokens().color("text"));
    int inked = 0;
    for (int y = int(r.position.y * scale.y); y < int((r.position.y + r.size.y) * scale.y); ++y)
        for (int x = int(r.position.x * scale.x); x < int((r.position.x + r.size.x) * scale.x); ++x)
            if (glm::length(glm::vec3(glm::vec4(shot.pixel(x, y)) / 255.f) - ink) < 0.1f) ++inked;
    EXPECT_GT(inked, 20);
    EXPECT_LT(r.position.y, PhoneScreen::LOGICAL_SIZE.y * 0.2f);
}

} // namespace
} // namespace korvane::test
