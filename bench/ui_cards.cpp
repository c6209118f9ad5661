// The cards' share of a frame on the CPU: one frame of the notification stack holding the
// offer card (its clock and bar running) and a cash collection's choice card (rebuilt from
// its record every frame), with the result card counting down in the left panel: the
// frame's process pass, the layout and the draw list of the interface. The arm "cards" at 0
// runs the same tree with every card hidden, so the pair gives what the cards cost.

#include <memory>

#include <benchmark/benchmark.h>

#include "engine/render/canvas.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/ui/cards/choice_card.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/notification_stack.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"

namespace {

using korvane::NotificationRef;
using korvane::PhoneNotification;

struct Cards {
    kv::SceneTree tree;
    kv::Gui* gui = nullptr;
    std::shared_ptr<korvane::NotificationCenter> centre = std::make_shared<korvane::NotificationCenter>();
    korvane::NotificationStack* stack = nullptr;
    korvane::RideCard* ride = nullptr;
    korvane::ChoiceCard* choice = nullptr;
    korvane::ResultCard* result = nullptr;
    std::shared_ptr<korvane::RideOffer> offer = std::make_shared<korvane::RideOffer>();
    double cash_left = 6.0;

    explicit Cards(bool shown) {
        centre->now_msec_source = [] { return int64_t{0}; };
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        auto* top_right = tree.root()->add_new_child<kv::Control>("top_right");
        top_right->set_rect(kv::Rect2(896, 0, 384, 288));
        auto s = std::make_unique<korvane::NotificationStack>();
        s->set_center(centre);
        stack = static_cast<korvane::NotificationStack*>(top_right->add_child(std::move(s)));
        ride = static_cast<korvane::RideCard*>(stack->add_persistent(std::make_unique<korvane::RideCard>()));
        choice = static_cast<korvane::ChoiceCard*>(stack->add_persistent(std::make_unique<korvane::ChoiceCard>()));
        stack->register_card_builder("offer", [this](const NotificationRef& n) {
            ride->bind(n);
            ride->show_offer(offer);
            return ride;
        });
        stack->register_card_builder("cash", [this](const NotificationRef& n) {
            choice->bind(n);
            return choice;
        });
        auto* left_panel = tree.root()->add_new_child<kv::Control>("left_panel");
        left_panel->set_rect(kv::Rect2(0, 86, 384, 288));
        result = static_cast<korvane::ResultCard*>(left_panel->add_child(std::make_unique<korvane::ResultCard>()));
        result->own_key = false;
        tree.process_frame(0.0, 0.0);
        if (!shown) return;

        offer->passenger_name = "Awa";
        offer->pickup_street = "Rue des Palmiers";
        offer->dest_street = "Avenue des Cocotiers";
        offer->est_fare = 640;
        offer->ttl = 1e9; // the offer stays for the whole run
        NotificationRef o = PhoneNotification::make("offer", "courses", PhoneNotification::Priority::URGENT, "Awa");
        o->countdown = PhoneNotification::Countdown{15.0, 15.0};
        centre->post(o);
        NotificationRef c = PhoneNotification::make("cash", "courses", PhoneNotification::Priority::URGENT, "Cash");
        c->countdown = PhoneNotification::Countdown{6.0, 6.0};
        c->follow = [this] { return std::optional<double>(cash_left); };
        c->actions.push_back(PhoneNotification::action("confirm_cash", "Encaisser", "accept_ride", nullptr));
        centre->post(c);
        auto r = std::make_shared<korvane::RideResult>();
        r->fare = 780;
        r->tip = 90;
        r->total = 870;
        r->stars = 4;
        r->breakdown = {{"collisions", 0.5}, {"hard_braking", 0.25}, {"time", 0.0}, {"accuracy", 0.3}};
        result->show_result(r);
        for (int i = 0; i < 60; ++i)
            frame();
    }
    void frame() {
        // The cash clock and the result card's time loop, so the cards keep changing.
        cash_left = cash_left > 0.2 ? cash_left - 1.0 / 60.0 : 6.0;
        if (result->is_showing() && result->elapsed_s() > 3.5)
            result->show_result(std::make_shared<korvane::RideResult>());
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        gui->layout();
    }
};

void BM_CardsFrame(benchmark::State& state) {
    Cards c(state.range(0) != 0);
    kv::Canvas canvas;
    for (auto _ : state) {
        c.frame();
        canvas.clear();
        c.gui->draw(canvas);
        benchmark::DoNotOptimize(canvas.indices().data());
    }
    state.counters["commands"] = double(canvas.commands().size());
}
BENCHMARK(BM_CardsFrame)->ArgName("cards")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
