// The rides app drawn inside the phone (KORVANE_SHOT_DIR=<folder> keeps the pictures): a
// district offer with its countdown, buttons, details and chips, then the ride panel while a
// late passenger is awaited and while the cash is collected.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "src/core/ride.h"
#include "src/core/ride_offer.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/support/gl_test_context.h"
#include "tests/ui/phone/courses_rig.h"

namespace korvane::test {
namespace {

class CoursesRender : public kv::GlTestContext {
protected:
    kv::Image shot(CoursesRig& rig, const std::string& name) {
        rig.screen->set_pixel_size({292, 633}); // the display on a 1280 x 720 window
        for (int i = 0; i < 3; ++i)
            rig.frame();
        return render_shot(*rig.screen, name);
    }
    // Pixels within `tolerance` of a colour.
    static int count_near(const kv::Image& img, const glm::vec4& colour, float tolerance = 0.06f) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (glm::length(glm::vec3(glm::vec4(img.pixel(x, y)) / 255.f) - glm::vec3(colour)) < tolerance) ++n;
        return n;
    }
};

TEST_F(CoursesRender, OfferWaitAndCashPanelsInsideThePhone) {
    if (IsSkipped()) return;
    // On PC the offer's buttons share a row and the whole offer fits; the phone stacks them.
    {
        CoursesRig pc;
        pc.use_town();
        pc.start(3);
        pc.open();
        ASSERT_TRUE(pc.session.wait_for_offer());
        pc.session.idle(6.0);
        const kv::Image offer = shot(pc, "courses_offer_pc");
        ASSERT_FALSE(offer.empty());
        EXPECT_GT(count_near(offer, pc.screen->shell->tokens().color("accent")), 200) << "the primary button";
    }
    CoursesRig rig({"--profile=phone", "--district=grid"});
    rig.use_town();
    rig.start(3);
    rig.open();
    ASSERT_TRUE(rig.session.wait_for_offer());
    rig.session.idle(6.0); // the bar a little under two thirds, still thin
    const kv::Image offer = shot(rig, "courses_offer_phone");
    ASSERT_FALSE(offer.empty());
    const Tokens tokens = rig.screen->shell->tokens();
    EXPECT_GT(count_near(offer, tokens.color("accent")), 200) << "the primary accept button";

    rig.session.last_offer->late_delay_s = 8.0;
    rig.session.last_offer->payment = RideOffer::PAY_CASH;
    ASSERT_TRUE(rig.tap("AcceptButton"));
    const glm::vec3 pickup = rig.session.node_pos(rig.game().ride()->offer->pickup_node);
    rig.session.drive_to(pickup, 20.0);
    rig.session.stop_at(pickup, 3.6);
    ASSERT_TRUE(rig.game().is_waiting());
    const kv::Image waiting = shot(rig, "courses_waiting");

    rig.session.idle(5.0);
    ASSERT_EQ(rig.game().state_name(), "ON_BOARD");
    rig.session.drive_to(rig.game().ride()->offer->dest_node, 20.0);
    for (int i = 0; i < 120 && !rig.game().is_collecting(); ++i)
        rig.session.report_at(rig.session.car());
    ASSERT_TRUE(rig.game().is_collecting());
    rig.session.idle(2.0);
    const kv::Image cash = shot(rig, "courses_cash");
    EXPECT_GT(kv::Image::differing_share(waiting, cash, 8), 0.02);
    EXPECT_GT(count_near(cash, tokens.color("accent")), 200) << "the primary cash button";
}

} // namespace
} // namespace korvane::test
