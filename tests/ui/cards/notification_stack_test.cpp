// The notification stack and its cards: at most two cards, urgent first, one unique slot
// name per card however many come and go, the sliding in and out, the countdown bar, the
// chips answering through the centre and the trimming to a short slot.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/platform/headless_platform.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "src/app/cli_flags.h"
#include "src/ui/cards/notification_card.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/notification_stack.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_tunables.h"
#include "tests/ui/hub/ui_fakes.h"

namespace korvane {
namespace {

using Priority = PhoneNotification::Priority;

class Stack : public ::testing::Test {
protected:
    void SetUp() override {
        centre->now_msec_source = [] { return int64_t{10000}; };
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        slot = tree.root()->add_new_child<kv::Control>("top_right");
        slot->mouse_filter = kv::MouseFilter::IGNORE;
        slot->set_rect(kv::Rect2(896, 0, 384, 288));
        auto s = std::make_unique<NotificationStack>();
        s->set_center(centre);
        stack = static_cast<NotificationStack*>(slot->add_child(std::move(s)));
        frame(0.0);
    }
    void frame(double dt) {
        tree.process_frame(dt, dt);
        gui->layout();
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0)); ++i)
            frame(1.0 / 60.0);
    }
    NotificationRef post(const std::string& kind, Priority p, const std::string& title,
                         std::vector<std::string> lines = {}) {
        NotificationRef n = PhoneNotification::make(kind, "courses", p, title, std::move(lines));
        centre->post(n);
        return n;
    }
    kv::Rect2 card_rect(int64_t id) { return stack->card_for(id)->global_rect(); }

    std::shared_ptr<NotificationCenter> centre = std::make_shared<NotificationCenter>();
    kv::SceneTree tree;
    kv::Gui* gui = nullptr;
    kv::Control* slot = nullptr;
    NotificationStack* stack = nullptr;
};

TEST_F(Stack, UrgentCardsSitOnTopAndTheOthersEightPixelsBelow) {
    NotificationRef offer = post("offer", Priority::URGENT, "Awa · ≈ 600 FCFA");
    NotificationRef message = post("message", Priority::NORMAL, "Message de Awa", {"J'arrive"});
    run(0.5);
    ASSERT_EQ(stack->cards().size(), 2u);
    EXPECT_EQ(stack->cards()[0], stack->card_for(offer->id));
    const kv::Rect2 top = card_rect(offer->id), below = card_rect(message->id);
    EXPECT_FLOAT_EQ(top.position.y, 0.f);
    EXPECT_FLOAT_EQ(below.position.y, top.position.y + top.size.y + 8.f);
    // Right-aligned in the slot, at 0.3 of the screen's width (the slot is as wide).
    EXPECT_FLOAT_EQ(top.position.x + top.size.x, 1280.f);
    EXPECT_FLOAT_EQ(top.size.x, 384.f);
    EXPECT_TRUE(stack->is_settled());

    // A press on a card's body (not a chip) hands its record on, to open its link.
    NotificationRef activated;
    stack->card_activated.connect([&](NotificationRef n) { activated = std::move(n); });
    kv::InputEvent press = kv::InputEvent::mouse_button(1, true, below.position.x + 30, below.position.y + 10);
    tree.dispatch_input(press);
    EXPECT_TRUE(press.consumed);
    EXPECT_EQ(activated, message);

    // A third record waits in the centre's queue: still two cards.
    post("toast", Priority::NORMAL, "Repère atteint");
    run(0.5);
    EXPECT_EQ(stack->cards().size(), 2u);
    EXPECT_EQ(static_cast<kv::Label*>(kv::Control::find(stack->cards()[1], "**/Title"))->text(), "Message de Awa");
}

TEST_F(Stack, AnUrgentRecordPushesAToastOutWhileItSlidesIn) {
    post("toast", Priority::NORMAL, "Un");
    NotificationRef second = post("toast", Priority::NORMAL, "Deux");
    run(0.5);
    ASSERT_TRUE(stack->is_settled());
    NotificationCard* pushed = stack->cards()[1];
    post("offer", Priority::URGENT, "Course");
    frame(1.0 / 60.0);
    EXPECT_FALSE(stack->is_settled());
    EXPECT_EQ(pushed->last_motion().kind, "exit");
    EXPECT_EQ(stack->cards()[0]->last_motion().kind, "enter");
    EXPECT_EQ(stack->cards()[1], stack->card_for(second->id));
    run(0.1);
    EXPECT_FALSE(stack->is_settled());
    run(0.3);
    EXPECT_TRUE(stack->is_settled());
    EXPECT_EQ(stack->cards().size(), 2u);
}

TEST_F(Stack, EverySlotHasItsOwnNameHoweverManyCardsComeAndGo) {
    // Eight records posted and ended within one exit motion: up to ten cards at once.
    for (int i = 0; i < 8; ++i) {
        NotificationRef n = post("toast", Priority::NORMAL, "t" + std::to_string(i));
        frame(1.0 / 60.0);
        centre->dismiss(n->id);
        frame(1.0 / 60.0);
    }
    post("toast", Priority::NORMAL, "a");
    post("toast", Priority::NORMAL, "b");
    frame(1.0 / 60.0);
    std::set<std::string> names;
    for (const auto& child : stack->children()) {
        EXPECT_TRUE(names.insert(child->name()).second) << child->name();
        EXPECT_EQ(child->name().rfind(NotificationStack::SLOT_NAME, 0), 0u) << child->name();
        EXPECT_LE(child->child_count(), 1u);
    }
    EXPECT_GT(names.size(), 6u);
    EXPECT_EQ(NotificationStack::slot_name(0), "NotificationSlot");
    EXPECT_EQ(NotificationStack::slot_name(5), "NotificationSlot6");
    // Once every exit is over only the two live cards keep a slot, under the first names.
    run(0.5);
    std::set<std::string> left;
    for (const auto& child : stack->children())
        left.insert(child->name());
    EXPECT_EQ(left.size(), 2u);
    EXPECT_TRUE(stack->is_settled());
}

TEST_F(Stack, TheBarDrainsAndTurnsUrgentFromFiveSecondsLeft) {
    NotificationRef n = post("wait", Priority::URGENT, "Attente");
    n->countdown = PhoneNotification::Countdown{15.0, 15.0};
    centre->refresh(n->id);
    NotificationCard* card = stack->card_for(n->id);
    struct Case {
        double left, ratio;
        bool urgent;
    };
    for (const Case& c : {Case{15.0, 1.0, false}, Case{6.0, 0.4, false}, Case{5.0, 1.0 / 3.0, true},
                          Case{4.9, 4.9 / 15.0, true}, Case{-1.0, 0.0, true}}) {
        n->countdown->left_s = c.left;
        frame(1.0 / 60.0);
        EXPECT_NEAR(card->bar_ratio(), c.ratio, 1e-6) << c.left;
        EXPECT_EQ(card->bar_is_urgent(), c.urgent) << c.left;
    }
    // A record that follows its owner reads the owner's seconds instead.
    double owner_left = 12.0;
    n->follow = [&owner_left] { return std::optional<double>(owner_left); };
    frame(1.0 / 60.0);
    EXPECT_NEAR(card->bar_ratio(), 12.0 / 15.0, 1e-6);
}

TEST_F(Stack, AChipAnswersItsRecordThroughTheCentre) {
    int accepted = 0;
    NotificationRef n = PhoneNotification::make("offer", "courses", Priority::URGENT, "Course", {"a", "b", "c"});
    n->actions.push_back(PhoneNotification::action("accept", "Accepter", "accept_ride", [&] { ++accepted; }));
    n->actions.push_back(PhoneNotification::action("decline", "Refuser", "secondary", nullptr));
    centre->post(n);
    run(0.5);
    NotificationCard* card = stack->card_for(n->id);
    // The centre cut the third line at posting.
    EXPECT_EQ(static_cast<kv::Label*>(kv::Control::find(card, "**/Line2"))->text(), "b");
    ASSERT_EQ(card->action_buttons().size(), 2u);
    kv::Button* accept = card->action_buttons()[0];
    EXPECT_EQ(accept->text().rfind("Accepter", 0), 0u);
    const kv::Rect2 r = accept->global_rect();
    tree.dispatch_input(kv::InputEvent::mouse_button(1, true, r.position.x + 5, r.position.y + 5));
    tree.dispatch_input(kv::InputEvent::mouse_button(1, false, r.position.x + 5, r.position.y + 5));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(n->result, "answered");
    EXPECT_TRUE(stack->cards().empty());
    run(0.5);
    EXPECT_EQ(stack->child_count(), 0u); // the plain card and its slot are gone
}

TEST_F(Stack, AShortSlotHidesTheSecondCardAndTrimsTheFirstsLines) {
    NotificationRef first = post("offer", Priority::URGENT, "Course", {"Départ", "Arrivée"});
    post("toast", Priority::NORMAL, "Repère atteint");
    run(0.5);
    NotificationCard* card = stack->card_for(first->id);
    const float full = card->size().y;
    auto* line1 = kv::Control::find(card, "**/Line1");
    auto* line2 = kv::Control::find(card, "**/Line2");
    slot->set_size({384, full + 4.f});
    stack->set_limit_to_slot(true);
    run(0.1);
    EXPECT_FALSE(stack->cards()[1]->parent_control()->visible());
    EXPECT_TRUE(line1->visible());
    EXPECT_TRUE(line2->visible());
    slot->set_size({384, full - 4.f});
    run(0.1);
    EXPECT_TRUE(line1->visible());
    EXPECT_FALSE(line2->visible());
    slot->set_size({384, 10.f});
    run(0.1);
    EXPECT_FALSE(line1->visible());
    EXPECT_TRUE(card->parent_control()->visible()); // the first card always shows
    stack->set_limit_to_slot(false);
    run(0.1);
    EXPECT_TRUE(line2->visible());
    EXPECT_TRUE(stack->cards()[1]->parent_control()->visible());
}

// A compact card (touch buttons shown, or a phone) widens to show its texts whole beside its
// chips, but one whose slot sits low enough for it to reach down into the road ahead (below
// the touch buttons) stops at the road's right edge and takes its narrow form instead: the
// texts wrap, the chips go under them, nothing is cut.
TEST(CardForms, ACompactCardThatSitsLowKeepsOutOfTheRoadAhead) {
    CliFlags::set_test_args({"--profile=phone"});
    kv::HeadlessPlatform platform;
    kv::Platform::install(&platform);
    {
        test::FakeUiParts fakes;
        kv::SceneTree tree;
        auto hub = std::make_unique<Ui>();
        hub->parts = fakes.make();
        tree.root()->add_child(std::move(hub));
        kv::Gui* gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        auto* slot = tree.root()->add_new_child<kv::Control>("top_right");
        slot->mouse_filter = kv::MouseFilter::IGNORE;
        auto centre = std::make_shared<NotificationCenter>();
        auto owned = std::make_unique<NotificationStack>();
        owned->set_center(centre);
        auto* stack = static_cast<NotificationStack*>(slot->add_child(std::move(owned)));
        NotificationRef n = PhoneNotification::make("offer", "courses", Priority::URGENT, "Course",
                                                    {"Approche 310 m · 3,8 km · 8 min · Espèces · Akwa"});
        n->actions.push_back(PhoneNotification::action("accept", "Accepter", "accept_ride", nullptr));
        n->actions.push_back(PhoneNotification::action("decline", "Refuser", "secondary", nullptr));
        centre->post(n);
        auto settle = [&] {
            for (int i = 0; i < 40; ++i) {
                tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
                gui->layout();
            }
        };
        const float road_right = 0.7f * 1280.f;
        slot->set_rect(kv::Rect2(896, 0, 384, 288));
        settle();
        NotificationCard* card = stack->card_for(n->id);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->is_compact());
        ASSERT_LE(card->global_rect().end().y, 0.2f * 720.f) << "the top card stays above the road";
        EXPECT_FALSE(card->is_narrow());
        EXPECT_LT(card->global_rect().position.x, road_right); // above the road it may widen

        // A second card under it reaches the road even though the stack's top does not.
        NotificationRef below = PhoneNotification::make("info", "messages", Priority::NORMAL, "Message de Prisca",
                                                        {"Merci d'être venu si vite, je suis un peu en retard."});
        centre->post(below);
        settle();
        NotificationCard* second = stack->card_for(below->id);
        ASSERT_NE(second, nullptr);
        ASSERT_GT(second->global_rect().end().y, 0.2f * 720.f);
        EXPECT_GE(second->global_rect().position.x, road_right - 0.5f);
        centre->dismiss(below->id);
        settle();

        slot->set_rect(kv::Rect2(896, 104, 384, 186));
        settle();
        EXPECT_GE(card->global_rect().position.x, road_right - 0.5f);
        EXPECT_TRUE(card->is_narrow());
        auto* line = dynamic_cast<kv::Label*>(kv::Control::find(card, "**/Line1"));
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->is_truncated());
    }
    kv::Platform::install(nullptr);
    CliFlags::set_test_args({});
}

// On a phone the chips turn into square icon buttons beside the texts, the bar runs under
// the whole card and the kind's icon gives way to the chips.
TEST(CardForms, ThePhoneProfileMakesTheCardCompact) {
    CliFlags::set_test_args({"--profile=phone"});
    kv::HeadlessPlatform platform;
    kv::Platform::install(&platform);
    {
        test::FakeUiParts fakes;
        kv::SceneTree tree;
        auto hub = std::make_unique<Ui>();
        hub->parts = fakes.make();
        Ui* ui = static_cast<Ui*>(tree.root()->add_child(std::move(hub)));
        tree.root()->add_new_child<kv::Gui>()->set_size({1280, 720});
        auto centre = std::make_shared<NotificationCenter>();
        NotificationRef n = PhoneNotification::make("offer", "courses", Priority::URGENT, "Course", {"Départ"});
        n->countdown = PhoneNotification::Countdown{15.0, 15.0};
        n->actions.push_back(PhoneNotification::action("accept", "Accepter", "accept_ride", nullptr));
        n->actions.push_back(PhoneNotification::action("decline", "Refuser", "secondary", nullptr));
        centre->post(n);
        auto* card = static_cast<NotificationCard*>(tree.root()->add_child(std::make_unique<NotificationCard>()));
        card->set_center(centre);
        card->bind(n);
        tree.process_frame(0.0, 0.0);
        ASSERT_TRUE(card->is_compact());
        kv::Control* body = kv::Control::find(card, "Body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(kv::Control::find(card, "Body/Row/Actions"), kv::Control::find(card, "**/Actions"));
        EXPECT_NE(kv::Control::find(card, "Body/CountdownHolder"), nullptr) << "the bar runs under the whole card";
        const float side = static_cast<float>(UiTunables::TOUCH_MIN * ui->tokens_for(card).reference_height);
        ASSERT_EQ(card->action_buttons().size(), 2u);
        for (kv::Button* chip : card->action_buttons()) {
            EXPECT_TRUE(chip->text().empty());
            EXPECT_EQ(chip->custom_minimum_size(), glm::vec2(side, side));
            EXPECT_TRUE(kv::Control::find(chip, "ChipIcon")->visible());
        }
        EXPECT_FALSE(kv::Control::find(card, "**/Icon")->visible());
        // The narrow form of the phone banner puts the chips under the texts.
        card->set_narrow(true);
        EXPECT_EQ(kv::Control::find(card, "Body/Actions"), kv::Control::find(card, "**/Actions"));
    }
    kv::Platform::install(nullptr);
    CliFlags::set_test_args({});
}

} // namespace
} // namespace korvane
