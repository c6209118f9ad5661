// The phone's home page drawn offscreen on PC and on the phone profile
// (KORVANE_SHOT_DIR=<folder> keeps the pictures): the built-in apps' locked tiles, an open
// app with a badge and a recent, in the grid and in the list.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/support/gl_test_context.h"
#include "tests/ui/phone/phone_rig.h"
#include "tests/ui/phone/scripted_app.h"

namespace korvane::test {
namespace {

class PhoneRender : public kv::GlTestContext {
protected:
    kv::Image home(const char* profile, const std::string& name) {
        PhoneRig rig({profile, "--district=grid"});
        PhoneScreen::register_scene(rig.session.tree().registry());
        auto* screen = dynamic_cast<PhoneScreen*>(rig.ui->phone_screen());
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr) return {};
        auto app = scripted("messages");
        app->title_key = "app.messages.title";
        app->count = 12;
        rig.phone().register_app(app, 200);
        rig.phone().register_defaults();
        rig.phone().open_app("messages");
        rig.phone().open();
        screen->set_pixel_size({292, 633}); // the display on a 1280 x 720 window
        for (int i = 0; i < 3; ++i)
            rig.frame();
        shell_tokens = screen->shell->tokens();
        return render_shot(*screen, name);
    }
    Tokens shell_tokens;
};

glm::vec4 at(const kv::Image& img, float fx, float fy) {
    return glm::vec4(img.pixel(int(fx * float(img.width() - 1)), int(fy * float(img.height() - 1)))) / 255.f;
}

TEST_F(PhoneRender, HomePageOnPcAndOnThePhoneProfile) {
    if (IsSkipped()) return;
    const kv::Image pc = home("--profile=pc", "phone_home_pc");
    const kv::Image phone = home("--profile=phone", "phone_home_phone");
    ASSERT_FALSE(pc.empty());
    ASSERT_FALSE(phone.empty());
    EXPECT_EQ(pc.width(), 292);
    EXPECT_EQ(pc.height(), 633);
    EXPECT_GT(kv::Image::differing_share(pc, phone, 8), 0.02);
    // The status bar and the page's left margin share the phone's background.
    const glm::vec4 corner = at(pc, 0.5f, 0.01f);
    EXPECT_LT(glm::length(glm::vec3(corner) - glm::vec3(at(pc, 0.02f, 0.5f))), 0.05f);
    // The badge pill uses the accent colour somewhere in the top third of the tiles.
    int accent = 0;
    const glm::vec3 want = glm::vec3(shell_tokens.color("accent"));
    for (int y = 0; y < pc.height() / 2; ++y)
        for (int x = 0; x < pc.width(); ++x)
            if (glm::length(glm::vec3(glm::vec4(pc.pixel(x, y)) / 255.f) - want) < 0.06f) ++accent;
    EXPECT_GT(accent, 20);
}

} // namespace
} // namespace korvane::test
