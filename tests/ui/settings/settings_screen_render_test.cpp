// Every page of the settings screen, and the licence view, drawn at 1280 x 720 over a dark
// evening colour (KORVANE_SHOT_DIR=<folder> keeps the pictures): the page in view is the
// one drawn, the backdrop dims what lies under the screen, and the rows' panel is the
// surface colour.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/viewport.h"
#include "engine/ui/gui.h"
#include "src/ui/settings/settings_screen.h"
#include "tests/support/gl_test_context.h"
#include "tests/ui/settings/settings_rig.h"

namespace korvane::test {
namespace {

class SettingsScreenRender : public kv::GlTestContext {
protected:
    kv::Image shoot(SettingsRig& rig, kv::Viewport& view, kv::Gui& gui, const std::string& name) {
        rig.frame();
        gui.layout();
        view.request_render();
        return render_shot(view, name);
    }
};

glm::vec4 to_float(glm::u8vec4 p) { return glm::vec4(p) / 255.f; }

TEST_F(SettingsScreenRender, EachPageAndTheLicenceView) {
    if (IsSkipped()) return;
    SettingsRig rig;
    const glm::vec4 evening{0.05f, 0.08f, 0.16f, 1.f};
    auto* view = rig.session.tree().root()->add_new_child<kv::Viewport>("View", glm::ivec2(1280, 720));
    view->use_3d = false;
    view->clear_color = evening;
    auto* gui = view->add_new_child<kv::Gui>();
    gui->set_size({1280.f, 720.f});
    gui->set_theme(rig.ui->theme_for_root());
    auto* screen = dynamic_cast<SettingsScreen*>(
        view->add_child(rig.session.tree().registry().instantiate(SettingsScreen::SCENE_PATH)));
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 30; ++i) // the fade in
        rig.frame();

    std::vector<kv::Image> shots;
    for (const char* page : {"image", "sound", "controls", "about"}) {
        ASSERT_TRUE(screen->open_page(page));
        shots.push_back(shoot(rig, *view, *gui, std::string("settings_") + page));
        ASSERT_FALSE(shots.back().empty());
    }
    screen->open_licence();
    shots.push_back(shoot(rig, *view, *gui, "settings_licence"));
    // The largest text: the screen is rebuilt at the new size.
    ASSERT_TRUE(screen->open_page("controls"));
    rig.store().set_value("image/text_size", std::string("tres_grand"));
    shots.push_back(shoot(rig, *view, *gui, "settings_controls_tres_grand"));
    for (size_t i = 1; i < shots.size(); ++i)
        EXPECT_GT(kv::Image::differing_share(shots[i - 1], shots[i], 8), 0.01) << i;

    const Tokens& t = rig.ui->tokens_for(screen);
    rig.store().set_value("image/text_size", std::string("normal"));
    const kv::Image& first = shots.front();
    // A corner outside the column: the scrim over the evening colour, darker than it.
    const glm::vec4 corner = to_float(first.pixel(4, 4));
    EXPECT_LT(corner.b, evening.b);
    // Inside the rows' panel, right of the rows' controls and below the last row.
    gui->layout();
    const kv::Rect2 content = *gui->rect_of("SettingsScreen/**/Content");
    const glm::vec4 inside = to_float(
        first.pixel(int(content.position.x + content.size.x - 6.f), int(content.position.y + content.size.y - 6.f)));
    const glm::vec4 surface = t.color("surface");
    const glm::vec4 scrim = t.color("bg_scrim");
    // The panel's colour over the scrim over the evening: not the bare scrim.
    EXPECT_GT(glm::length(glm::vec3(inside) - glm::vec3(corner)), 0.02f) << surface.a << " " << scrim.a;
}

} // namespace
} // namespace korvane::test
