// The HUD's widgets drawn at 1280 x 720 with the brand theme and the real fonts, each about
// where the HUD puts it: the status line and tags, the guidance strip, the speed block, the
// hint line over the minimap disc, the phone chip, a row of chip glyphs and star rows.
// KORVANE_SHOT_DIR set: the picture is written there as hud_widgets.png.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/viewport.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/v_box.h"
#include "src/core/brand_config.h"
#include "src/core/ride.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hint_line.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/hud/speed_block.h"
#include "src/ui/hud/status_line.h"
#include "src/ui/hud/tag_stack.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/chip_glyph.h"
#include "src/ui/kit/direction_arrow.h"
#include "src/ui/kit/star_row.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/minimap/minimap_disc.h"
#include "tests/support/gl_test_context.h"

namespace korvane {
namespace {

glm::vec4 to_float(glm::u8vec4 p) { return glm::vec4(p) / 255.f; }

void expect_color(const kv::Image& img, int x, int y, const glm::vec4& want, const char* what) {
    const glm::vec4 got = to_float(img.pixel(x, y));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 3.f / 255.f) << what << " channel " << i;
}

class HudWidgetsRender : public kv::GlTestContext {};

TEST_F(HudWidgetsRender, EveryWidgetDrawsInItsPlaceWithTheBrandTheme) {
    if (IsSkipped()) return;
    kv::SceneTree tree;
    auto* view = tree.root()->add_new_child<kv::Viewport>("Hud", glm::ivec2(1280, 720));
    view->use_3d = false;
    const glm::vec4 road{0.22f, 0.24f, 0.27f, 1.f};
    view->clear_color = road;
    auto* gui = view->add_new_child<kv::Gui>();
    gui->set_size({1280.f, 720.f});
    const Tokens tokens = BrandTheme::default_tokens(BrandConfig{});
    auto* root = view->add_new_child<kv::Control>("Root");
    root->set_theme(BrandTheme::build(BrandConfig{}, &tokens));
    root->set_size({1280.f, 720.f});

    auto* top_left = root->add_new_child<kv::VBox>("TopLeft");
    top_left->set_position({12, 12});
    top_left->set_separation(10);
    auto* status = top_left->add_new_child<StatusLine>();
    status->set_h_size_flags(kv::SIZE_SHRINK_BEGIN);
    status->reset(180);
    status->set_mode(false, false);
    status->show_time_left(27.3);
    status->show_earnings(12500);
    status->add_rating(4.0);
    status->add_rating(3.0);
    auto* tags = top_left->add_new_child<TagStack>();
    tags->show_overtime(true);
    tags->show_recover(true);
    tags->fit_recover(384.f);

    auto* car = view->add_new_child<kv::Node3D>("Car");
    auto* top_center = root->add_new_child<kv::Control>("TopCenter");
    top_center->set_position({384, 12});
    top_center->set_size({512, 50});
    auto* guidance = top_center->add_new_child<Guidance>();
    guidance->set_player(car);
    guidance->set_target({-120, 0, -340});
    auto ride = std::make_shared<Ride>();
    ride->offer = std::make_shared<RideOffer>();
    ride->offer->passenger_name = "Aïcha";
    guidance->begin_pickup(ride);

    auto* speed = root->add_new_child<SpeedBlock>();
    speed->set_speed(47.6);
    speed->set_street("Boulevard de la Liberté");
    speed->set_slot_width(384, UiTunables::SPEED_BLOCK_SLOT_SHARE);
    speed->set_position({1280 - 12 - 172, 600});

    auto* bottom_left = root->add_new_child<kv::VBox>("BottomLeft");
    bottom_left->set_position({12, 540});
    bottom_left->set_separation(HintLine::MAP_HINT_GAP);
    auto* hint = bottom_left->add_new_child<HintLine>();
    hint->refresh(false);
    hint->show(); // a district world's PC player sees it
    auto* disc = bottom_left->add_new_child<MinimapDisc>();

    auto* chip = root->add_new_child<PhoneChip>();
    chip->set_position({1280 - 12 - 29, 330});
    chip->unread_dot()->show();

    auto* glyphs = root->add_new_child<kv::HBox>("Glyphs");
    glyphs->set_position({420, 640});
    glyphs->set_separation(16);
    for (ChipGlyph::Kind kind : {ChipGlyph::Kind::CASH, ChipGlyph::Kind::CARD, ChipGlyph::Kind::BADGE,
                                 ChipGlyph::Kind::NO_BADGE, ChipGlyph::Kind::BACK})
        glyphs->add_new_child<ChipGlyph>()->setup(kind, tokens.color("text"), tokens.color("surface_solid"), 28.f);

    auto* stars = root->add_new_child<StarRow>("Stars");
    stars->setup(28.f, tokens.color("accent"), tokens.color("line"));
    stars->set_value(3.5);
    stars->set_position({420, 560});

    gui->layout();
    view->request_render();
    const kv::Image img = render_shot(*view, "hud_widgets");
    ASSERT_FALSE(img.empty());

    // The disc: solid surface at its centre, the road in the corners of its square.
    const kv::Rect2 d = disc->global_rect();
    expect_color(img, int(d.position.x + d.size.x / 2), int(d.position.y + d.size.y / 2), tokens.color("surface_solid"),
                 "disc centre");
    expect_color(img, int(d.position.x + 3), int(d.position.y + 3), road, "disc corner");
    // The star row: the first star full (accent), the fifth empty (line).
    const kv::Rect2 s = stars->global_rect();
    expect_color(img, int(s.position.x + 14), int(s.position.y + 16), tokens.color("accent"), "first star");
    const glm::vec4 line = tokens.color("line");
    expect_color(img, int(s.position.x + 4 * 32 + 14), int(s.position.y + 16), road * (1.f - line.a) + line * line.a,
                 "fifth star");
    // The guidance badge in the pickup colour, left in the strip.
    const kv::Rect2 a = guidance->arrow()->global_rect();
    expect_color(img, int(a.position.x + 3), int(a.position.y + a.size.y / 2), tokens.color("positive"), "badge");
}

} // namespace
} // namespace korvane
