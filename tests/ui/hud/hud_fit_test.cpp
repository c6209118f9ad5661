// The HUD in the smallest window it is laid out for (800 x 600), on both interface profiles:
// an offer card and a message card below it show every text whole and lie inside the safe
// frame.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "src/app/cli_flags.h"
#include "src/core/ride_offer.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/notification_stack.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "tests/fixtures/session_harness.h"
#include "tests/ui/hub/ui_fakes.h"

namespace korvane {
namespace {

// Posts one urgent offer with a countdown and one normal message to the hub's notification centre,
// lets the HUD run for a second, then walks the widgets of each card in its stack. The fixture
// sets the profile flag first, then adds the hub, the Gui and the scene registrations, and the HUD
// last. The test body runs once for each profile name given at the end.
constexpr double DT = 1.0 / 60.0;

std::shared_ptr<RideOffer> district_offer() {
    auto o = std::make_shared<RideOffer>();
    o->id = 7;
    o->passenger_name = "Awa";
    o->pickup_street = "Rue Joss";
    o->dest_street = "Boulevard de la Liberté";
    o->pickup_place = "akwa_market";
    o->pickup_label = "Akwa";
    o->dest_label = "Bonapriso";
    o->approach_m = 1240.0;
    o->est_fare = 2450;
    o->demand_multiplier = 1.3;
    o->ttl = 15.0;
    return o;
}

// Touching edges count as inside, with 0.01 of slack for float rounding: in the 800 wide window a
// right edge at 800.005 passes and one at 800.02 fails.
bool inside(const kv::Rect2& outer, const kv::Rect2& r) {
    return r.position.x >= outer.position.x - 0.01f && r.position.y >= outer.position.y - 0.01f &&
           r.end().x <= outer.end().x + 0.01f && r.end().y <= outer.end().y + 0.01f;
}

// The texts of the shown labels and chips under `node` that "…" cuts.
void collect_cut(const kv::Node* node, std::vector<std::string>& cut) {
    // A node that is no Control gives null here and is not skipped, so controls below it are still
    // searched.
    const auto* c = dynamic_cast<const kv::Control*>(node);
    // Returning here drops the whole subtree, so a text nobody can see never fails the test.
    if (c && !c->is_visible_in_tree()) return;
    if (const auto* l = dynamic_cast<const kv::Label*>(node); l && l->is_truncated()) cut.push_back(l->text());
    if (const auto* b = dynamic_cast<const kv::Button*>(node); b && b->is_truncated()) cut.push_back(b->text());
    for (const auto& child : node->children())
        collect_cut(child.get(), cut);
}

class HudFit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The flags come before the hub and the HUD are built; the parameter "phone" becomes
        // "--profile=phone".
        CliFlags::set_test_args({std::string("--profile=") + GetParam()});
        // The platform gets a raw pointer to a fixture member, so TearDown() puts null back before
        // that member is destroyed.
        kv::Platform::install(&platform);
        kv::Node* root = session.tree().root();
        auto hub = std::make_unique<Ui>();
        hub->parts = fakes.make();
        // This must follow the line above, which assigns all the parts, and come before the move
        // below, which empties `hub`.
        hub->parts.notifications = [] { return std::make_shared<NotificationCenter>(); };
        root->add_child(std::move(hub));
        gui = root->add_new_child<kv::Gui>();
        gui->set_size(SCREEN);
        session.tree().registry().register_scene(
            Hud::PAUSE_SCENE, [] { return std::unique_ptr<kv::Node>(std::make_unique<test::FakePauseOverlay>()); });
        RideCard::register_scene(session.tree().registry());
        hud = static_cast<Hud*>(root->add_child(std::make_unique<Hud>()));
        gui->layout();
    }
    void TearDown() override {
        CliFlags::set_test_args({});
        kv::Platform::install(nullptr);
    }
    // Laying out after every processed frame brings the rectangles up to date before they are
    // read. The 60 frames of 1/60 used below make one second, well short of the offer's 15.0
    // countdown.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            session.tree().process_frame(DT, DT);
            gui->layout();
        }
    }

    static constexpr glm::vec2 SCREEN{800.f, 600.f};
    // Members are destroyed in reverse order, so the session and its tree go before the fakes and
    // the platform declared above it.
    kv::HeadlessPlatform platform;
    test::FakeUiParts fakes;
    test::SessionHarness session;
    kv::Gui* gui = nullptr;
    Hud* hud = nullptr;
};

TEST_P(HudFit, OfferAndMessageCardsShowTheirTextsWholeInsideTheWindow) {
    NotificationCenter* centre = NotificationCenter::of_hub();
    ASSERT_NE(centre, nullptr);
    NotificationRef offer = PhoneNotification::make("offer", "courses", PhoneNotification::Priority::URGENT, "Offre");
    offer->payload = district_offer();
    offer->countdown = PhoneNotification::Countdown{15.0, 15.0};
    centre->post(offer);
    NotificationRef message = PhoneNotification::make("message", "messages", PhoneNotification::Priority::NORMAL,
                                                      "Message de Awa", {"Je suis devant la pharmacie"});
    centre->post(message);
    frames(60);

    NotificationStack* stack = hud->notification_stack;
    // Without this count an empty stack would skip the loop and pass with nothing checked.
    ASSERT_EQ(stack->cards().size(), 2u);
    ASSERT_TRUE(hud->ride_card->is_showing());
    const kv::Rect2 window(glm::vec2(0.f), SCREEN);
    for (NotificationCard* card : stack->cards()) {
        SCOPED_TRACE(card->name());
        ASSERT_TRUE(card->is_visible_in_tree());
        const kv::Rect2 r = card->global_rect();
        EXPECT_TRUE(inside(window, r)) << r.position.x << " " << r.position.y << " " << r.size.x << " " << r.size.y;
        std::vector<std::string> cut;
        collect_cut(card, cut);
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty vector.
        EXPECT_TRUE(cut.empty()) << cut.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, HudFit, ::testing::Values("pc", "phone"));

} // namespace
} // namespace korvane
