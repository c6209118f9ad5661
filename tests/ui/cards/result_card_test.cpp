// The result card: its rows and quote, its fit within a tenth of the screen by the drop
// order, and its closing by time, click and accept key after the grace, on a fixed clock.

#include <algorithm>

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include "engine/scene/scene_tree.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "src/core/input_setup.h"
#include "src/core/ride_offer.h"
#include "src/core/ride_result.h"
#include "src/core/strings.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/hud/hud_layout.h"
#include "src/ui/kit/ui_kit.h"

namespace korvane {
namespace {

using Row = ResultCard::Row;

} // namespace
// This has to sit in korvane itself: googletest finds PrintTo through the namespace of its
// argument, and that lookup does not reach into an unnamed namespace. So the unnamed one is closed
// before it and opened again after it.
void PrintTo(const ResultCard::Row& r, std::ostream* os) {
    *os << "{" << r.label << ", " << r.value << ", " << r.kind << (r.muted ? ", muted" : "")
        << (r.danger ? ", danger" : "") << "}";
}
namespace {

// Goes through the string table and UiKit::format_int, so the expected rows do not hard-code the
// currency text or the digit grouping.
std::string fcfa(int64_t amount) { return Strings::t("hud.earnings", {{"amount", UiKit::format_int(amount)}}); }

// The plain case: no fees, tip or penalties, so the total equals the fare. Five stars with ride 7
// also fix the quote, dropoff.good.02 in the quote table below.
RideResult grid_result() {
    RideResult r;
    r.ride_id = 7;
    r.fare = 520;
    r.tip = 0;
    r.total = 520;
    r.stars = 5;
    r.rating_exact = 4.8;
    r.passenger_name = "";
    return r;
}

// Every kind of row and penalty the card can show.
RideResult rich_result() {
    RideResult r = grid_result();
    r.damage_fee = 100;
    r.approach_fee = 150;
    r.waiting_fee = 75;
    r.tip = 60;
    // The damage fee is not subtracted here, because 520 is already the fare after it. The sum is
    // 805.
    r.total = 520 + 150 + 75 + 60;
    r.stars = 3;
    // The 0.004 for time is there to be left out, so three of the four entries become penalties.
    r.breakdown = {{"collisions", 0.5}, {"hard_braking", 0.25}, {"time", 0.004}, {"accuracy", 0.75}};
    return r;
}

// The provider list is static and outlives a test, so it is cleared on entry and on exit. The
// clear on entry matters when an earlier test stopped at a failed ASSERT before its own last line.
TEST(ResultCardRows, FollowTheResultsMoneyDemandAndProviders) {
    ResultCard::clear_row_providers();
    // Without an offer there is no demand row. The tip row stays even at zero, but muted.
    EXPECT_EQ(ResultCard::rows_for(grid_result()),
              (std::vector<Row>{{"Course", fcfa(520), "money"}, {"Pourboire", fcfa(0), "money", true}}));

    RideOffer offer;
    offer.demand_multiplier = 1.3;
    RideResult rich = rich_result();
    // The fare is shown before damage, 520 + 100 = 620, and the fee comes last as a negative row.
    // That way the rows add up to the total: 620 + 150 + 75 + 60 - 100 = 805.
    EXPECT_EQ(ResultCard::rows_for(rich, &offer), (std::vector<Row>{
                                                      {"Course", fcfa(620), "money"},
                                                      {"Majoration forte demande", "×1,3", "note", true},
                                                      {"Frais d'approche", fcfa(150), "money"},
                                                      {"Attente", fcfa(75), "money"},
                                                      {"Pourboire", fcfa(60), "money"},
                                                      {"Frais de dégâts", "-" + fcfa(100), "money", false, true},
                                                  }));
    offer.demand_multiplier = 1.04; // rounds to 1,0: no demand row
    EXPECT_EQ(ResultCard::rows_for(rich, &offer).size(), 5u);

    // Providers add rows of their own kind, once each, and only while their owner keeps them.
    auto extra = std::make_shared<const ResultCard::RowProvider>([](const RideResult&) {
        // Asks for kind money and for danger on purpose: the card overrides both, while label,
        // value and muted pass through.
        return std::vector<Row>{{"Bonus", "+50\u00a0FCFA", "money", true, true}};
    });
    ResultCard::register_row_provider(extra);
    ResultCard::register_row_provider(extra);
    auto rows = ResultCard::rows_for(grid_result());
    // Two rows from the result and one from the provider; keeping the double registration would
    // make four.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back(), (Row{"Bonus", "+50\u00a0FCFA", "provider", true, false}));
    // Letting go of the pointer is enough to end the provider, so the list must not hold a strong
    // reference of its own.
    extra.reset();
    EXPECT_EQ(ResultCard::rows_for(grid_result()).size(), 2u);
    ResultCard::clear_row_providers();
}

TEST(ResultCardRows, TheSameRideAlwaysGetsTheSameQuote) {
    struct Case {
        int64_t stars, ride_id;
        const char* key;
    };
    // The stars pick the group: 4 and 5 are good, 3 is ok, 1 and 2 are bad. The ride id picks the
    // line within it, and a zero or negative id must still give a valid number.
    for (const Case& c : {Case{5, 7, "dropoff.good.02"}, Case{4, 9, "dropoff.good.01"}, Case{3, 7, "dropoff.ok.02"},
                          Case{1, 0, "dropoff.bad.01"}, Case{2, -5, "dropoff.bad.01"}}) {
        RideResult r;
        r.stars = c.stars;
        r.ride_id = c.ride_id;
        EXPECT_EQ(ResultCard::quote_key(r), c.key) << c.stars << " stars, ride " << c.ride_id;
    }
}

// Drives a real card in a small scene tree. Time passes only through frame(), so the countdown and
// the grace can be tested to the frame without sleeping. The node pointers are borrowed from the
// tree.
class ResultCardView : public ::testing::Test {
protected:
    void SetUp() override {
        InputSetup::ensure_registered();
        gui = tree.root()->add_new_child<kv::Gui>();
        gui->set_size({1280, 720});
        slot = tree.root()->add_new_child<kv::Control>("left_panel");
        slot->mouse_filter = kv::MouseFilter::IGNORE;
        // A tenth of 1280 x 720 is 92160 square pixels, which at a width of 384 leaves 240 px of
        // height. The area limit therefore bites before the slot's own 288 px do.
        slot->set_rect(kv::Rect2(0, 86, 384, 288));
        card = slot->add_new_child<ResultCard>();
        card->dismissed.connect([this] { ++dismissals; });
        frame(0.0);
    }
    // Layout comes after processing, so that sizes and visibility read by a test reflect what this
    // frame changed.
    void frame(double dt) {
        tree.process_frame(dt, dt);
        gui->layout();
    }
    void run(double seconds) {
        // Rounds instead of truncating, because a product such as 2.95 * 60 may land just under
        // 177 and would lose a frame.
        const int frames = static_cast<int>(std::lround(seconds * 60.0));
        for (int i = 0; i < frames; ++i)
            frame(1.0 / 60.0);
    }
    // The frame of zero length lays the card out without using up any of its countdown.
    void show(const RideResult& r) {
        card->show_result(std::make_shared<RideResult>(r));
        frame(0.0);
    }
    // Returns whether the press was consumed. The release follows so that the key does not stay
    // held for a later press.
    bool press_accept() {
        kv::InputEvent e = kv::InputEvent::key(SDL_SCANCODE_E, true);
        tree.dispatch_input(e);
        tree.dispatch_input(kv::InputEvent::key(SDL_SCANCODE_E, false));
        return e.consumed;
    }
    // Searches at any depth below the card. The callers use the result unchecked, so the name must
    // exist.
    kv::Control* part(const char* name) { return kv::Control::find(card, std::string("**/") + name); }
    // The names of the droppable parts that are hidden, in the order they went.
    std::vector<std::string> hidden_parts() {
        std::vector<std::string> out;
        if (!part("Quote")->visible()) out.push_back("Quote");
        if (!part("Penalties")->visible()) out.push_back("Penalties");
        kv::Control* rows = part("Rows");
        // Walks from the last row to the first, since rows drop from the bottom up. The test comes
        // before the decrement, so an empty list ends at once despite the unsigned index.
        for (size_t i = rows->child_count(); i-- > 0;) {
            auto* row = static_cast<kv::Control*>(rows->child(i));
            if (!row->visible()) out.push_back(static_cast<kv::Label*>(row->child(0))->text());
        }
        return out;
    }

    kv::SceneTree tree;
    kv::Gui* gui = nullptr;
    kv::Control* slot = nullptr;
    ResultCard* card = nullptr;
    int dismissals = 0;
};

TEST_F(ResultCardView, ShowsTheResultWithItsPenaltiesAndQuote) {
    EXPECT_FALSE(card->visible());
    EXPECT_TRUE(card->panel_rect().size == glm::vec2(0.f));
    show(rich_result());
    ASSERT_TRUE(card->is_showing());
    EXPECT_EQ(static_cast<kv::Label*>(part("StarsLine"))->text(), "Correct, sans plus.");
    EXPECT_EQ(static_cast<kv::Label*>(part("Total"))->text(), fcfa(805));
    // Everything would pass its 240 px at 1280 x 720: the quote goes first.
    EXPECT_EQ(hidden_parts(), std::vector<std::string>{"Quote"});
    // Three penalties of at least 0.005, each as a caption and a minus value.
    kv::Control* penalties = part("Penalties");
    ASSERT_EQ(penalties->child_count(), 6u);
    EXPECT_EQ(static_cast<kv::Label*>(penalties->child(0))->text(), "Chocs");
    EXPECT_EQ(static_cast<kv::Label*>(penalties->child(1))->text(), "-0,5");
    // Index 5 is the value of the third pair, accuracy: the time entry before it took no place in
    // the grid.
    EXPECT_EQ(static_cast<kv::Label*>(penalties->child(5))->text(), "-0,75");
    // The panel stands in the slot, at the slot's width.
    const kv::Rect2 r = card->panel_rect();
    EXPECT_EQ(r.position, glm::vec2(0, 86));
    EXPECT_FLOAT_EQ(r.size.x, 384.f);

    show(grid_result()); // no penalty at all: no grid; a new result replaces the old one
    EXPECT_FALSE(part("Penalties")->visible());
    EXPECT_EQ(card->shown_rows().size(), 2u);
    // The quote hidden by the larger result is back, so visibility is worked out anew for each
    // result.
    EXPECT_TRUE(part("Quote")->visible());
    EXPECT_EQ(static_cast<kv::Label*>(part("Quote"))->text(), "Parfait, je reprendrai ton taxi.");
}

TEST_F(ResultCardView, DropsPartsInOrderToKeepWithinItsAreaBudget) {
    ResultCard::clear_row_providers();
    auto extra = std::make_shared<const ResultCard::RowProvider>([](const RideResult&) {
        return std::vector<Row>{{"Prime A", "+10\u00a0FCFA"}, {"Prime B", "+20\u00a0FCFA"}};
    });
    ResultCard::register_row_provider(extra);
    RideOffer offer;
    offer.demand_multiplier = 1.5;
    // Shorter room drops a longer prefix of the same order; the money rows never drop.
    const std::vector<std::string> order = {"Quote", "Penalties", "Prime B", "Prime A", "Majoration forte demande"};
    struct Case {
        glm::vec2 screen;
        float card_h; // the card's own height (the slot's)
    };
    std::vector<std::string> last_hidden;
    // The cases run from the most room to the least, which lets the loop demand that the number of
    // hidden parts never falls from one case to the next.
    for (const Case& c : {Case{{1280, 720}, 288}, Case{{1280, 720}, 230}, Case{{1280, 720}, 215},
                          Case{{1280, 720}, 200}, Case{{1024, 576}, 230}, Case{{1024, 576}, 185}}) {
        gui->set_size(c.screen);
        // The width and position come from the HUD layout for this screen; only the height is
        // replaced by the case's own.
        const kv::Rect2 slot_rect = HudLayout::result_rect(c.screen, {});
        slot->set_rect(kv::Rect2(slot_rect.position, {slot_rect.size.x, c.card_h}));
        frame(0.0);
        card->show_result(std::make_shared<RideResult>(rich_result()), std::make_shared<RideOffer>(offer));
        frame(0.0);
        const std::string label = std::to_string(int(c.screen.x)) + "/" + std::to_string(int(c.card_h));
        const std::vector<std::string> hidden = hidden_parts();
        // Must stop the test on failure, because the next line builds a range of this length from
        // the start of order. With one part hidden it compares with Quote alone.
        ASSERT_LE(hidden.size(), order.size()) << label;
        EXPECT_EQ(hidden, std::vector<std::string>(order.begin(), order.begin() + hidden.size())) << label;
        EXPECT_GE(hidden.size(), last_hidden.size()) << label;
        last_hidden = hidden;
        const kv::Rect2 panel = card->panel_rect();
        // The spare square pixel, and the half pixel below, absorb float rounding in the layout.
        EXPECT_LE(panel.size.x * panel.size.y, 0.1f * c.screen.x * c.screen.y + 1.f) << label;
        EXPECT_LE(panel.size.y, c.card_h + 0.5f) << label;
        for (const char* money : {"Course", "Frais d'approche", "Attente", "Pourboire", "Frais de dégâts"})
            EXPECT_TRUE(std::ranges::any_of(card->shown_rows(), [&](const Row& r) { return r.label == money; }))
                << money << " at " << label;
    }
    // The tightest case has to use up the whole order, otherwise the later drops would go
    // untested.
    EXPECT_EQ(last_hidden, order);
    ResultCard::clear_row_providers();
}

TEST_F(ResultCardView, ClosesItselfAfterFourSecondsOnTheFrameClock) {
    show(grid_result());
    auto* bar = static_cast<kv::ProgressBar*>(part("Countdown"));
    EXPECT_DOUBLE_EQ(bar->value(), 4.0);
    run(1.0);
    EXPECT_NEAR(bar->value(), 3.0, 1e-6);
    // Now at 3.95 s, 237 frames in. The 0.05 s further down add the last three frames, to 240 or 4
    // s.
    run(2.95);
    EXPECT_TRUE(card->is_showing());
    EXPECT_EQ(dismissals, 0);
    run(0.05);
    EXPECT_FALSE(card->is_showing());
    EXPECT_FALSE(card->visible());
    EXPECT_EQ(dismissals, 1);
    // A closed card must not count on and report a second dismissal.
    run(1.0);
    EXPECT_EQ(dismissals, 1);
}

// The checks at 0.5 s and 0.7 s bracket the end of the grace. A press within it is left unconsumed
// as well as ignored.
TEST_F(ResultCardView, TheAcceptKeyClosesOnlyAfterTheGrace) {
    show(grid_result());
    run(0.5);
    EXPECT_FALSE(card->is_key_grace_over());
    EXPECT_FALSE(press_accept());
    EXPECT_TRUE(card->is_showing());
    run(0.2);
    EXPECT_TRUE(card->is_key_grace_over());
    EXPECT_TRUE(press_accept());
    EXPECT_FALSE(card->is_showing());
    EXPECT_EQ(dismissals, 1);

    // Without its own key (the HUD routes the key), the card never takes it.
    card->own_key = false;
    show(grid_result());
    // Well past the 0.7 s that sufficed above, so the refusal comes from own_key and not from the
    // grace.
    run(1.0);
    EXPECT_FALSE(press_accept());
    EXPECT_TRUE(card->is_showing());
}

TEST_F(ResultCardView, AClickOnThePanelClosesAndHidingTellsNoOne) {
    show(grid_result());
    const kv::Rect2 r = card->panel_rect();
    // No time has passed since the card was shown: unlike the key, a click has no grace to wait
    // for.
    kv::InputEvent press = kv::InputEvent::mouse_button(1, true, r.position.x + 10, r.position.y + 10);
    tree.dispatch_input(press);
    EXPECT_TRUE(press.consumed);
    EXPECT_FALSE(card->is_showing());
    EXPECT_EQ(dismissals, 1);

    show(grid_result());
    // Closes without emitting dismissed, so the count stays at the one from the click.
    card->hide_result();
    EXPECT_FALSE(card->is_showing());
    card->dismiss(); // nothing to dismiss any more
    EXPECT_EQ(dismissals, 1);
}

} // namespace
} // namespace korvane
