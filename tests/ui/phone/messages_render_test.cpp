// The messages app drawn in the phone (KORVANE_SHOT_DIR=<folder> keeps the pictures): the
// list with an unread thread, and the tips thread with its two quick replies and answered.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "src/ui/phone/apps/messages_app.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/support/gl_test_context.h"
#include "tests/ui/phone/phone_rig.h"

namespace korvane::test {
namespace {

class MessagesRender : public kv::GlTestContext {
protected:
    kv::Image shot(const PhoneApp::Route& route, const std::string& name, bool answer = false) {
        PhoneRig rig;
        PhoneScreen::register_scene(rig.session.tree().registry());
        auto* screen = dynamic_cast<PhoneScreen*>(rig.ui->phone_screen());
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr) return {};
        rig.phone().register_app(std::make_shared<MessagesApp>(), 200);
        ThreadStore& store = rig.threads();
        store.ensure_tips();
        store.add_line("Aïcha", "Bonsoir, je suis devant la pharmacie du Lac.");
        store.add_line("Aïcha", "D'accord, j'arrive.", ThreadStore::FROM_ME);
        store.add_line("Jean-Pierre", "Vous êtes encore loin ? Il commence à pleuvoir à Bonapriso.");
        store.mark_read("t_aicha");
        rig.phone().open_app(MessagesApp::APP_ID, route);
        if (answer) store.reply(ThreadStore::TIPS_ID, ThreadStore::REPLY_YES);
        screen->set_pixel_size({292, 633}); // the display on a 1280 x 720 window
        for (int i = 0; i < 4; ++i)
            rig.frame();
        accent = glm::vec3(screen->shell->tokens().color("accent"));
        return render_shot(*screen, name);
    }
    int accent_pixels(const kv::Image& img) const {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (glm::length(glm::vec3(glm::vec4(img.pixel(x, y)) / 255.f) - accent) < 0.06f) ++n;
        return n;
    }
    glm::vec3 accent{0.f};
};

TEST_F(MessagesRender, TheListAndTheTipsThread) {
    if (IsSkipped()) return;
    const kv::Image list = shot({}, "messages_list");
    const kv::Image tips = shot({{"thread", ThreadStore::TIPS_ID}}, "messages_tips_thread");
    const kv::Image answered = shot({{"thread", ThreadStore::TIPS_ID}}, "messages_tips_answered", true);
    ASSERT_FALSE(list.empty());
    ASSERT_FALSE(tips.empty());
    EXPECT_GT(kv::Image::differing_share(list, tips, 8), 0.05);
    EXPECT_GT(kv::Image::differing_share(tips, answered, 8), 0.05);
    // The one unread dot lights a few accent pixels on the list.
    EXPECT_GT(accent_pixels(list), 8);
}

} // namespace
} // namespace korvane::test
