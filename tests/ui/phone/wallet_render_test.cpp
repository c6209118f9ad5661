// The wallet drawn inside the phone with three rides (KORVANE_SHOT_DIR=<folder> keeps the
// picture): the total in the accent colour at the top, the ride lines below it.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "src/core/shift_model.h"
#include "src/ui/phone/apps/wallet_app.h"
#include "src/ui/phone/phone_screen.h"
#include "src/ui/phone/phone_shell.h"
#include "tests/support/gl_test_context.h"
#include "tests/ui/phone/phone_rig.h"

namespace korvane::test {
namespace {

class WalletRender : public kv::GlTestContext {};

// Builds one finished ride. The exact rating is taken from the whole stars, so the two agree, and
// the rides share one length of 2300 m.
std::shared_ptr<RideResult> result(int64_t id, const char* name, int64_t total, int64_t stars) {
    auto r = std::make_shared<RideResult>();
    r->ride_id = id;
    r->passenger_name = name;
    r->total = total;
    r->stars = stars;
    r->rating_exact = double(stars);
    r->route_len_m = 2300.0;
    return r;
}

TEST_F(WalletRender, ThreeRidesUnderTheTotal) {
    if (IsSkipped()) return;
    PhoneModel::set_app_maker(WalletApp::APP_ID, [] { return std::make_shared<WalletApp>(); });
    PhoneRig rig;
    PhoneScreen::register_scene(rig.session.tree().registry());
    auto* screen = dynamic_cast<PhoneScreen*>(rig.ui->phone_screen());
    ASSERT_NE(screen, nullptr);
    rig.game().start_shift();
    auto* wallet = dynamic_cast<WalletApp*>(rig.phone().app(WalletApp::APP_ID).get());
    ASSERT_NE(wallet, nullptr);
    const char* places[][2] = {{"Akwa", "Bonanjo"}, {"Marché Central", "Deïdo"}, {"Bonapriso", "Bali"}};
    // The cast drops const from the shift, so the test can write results straight into it without
    // playing the rides.
    const auto ledger = std::const_pointer_cast<ShiftModel>(rig.game().shift());
    // Offer ids run from 1 to 3, the same as the ride ids of the results below. Ride 2, Brice's,
    // therefore has Marché Central and Deïdo as its places.
    for (int i = 0; i < 3; ++i) {
        auto o = std::make_shared<RideOffer>();
        o->id = i + 1;
        o->pickup_label = places[i][0];
        o->dest_label = places[i][1];
        wallet->remember_offer(o);
    }
    // The three totals add up to 5450. The cancel fee is a call of its own and carries no ride id.
    ledger->add_result(result(1, "Aïcha", 1500, 5));
    ledger->add_result(result(2, "Brice", 2450, 3));
    ledger->add_result(result(3, "Chantal", 1500, 4));
    ledger->add_cancel_fee(300);
    ASSERT_TRUE(rig.phone().open_app(WalletApp::APP_ID));
    screen->set_pixel_size({292, 633});
    for (int i = 0; i < 3; ++i)
        rig.frame();
    const Tokens tokens = screen->shell->tokens();
    const kv::Image img = render_shot(*screen, "phone_wallet");
    // The maker is set on PhoneModel itself and would outlast this test. It is cleared before the
    // picture is checked, because a failing ASSERT returns at once.
    PhoneModel::set_app_maker(WalletApp::APP_ID, nullptr);
    ASSERT_FALSE(img.empty());
    // The total's accent text sits in the top fifth; the raised ride panels fill the middle.
    const glm::vec3 accent = glm::vec3(tokens.color("accent"));
    const glm::vec3 raised = glm::vec3(tokens.color("raised"));
    // Counts the pixels in rows y0 up to but not including y1 whose colour is near the wanted one.
    // Alpha is dropped, and 0.06 on the 0 to 1 scale is about 15 steps of 255 in a single channel.
    auto count = [&](glm::vec3 want, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (glm::length(glm::vec3(glm::vec4(img.pixel(x, y)) / 255.f) - want) < 0.06f) ++n;
        return n;
    };
    // For a picture 292 wide and 633 high this looks at rows 0 to 125, and the next check at rows
    // 158 to 473, where it wants more than 5840 pixels.
    EXPECT_GT(count(accent, 0, img.height() / 5), 30);
    EXPECT_GT(count(raised, img.height() / 4, img.height() * 3 / 4), img.width() * 20);
}

} // namespace
} // namespace korvane::test
