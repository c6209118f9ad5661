// The game notifier on real sessions: a grid-town or district session driven through the
// car's reports, with the centre ticked and the notifier polled every frame as the hub does.

#include "src/ui/cards/game_notifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "src/app/cli_flags.h"
#include "src/audio/ui_sound.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/cards/offer_text.h"
#include "src/ui/hub/ui.h"
#include "tests/fixtures/district_town.h"
#include "tests/fixtures/session_harness.h"
#include "tests/ui/hub/ui_fakes.h"

namespace korvane {
namespace {

using test::SessionHarness;
using Strings = std::vector<std::string>;

// The hub's frame work: the centre's tick, then the notifier's poll.
class CentreDriver : public kv::Node {
public:
    CentreDriver(NotificationCenter& c, GameNotifier& n) : kv::Node("CentreDriver"), centre_(c), notifier_(n) {
        // Turns on the per-frame callback; _process below is where the centre and the notifier get
        // their time.
        set_process(true);
    }

protected:
    void _process(double delta) override {
        centre_.tick(delta);
        notifier_.poll();
    }

private:
    // Plain references: the fixture frees the notifier and the centre before the harness whose
    // tree holds this node, so a destructor added here must not use them.
    NotificationCenter& centre_;
    GameNotifier& notifier_;
};

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads now_ms at each call and stands still unless a test changes that field.
        // Countdowns here move with the session's frames instead.
        centre.now_msec_source = [this] { return now_ms; };
        // The notifier keeps a pointer to the harness's game, so it is made after the harness and,
        // by the order of the fields, freed before it.
        notifier = std::make_unique<GameNotifier>(centre, &h.game());
        h.tree().root()->add_child(std::make_unique<CentreDriver>(centre, *notifier));
        centre.expired().connect([this](NotificationRef n) { expired_ids.push_back(n->id); });
        centre.answered().connect([this](NotificationRef, std::string a) { answers.push_back(a); });
    }

    // Swaps the grid for a small district written to disk and loaded back, then puts the car on
    // its spawn node. Call it before start_shift. A failed ASSERT leaves only this helper, so
    // callers must check HasFatalFailure() themselves.
    void use_district() {
        test::DistrictTown town;
        town.write_into(bundle);
        const auto data = DistrictData::load_from(bundle.write());
        ASSERT_NE(data, nullptr);
        auto graph = DistrictGraph::from_data(data);
        ASSERT_NE(graph, nullptr);
        h.game().set_world(graph);
        h.place_car(graph->positions[size_t(data->spawn.node)]);
    }

    NotificationRef live(int64_t id) { return centre.get_live(id); }
    // The EXPECT does not stop the test, so the result can still be null and callers assert it
    // before use.
    NotificationRef offer_record() {
        NotificationRef n = live(notifier->offer_id());
        EXPECT_NE(n, nullptr);
        return n;
    }
    // Titles of the live toasts, oldest first.
    Strings toasts() {
        // Going through the history with a live() filter leaves out toasts that have already
        // ended. Each entry is the title with the icon in brackets, so one comparison checks both.
        Strings out;
        for (const NotificationRef& n : centre.history())
            if (n->kind == "toast" && n->live()) out.push_back(n->title + " [" + n->icon + "]");
        return out;
    }
    Strings action_ids(const NotificationRef& n) {
        Strings out;
        for (const auto& a : n->actions)
            out.push_back(a.id);
        return out;
    }
    // Needs an accepted ride, as the ride is dereferenced without a check.
    glm::vec3 pickup() { return h.node_pos(h.game().ride()->offer->pickup_node); }

    test::BundleWriter bundle;
    SessionHarness h;
    NotificationCenter centre;
    std::unique_ptr<GameNotifier> notifier;
    int64_t now_ms = 50000;
    std::vector<int64_t> expired_ids;
    Strings answers;
};

TEST_F(NotifierTest, AGridOfferHasOneActionAndAcceptingItStartsTheRide) {
    h.game().start_shift();
    ASSERT_TRUE(h.wait_for_offer());
    NotificationRef n = offer_record();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, "offer");
    EXPECT_TRUE(n->urgent());
    EXPECT_EQ(action_ids(n), (Strings{"accept"}));
    EXPECT_EQ(n->actions[0].input_action, "accept_ride");
    EXPECT_EQ(n->actions[0].label, "Accepter");
    EXPECT_EQ(n->title, OfferText::title_line(h.last_offer.get()));
    EXPECT_EQ(n->lines, (Strings{h.last_offer->pickup_street + " → " + h.last_offer->dest_street}));
    EXPECT_EQ(n->link->route.at("screen"), "offer");
    // The cast throws unless the payload holds exactly this pointer type. Comparing pointers then
    // shows that the record carries the session's own offer, not a copy.
    EXPECT_EQ(std::any_cast<std::shared_ptr<RideOffer>>(n->payload), h.last_offer);
    EXPECT_TRUE(centre.owns_accept_decline());

    h.idle(1.0);
    // The near-zero tolerance means the record takes its seconds from the offer's ttl; a second
    // timer beside it could drift.
    EXPECT_NEAR(n->countdown->left_s, h.game().offer()->ttl, 1e-9) << "the bar drains with the session's clock";
    EXPECT_LT(n->countdown->left_s, n->countdown->total_s - 0.9);

    EXPECT_TRUE(centre.answer(n->id, "accept"));
    EXPECT_EQ(h.game().state_name(), "TO_PICKUP");
    EXPECT_EQ(n->result, "answered");
    EXPECT_EQ(notifier->offer_id(), 0);
    // The guard is asked at the same frozen instant as the answer, so no time has passed that
    // could end it.
    EXPECT_TRUE(centre.guard_active(now_ms));
    EXPECT_EQ(answers, (Strings{"accept"}));
}

TEST_F(NotifierTest, ADistrictOfferCanBeDeclinedFromItsRecord) {
    use_district();
    if (HasFatalFailure()) return;
    h.game().start_shift(5);
    ASSERT_TRUE(h.wait_for_offer());
    NotificationRef n = offer_record();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(action_ids(n), (Strings{"accept", "decline"}));
    EXPECT_EQ(n->actions[1].input_action, "secondary");
    ASSERT_EQ(n->lines.size(), 2u);
    EXPECT_EQ(n->lines[0], OfferText::route_line(h.last_offer.get()));
    // rfind from position 0 is a prefix test: only the start of the line is fixed, not the
    // distance or time after it.
    EXPECT_EQ(n->lines[1].rfind("Approche ", 0), 0u) << n->lines[1];

    EXPECT_TRUE(centre.answer(n->id, "decline"));
    EXPECT_EQ(h.game().state_name(), "IDLE");
    EXPECT_EQ(n->result, "declined");
    // The closed record is rewritten in place, so the reference taken before the answer shows the
    // new title and no lines.
    EXPECT_EQ(n->title, "Offre refusée");
    EXPECT_TRUE(n->lines.empty());
    EXPECT_EQ(answers, (Strings{"decline"}));
    EXPECT_TRUE(toasts().empty()) << "a declined offer leaves no toast";
}

TEST_F(NotifierTest, AnOfferLeftUnansweredExpiresThenAMissedRideToastFollows) {
    h.game().start_shift();
    ASSERT_TRUE(h.wait_for_offer());
    NotificationRef n = offer_record();
    ASSERT_NE(n, nullptr);
    // Half a second beyond the offer's ttl makes sure the expiry and the notifier's next poll have
    // both run.
    h.idle(h.last_offer->ttl + 0.5);
    EXPECT_EQ(n->result, "expired");
    EXPECT_EQ(n->title, "Offre expirée");
    EXPECT_TRUE(n->lines.empty());
    EXPECT_EQ(expired_ids, (std::vector<int64_t>{n->id}));
    // The missed ride is a separate toast, posted beside the offer record that was retitled.
    EXPECT_EQ(toasts(), (Strings{"Course manquée [kind_warning]"}));
    EXPECT_EQ(notifier->offer_id(), 0);
}

TEST_F(NotifierTest, WaitingCountsDownThenPaysAndCancellingANoShowEarnsTheFee) {
    h.game().start_shift();
    ASSERT_TRUE(h.wait_for_offer());
    // Set before accepting, so the passenger stays away well past the 10 s of free time and the
    // session is still waiting through the drives below.
    h.last_offer->late_delay_s = 120.0;
    h.game().accept_offer();
    h.drive_to(pickup(), 20.0);
    int refreshes = 0;
    Strings titles;
    // Stores a title only when it differs from the last one stored, so the list is the sequence of
    // texts shown, however often the signals fire.
    auto note_title = [&] {
        for (const NotificationRef& v : centre.visible())
            if (v->kind == "wait" && (titles.empty() || titles.back() != v->title)) titles.push_back(v->title);
    };
    // Both signals are needed: posted gives the first title, changed the later ones. They are
    // connected before the stop so that the start of the countdown is not missed.
    centre.posted().connect([&](NotificationRef) { note_title(); });
    centre.changed().connect([&] {
        note_title();
        ++refreshes;
    });
    h.stop_at(pickup(), 12.0);
    ASSERT_TRUE(h.game().is_waiting());
    NotificationRef w = live(notifier->wait_id());
    ASSERT_NE(w, nullptr);

    // Eleven titles are expected: 10 down to 1, then the paid wait starting at a zero fee.
    Strings want;
    for (int s = 10; s >= 1; --s)
        want.push_back("Attente gratuite · " + std::to_string(s) + "\u00a0s");
    want.push_back("Attente payante · " + OfferText::money(0));
    // The stop lasts 12 s, so the paid part may add titles after these; only the beginning of the
    // list is compared.
    ASSERT_GE(titles.size(), want.size());
    EXPECT_EQ(Strings(titles.begin(), titles.begin() + long(want.size())), want);
    // A refresh on each frame would give hundreds over the 12 s. The one extra allows for a change
    // of actions that leaves the title as it was.
    EXPECT_LE(refreshes, int(titles.size()) + 1) << "refreshed only when the text or the actions change";
    EXPECT_EQ(w->countdown->total_s, 10.0);
    EXPECT_EQ(action_ids(w), (Strings{"cancel"})) << "after the free time, standing at the pickup";

    // Leaving the pickup circle takes the cancel action away.
    h.drive_to(pickup() + glm::vec3(20.f, 0.f, 0.f), 5.0);
    h.idle(0.2);
    ASSERT_TRUE(h.game().is_waiting());
    EXPECT_TRUE(live(notifier->wait_id())->actions.empty());
    h.drive_to(pickup(), 5.0);
    h.stop_at(pickup(), 0.5);
    ASSERT_TRUE(h.game().is_waiting());
    // Looked up again by the current id, so the check does not depend on the record being the same
    // one as before the car left.
    w = live(notifier->wait_id());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(action_ids(w), (Strings{"cancel"}));

    EXPECT_TRUE(centre.answer(w->id, "cancel"));
    EXPECT_EQ(w->result, "answered");
    EXPECT_EQ(h.game().state_name(), "IDLE");
    EXPECT_EQ(toasts(), (Strings{"Course annulée · +" + OfferText::money(300) + " [kind_cash]"}));
}

TEST_F(NotifierTest, CashNotConfirmedInTimeIsDismissedAndStillToasted) {
    use_district();
    if (HasFatalFailure()) return;
    h.game().start_shift(5);
    ASSERT_TRUE(h.wait_for_offer());
    // The offer is changed before it is accepted, so the ride starts with cash payment and a
    // passenger who is not late.
    h.last_offer->payment = RideOffer::PAY_CASH;
    h.last_offer->late_delay_s = 0.0;
    ASSERT_TRUE(h.board_next_ride());
    h.drive_to(h.game().ride()->offer->dest_node, 20.0);
    // Holding the car at its present position brings the session to the collection.
    h.stop_at(h.car(), 0.6);
    ASSERT_TRUE(h.game().is_collecting());
    NotificationRef cash = live(notifier->cash_id());
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->title, "Encaisser les espèces");
    EXPECT_EQ(action_ids(cash), (Strings{"confirm_cash"}));
    EXPECT_EQ(cash->countdown->total_s, 6.0);
    // Runs past the 6 s of the countdown. The record then ends as dismissed, not expired, and the
    // toast tells that the money was still taken.
    h.idle(6.5);
    EXPECT_EQ(cash->result, "dismissed");
    EXPECT_EQ(toasts(), (Strings{"Espèces encaissées [kind_cash]"}));
}

TEST_F(NotifierTest, ANewSessionEndsMessagesAndToastsAndAStaleRecordIsRefusedByTheSession) {
    h.game().start_shift();
    notifier->say("Awa", "Je suis devant la pharmacie.");
    centre.post_notice("Réglages par défaut");
    // The message was posted before the notice and is read from the back, so this relies on
    // visible() placing the older record last.
    NotificationRef message = centre.visible().back();
    EXPECT_EQ(message->title, "Message de Awa");
    EXPECT_EQ(message->lines, (Strings{"Je suis devant la pharmacie."}));
    EXPECT_EQ(message->app_id, "messages");
    // A copy of the list, taken because the second start_shift empties the live one; the
    // references keep the ended records readable.
    std::vector<NotificationRef> shown = centre.visible();
    h.game().start_shift();
    for (const NotificationRef& n : shown)
        EXPECT_EQ(n->result, "dismissed");

    // The session goes back to the menu without a signal: the offer record is left behind.
    ASSERT_TRUE(h.wait_for_offer());
    NotificationRef stale = offer_record();
    ASSERT_NE(stale, nullptr);
    h.game().return_to_menu();
    // Cleared so that the count below covers only what the late answer causes.
    h.clear_events();
    // The centre takes the answer because the record is still live, but the session has no offer
    // to accept. No ride starts, and the record ends all the same.
    EXPECT_TRUE(centre.answer(stale->id, "accept"));
    EXPECT_EQ(h.count("ride_accepted"), 0);
    EXPECT_EQ(h.game().state_name(), "IDLE");
    EXPECT_FALSE(stale->live());
}

// The game's hub with the centre and notifier the game gives it, its own cue player and
// a stand-in phone and threads.
TEST(NotifierInTheHub, ASessionPostsThroughTheHubAndIsHeard) {
    CliFlags::set_test_args({"--profile=pc"});
    // A destructor resets the flags even when an ASSERT leaves the test early, so they do not leak
    // into later tests of the process.
    struct ArgsBack {
        ~ArgsBack() { CliFlags::set_test_args({}); }
    } args_back;
    test::FakeUiParts fakes;
    SessionHarness h;
    auto hub = std::make_unique<Ui>();
    UiParts parts = fakes.make();
    // The slot is emptied before provide runs, and the parts are complete before the hub enters
    // the tree.
    parts.notifications = nullptr;
    GameNotifier::provide(parts);
    hub->parts = std::move(parts);
    Ui* ui = static_cast<Ui*>(h.tree().root()->add_child(std::move(hub)));
    NotificationCenter* centre = NotificationCenter::of_hub();
    ASSERT_NE(centre, nullptr);
    auto* notifier = dynamic_cast<GameNotifier*>(ui->notifier.get());
    ASSERT_NE(notifier, nullptr);
    auto* cues = dynamic_cast<UiSound*>(ui->sound());
    ASSERT_NE(cues, nullptr);

    h.game().start_shift();
    ASSERT_TRUE(h.wait_for_offer());
    const std::vector<NotificationRef> shown = centre->visible();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->kind, "offer");
    EXPECT_EQ(cues->play_count("offer"), 1);
    EXPECT_TRUE(ui->notifications->owns_accept_decline());

    // The phone is open when the offer is accepted, and the acceptance must then bring up the ride
    // page exactly once.
    fakes.phone->state_ = PhoneState::OPEN;
    EXPECT_TRUE(centre->answer(shown[0]->id, "accept"));
    EXPECT_EQ(cues->play_count("accept"), 1);
    EXPECT_EQ(fakes.calls.count("phone.open_app(courses,ride)"), 1);

    // One call must reach two places: a line in the sender's thread and a single message cue.
    notifier->say("Awa", "J'arrive.");
    EXPECT_EQ(fakes.calls.count("threads.add_line(Awa,J'arrive.)"), 1);
    EXPECT_EQ(cues->play_count("message"), 1);
}

} // namespace
} // namespace korvane
