// The HUD's cards drawn over the grid town at 1280 x 720 with the GL backend (offscreen):
// the offer card of a real offer, a cash collection's choice card beside it, and the result
// card of a ride. Each card must change the picture inside its rectangle and nowhere else.
// With KORVANE_SHOT_DIR set, the pictures are also written there as PNG files for a look.

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/gui.h"
#include "src/core/game_state.h"
#include "src/core/ride_result.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hud/hud.h"
#include "src/world/world_root.h"
#include "tests/support/run_until.h"
#include "tests/ui/hud/hud_world_render.h"

namespace korvane {
namespace {

// Mean absolute difference of two pictures over a rectangle (the whole picture when empty),
// optionally leaving a rectangle out.
double mean_diff(const kv::Image& a, const kv::Image& b, kv::Rect2 inside, kv::Rect2 outside = {}) {
    if (inside.size.x <= 0.f) inside = kv::Rect2(0.f, 0.f, float(a.width()), float(a.height()));
    double sum = 0.0;
    int n = 0;
    for (int y = int(inside.position.y); y < int(inside.position.y + inside.size.y) && y < a.height(); ++y)
        for (int x = int(inside.position.x); x < int(inside.position.x + inside.size.x) && x < a.width(); ++x) {
            if (outside.size.x > 0.f && outside.contains({float(x) + 0.5f, float(y) + 0.5f})) continue;
            const glm::ivec4 d = glm::ivec4(a.pixel(x, y)) - glm::ivec4(b.pixel(x, y));
            sum += (std::abs(d.r) + std::abs(d.g) + std::abs(d.b)) / 3.0;
            ++n;
        }
    return n ? sum / n : 0.0;
}

class CardLook : public HudWorldRender {
protected:
    void SetUp() override {
        HudWorldRender::SetUp();
        if (IsSkipped()) return;
        CliFlags::set_test_args({"--district=grid", "--profile=pc"});
        open_world(WorldRoot::make_grid_scene(), {1280, 720}, {&RideCard::register_scene, &ResultCard::register_scene});
        if (HasFatalFailure()) return;
        game->start_shift();
    }
    bool run_until(const std::function<bool()>& done, double max_s) {
        return test::run_until(done, max_s, [this] { step(); });
    }
    void run(double s) {
        run_until([] { return false; }, s);
    }
    kv::Control* find(const char* name) const { return kv::Control::find(hud, std::string("**/") + name); }
    // The picture laid out and at a fixed shader time.
    kv::Image shoot(const std::string& name) {
        gui->layout();
        renderer_->set_shader_time(10.0);
        view->request_render();
        return HudWorldRender::shoot(name);
    }
    // The picture with `card` shown and hidden: the card changes its rectangle and nothing else.
    void expect_drawn_alone(kv::Control* card, const std::string& name) {
        const kv::Rect2 r = card->global_rect();
        const kv::Image with = shoot(name);
        card->hide();
        const kv::Image without = shoot(name + "_hidden");
        card->show();
        EXPECT_GT(mean_diff(with, without, r), 8.0) << name << " drew little inside its rectangle";
        EXPECT_LT(mean_diff(with, without, {}, r), 0.05) << name << " drew outside its rectangle";
    }
};

TEST_F(CardLook, OfferChoiceAndResultCardsDrawOverTheTown) {
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(run_until([&] { return find("RideCard") && find("RideCard")->is_visible_in_tree(); }, 6.0));
    run(0.6); // the enter motion is over
    expect_drawn_alone(find("RideCard"), "card_offer");

    // A cash collection staged beside the offer: two urgent cards, the newer one on top.
    NotificationCenter* centre = NotificationCenter::of_hub();
    ASSERT_NE(centre, nullptr);
    NotificationRef cash =
        PhoneNotification::make("cash", "courses", PhoneNotification::Priority::URGENT, "Encaisser les espèces");
    cash->countdown = PhoneNotification::Countdown{6.0, 4.2};
    cash->actions.push_back(PhoneNotification::action("confirm_cash", "Encaisser", "accept_ride", nullptr));
    centre->post(cash);
    run(0.6);
    kv::Control* choice = find("ChoiceCard");
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(choice->is_visible_in_tree());
    EXPECT_LT(choice->global_rect().position.y, find("RideCard")->global_rect().position.y);
    expect_drawn_alone(choice, "card_choice");
    centre->dismiss(cash->id);

    // A ride's result in the left panel.
    auto* result_card = dynamic_cast<ResultCard*>(find("ResultCard"));
    ASSERT_NE(result_card, nullptr);
    auto result = std::make_shared<RideResult>();
    result->ride_id = 4;
    result->fare = 780;
    result->damage_fee = 100;
    result->tip = 90;
    result->total = 870;
    result->stars = 4;
    result->rating_exact = 3.9;
    result->breakdown = {{"collisions", 0.5}, {"hard_braking", 0.25}, {"time", 0.0}, {"accuracy", 0.3}};
    result->passenger_name = "Awa";
    result_card->show_result(result);
    run(1.0); // the fade and the stars' fill are over
    ASSERT_TRUE(result_card->is_showing());
    kv::Control* panel = find("ResultPanel");
    const kv::Rect2 r = panel->global_rect();
    EXPECT_LE(r.size.x * r.size.y, 0.1f * 1280.f * 720.f + 1.f);
    expect_drawn_alone(panel, "card_result");
}

} // namespace
} // namespace korvane
