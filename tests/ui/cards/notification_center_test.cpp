/*
 * Drives the notification centre directly, with no scene or cards around it. Each test keeps the
 * NotificationRef it posts, calls the centre, then reads result, title or shown_s back from that
 * same record. Two kinds of time are involved: tick() takes elapsed seconds for fading and
 * countdowns, while the guard is compared with a millisecond clock that the fixture fakes. Ids run
 * from 1 in posting order and many expectations are bare ids, so reordering post() calls in a test
 * changes its expected values.
 */
#include "src/ui/cards/notification_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using korvane::NotificationCenter;
using korvane::NotificationRef;
using korvane::PhoneNotification;
using Priority = PhoneNotification::Priority;

namespace {

class CentreTest : public ::testing::Test {
protected:
    // The lambda reads now_ms at each call, so a test moves the centre's clock by assigning the
    // field; tick() leaves it where it is.
    void SetUp() override {
        centre.now_msec_source = [this] { return now_ms; };
    }

    NotificationRef toast(const std::string& title = "t") {
        return PhoneNotification::make("toast", "courses", Priority::NORMAL, title);
    }
    // The kind doubles as the title. The single action has the id "accept", so answering with
    // another id, such as "decline", must be refused.
    NotificationRef urgent(const std::string& kind = "offer", std::function<void()> on_accept = nullptr) {
        NotificationRef n = PhoneNotification::make(kind, "courses", Priority::URGENT, kind);
        n->actions.push_back(PhoneNotification::action("accept", "Accepter", "accept_ride", std::move(on_accept)));
        return n;
    }
    std::vector<int64_t> ids(const std::vector<NotificationRef>& list) {
        std::vector<int64_t> out;
        for (const NotificationRef& n : list)
            out.push_back(n->id);
        return out;
    }

    NotificationCenter centre;
    int64_t now_ms = 10000;
};

TEST_F(CentreTest, PostGivesIdsCutsLinesAndActionsAndFillsTheKindIcon) {
    NotificationRef n = PhoneNotification::make("wait", "courses", Priority::URGENT, "w", {"a", "b", "c"});
    // Three lines and three actions are one more than a record may keep of each; post() trims the
    // record itself, which is why n is inspected afterwards.
    for (const char* id : {"x", "y", "z"})
        n->actions.push_back(PhoneNotification::action(id, id, "secondary", nullptr));
    NotificationRef odd = PhoneNotification::make("no_such_kind", "", Priority::NORMAL, "o");
    NotificationRef own = toast();
    own->icon = "kind_cash";

    EXPECT_EQ(centre.post(n), 1);
    EXPECT_EQ(centre.post(odd), 2);
    EXPECT_EQ(centre.post(own), 3);
    // A null record gets 0, which is no real id, and uses up no number: the next new record still
    // gets 4.
    EXPECT_EQ(centre.post(nullptr), 0);
    EXPECT_EQ(centre.post(n), 1) << "a live record keeps its id and its place";

    EXPECT_EQ(n->lines, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(n->actions.size(), 2u);
    EXPECT_EQ(n->actions[1].id, "y");
    EXPECT_EQ(n->icon, "kind_wait");
    EXPECT_EQ(odd->icon, "kind_info");
    EXPECT_EQ(own->icon, "kind_cash");
    EXPECT_EQ(centre.kind_icon("error").accent, "danger");
    EXPECT_EQ(centre.history().size(), 3u);

    // An ended record posted again comes back as a new record, once in the history.
    centre.dismiss(odd->id);
    // Ending a record gives up its id, so the same object returns as 4. Its old history entry is
    // replaced rather than doubled, which keeps the size at 3.
    EXPECT_EQ(centre.post(odd), 4);
    EXPECT_TRUE(odd->live());
    EXPECT_EQ(centre.history().size(), 3u);
    EXPECT_EQ(centre.unread(""), 1);
}

TEST_F(CentreTest, AnUrgentRecordPushesOutTheOlderToastWithoutArmingTheGuard) {
    NotificationRef a = toast("a"), b = toast("b");
    centre.post(a);
    centre.post(b);
    EXPECT_EQ(ids(centre.visible()), (std::vector<int64_t>{2, 1})) << "newer first";

    NotificationRef offer = urgent();
    // Both places are held by toasts 1 and 2. The urgent record 3 ends the older one, 1, and the
    // newer toast stays below it.
    centre.post(offer);
    EXPECT_EQ(a->result, "faded");
    EXPECT_EQ(ids(centre.visible()), (std::vector<int64_t>{3, 2})) << "urgent before normal";
    EXPECT_FALSE(centre.guard_active(now_ms));
    EXPECT_TRUE(centre.owns_accept_decline());

    NotificationRef c = toast("c");
    // A normal record pushes nothing out, so this one waits. A negative shown_s marks a record
    // that has not been on screen yet.
    centre.post(c);
    EXPECT_EQ(ids(centre.queued()), (std::vector<int64_t>{4}));
    EXPECT_LT(c->shown_s, 0.0);
}

TEST_F(CentreTest, AQueuedUrgentRecordIsPromotedFirstAndTheGuardRunsThreeHundredMilliseconds) {
    NotificationRef u1 = urgent("wait"), u2 = urgent("cash");
    centre.post(u1);
    centre.post(u2);
    NotificationRef older_toast = toast();
    centre.post(older_toast);
    NotificationRef u3 = urgent("offer");
    centre.post(u3);
    // Urgent cards 1 and 2 hold both places, and an urgent record does not displace another urgent
    // one. The queue itself stays in posting order.
    EXPECT_EQ(ids(centre.queued()), (std::vector<int64_t>{3, 4}));
    EXPECT_FALSE(centre.guard_active(now_ms)) << "posting and queueing arm nothing";

    // The free place goes to 4 although toast 3 has waited longer, because urgency beats waiting
    // time. Among the two urgent cards the newer is listed first, giving 4, 2.
    centre.dismiss(u1->id);
    EXPECT_EQ(ids(centre.visible()), (std::vector<int64_t>{4, 2}));
    EXPECT_EQ(ids(centre.queued()), (std::vector<int64_t>{3}));
    // The clock stood at 10000 when the card ended, so the guard covers 10000 up to but not
    // including 10300.
    EXPECT_TRUE(centre.guard_active(now_ms + 299));
    EXPECT_FALSE(centre.guard_active(now_ms + 300));

    // A queued urgent record that ends arms nothing.
    NotificationRef u4 = urgent();
    centre.post(u4);
    // Moves well past the earlier guard, so an active guard below could only come from ending the
    // queued u4.
    now_ms += 5000;
    centre.dismiss(u4->id);
    EXPECT_FALSE(centre.guard_active(now_ms));
}

TEST_F(CentreTest, NormalRecordsFadeAfterTheirDisplayTimeCountedFromShowing) {
    struct Case {
        double notice_s;
        double fades_at_s;
    };
    // The display time is the larger of 4 s and notice_s: 0 and 2.6 both give 4, while 6 gives 6.
    for (const Case& c : {Case{0.0, 4.0}, Case{2.6, 4.0}, Case{6.0, 6.0}}) {
        centre.reset();
        centre.now_msec_source = [this] { return now_ms; };
        NotificationRef n = toast();
        n->notice_s = c.notice_s;
        centre.post(n);
        // The two ticks meet exactly at the limit. With a 4 s display the record must be live at
        // 3.99 s and faded at 4.00 s.
        centre.tick(c.fades_at_s - 0.01);
        EXPECT_TRUE(n->live()) << "notice " << c.notice_s;
        centre.tick(0.01);
        EXPECT_EQ(n->result, "faded") << "notice " << c.notice_s;
    }

    // Queued for 10 s behind two urgent cards, the toast still gets its 4 s once shown.
    centre.reset();
    NotificationRef u1 = urgent(), u2 = urgent(), late = toast();
    centre.post(u1);
    centre.post(u2);
    centre.post(late);
    // If the time ran from posting, these 10 s would already have used up the toast's 4 s.
    centre.tick(10.0);
    EXPECT_TRUE(late->live());
    EXPECT_TRUE(u1->live()) << "urgent records never fade by time";
    // Shows the toast and starts its time: it is still live after 3.9 s and fades when the next
    // 0.1 s completes the 4 s.
    centre.dismiss(u1->id);
    centre.tick(3.9);
    EXPECT_TRUE(late->live());
    centre.tick(0.1);
    EXPECT_EQ(late->result, "faded");
}

TEST_F(CentreTest, CountdownsCountDownFollowTheirOwnerAndExpireOnZeroWhenAsked) {
    double owner_left = 7.5;
    bool owner_gone = false;
    NotificationRef followed = urgent();
    followed->countdown = PhoneNotification::Countdown{10.0, 10.0};
    // Captures the locals by reference, so the test steers the owner between ticks. An empty
    // optional means the owner has no value to give any more.
    followed->follow = [&]() -> std::optional<double> {
        if (owner_gone) return std::nullopt;
        return owner_left;
    };
    NotificationRef counted = urgent("cash");
    counted->countdown = PhoneNotification::Countdown{1.0, 1.0};
    counted->expire_on_zero = true;
    std::vector<int64_t> expired;
    centre.expired().connect([&](NotificationRef n) { expired.push_back(n->id); });
    centre.post(followed);
    centre.post(counted);

    centre.tick(0.5);
    // The owner's 7.5 replaces the record's own count, which would have been 10.0 - 0.5 = 9.5.
    EXPECT_DOUBLE_EQ(followed->countdown->left_s, 7.5);
    EXPECT_DOUBLE_EQ(counted->countdown->left_s, 0.5);
    owner_gone = true;
    centre.tick(0.5);
    // With the owner gone, counting goes on from the last value followed: 7.5 - 0.5 = 7.0. The
    // same tick brings the other countdown from 0.5 to 0 and expires it.
    EXPECT_DOUBLE_EQ(followed->countdown->left_s, 7.0) << "falls back to counting down";
    EXPECT_EQ(counted->result, "expired");
    EXPECT_EQ(expired, (std::vector<int64_t>{counted->id}));
    EXPECT_FALSE(counted->follow);
    EXPECT_FALSE(counted->actions[0].callable) << "an ended record holds no operation";

    // Without expire_on_zero a countdown stops at 0 and the record stays.
    owner_gone = false;
    // A negative value from the owner is clamped to 0 before it is stored.
    owner_left = -3.0;
    centre.tick(0.1);
    EXPECT_DOUBLE_EQ(followed->countdown->left_s, 0.0);
    EXPECT_TRUE(followed->live());
}

TEST_F(CentreTest, AnsweringRunsTheActionOnceAndOnlyForVisibleRecords) {
    int accepted = 0;
    std::vector<std::string> answers;
    // Joins the result to the answer so that the string also proves the order: the result is
    // already set when the signal fires.
    centre.answered().connect([&](NotificationRef n, std::string a) { answers.push_back(n->result + ":" + a); });
    NotificationRef u1 = urgent("offer", [&] { ++accepted; }), u2 = urgent(),
                    queued = urgent("offer", [&] { ++accepted; });
    centre.post(u1);
    centre.post(u2);
    centre.post(queued);

    // Three refusals: a record still in the queue, a visible record without that action, and an
    // unknown id. None may run a callable, end a record or emit answered.
    EXPECT_FALSE(centre.answer(queued->id, "accept"));
    EXPECT_FALSE(centre.answer(u1->id, "decline"));
    EXPECT_FALSE(centre.answer(99, "accept"));
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(queued->live());
    EXPECT_TRUE(answers.empty());

    EXPECT_TRUE(centre.answer(u1->id, "accept"));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(u1->result, "answered");
    EXPECT_EQ(answers, (std::vector<std::string>{"answered:accept"}));
    EXPECT_FALSE(centre.answer(u1->id, "accept")) << "an ended record cannot be answered again";
    EXPECT_EQ(accepted, 1);
    EXPECT_GE(queued->shown_s, 0.0) << "the queued record took the free place";
}

TEST_F(CentreTest, AnOfferDeclinedThroughItsActionEndsDeclinedAndIsRetitled) {
    NotificationRef offer =
        PhoneNotification::make("offer", "courses", Priority::URGENT, "Awa · ≈ 1 500 FCFA", {"Akwa → Bonapriso"});
    // The owner logs the end from inside the action, as the game notifier does.
    offer->actions.push_back(PhoneNotification::action("decline", "Refuser", "secondary", [&] {
        centre.log_offer_end(offer->id, "declined");
        centre.dismiss(offer->id, "answered"); // a second end changes nothing
    }));
    std::vector<std::string> answers;
    centre.answered().connect([&](NotificationRef, std::string a) { answers.push_back(a); });
    centre.post(offer);

    EXPECT_TRUE(centre.answer(offer->id, "decline"));
    EXPECT_EQ(offer->result, "declined");
    EXPECT_EQ(offer->title, "Offre refusée");
    EXPECT_TRUE(offer->lines.empty());
    EXPECT_EQ(answers, (std::vector<std::string>{"decline"}));
    // Ending a visible urgent card arms the guard even when no queued record takes its place.
    EXPECT_TRUE(centre.guard_active(now_ms));

    NotificationRef gone = urgent();
    centre.post(gone);
    centre.expire(gone->id);
    // The record has already ended here, and logging the offer's end still retitles it.
    centre.log_offer_end(gone->id, "expired");
    EXPECT_EQ(gone->result, "expired");
    EXPECT_EQ(gone->title, "Offre expirée");
}

TEST_F(CentreTest, DismissAllEndsEveryRecordWithoutShowingTheQueuedOne) {
    NotificationRef a = urgent(), b = urgent(), c = toast();
    centre.post(a);
    centre.post(b);
    centre.post(c);
    int changes = 0;
    // Connected after the posts, so only the endings are counted, one change for each of the three
    // records.
    centre.changed().connect([&] { ++changes; });
    centre.dismiss_all();
    for (const NotificationRef& n : {a, b, c})
        EXPECT_EQ(n->result, "dismissed");
    // Each ending frees a place, but the queued toast must not flash up in it before being
    // dismissed itself.
    EXPECT_LT(c->shown_s, 0.0);
    EXPECT_TRUE(centre.visible().empty());
    EXPECT_TRUE(centre.queued().empty());
    EXPECT_EQ(changes, 3);
}

TEST_F(CentreTest, TheHistoryKeepsThirtyRecordsAndCountsUnreadPerApp) {
    centre.post(toast());
    for (int i = 0; i < 29; ++i)
        centre.post(PhoneNotification::make("message", "messages", Priority::NORMAL, "m"));
    EXPECT_EQ(centre.history().size(), 30u);
    // The toast and 29 messages fill the 30 places. This 31st record drops the oldest, id 1, so
    // the front becomes id 2.
    centre.post(PhoneNotification::make("message", "messages", Priority::NORMAL, "m"));
    EXPECT_EQ(centre.history().size(), 30u);
    EXPECT_EQ(centre.history().front()->id, 2);

    centre.reset();
    centre.now_msec_source = [this] { return now_ms; };
    NotificationRef answered = urgent(), live = urgent(), faded = toast(), expired = urgent(), declined = urgent();
    for (const NotificationRef& n : {answered, live})
        centre.post(n);
    centre.answer(answered->id, "accept");
    centre.post(faded);
    centre.post(expired);
    centre.post(declined);
    centre.dismiss(faded->id, "faded");
    centre.expire(expired->id);
    centre.log_offer_end(declined->id, "declined");
    centre.post(PhoneNotification::make("message", "messages", Priority::NORMAL, "m"));
    // Five course records were posted and only the answered one counts as read. The live, faded,
    // expired and declined ones remain, which makes 4.
    EXPECT_EQ(centre.unread("courses"), 4);
    EXPECT_EQ(centre.unread("messages"), 1);

    int history_changes = 0;
    centre.history_changed().connect([&] { ++history_changes; });
    centre.mark_read("courses");
    centre.mark_read("courses");
    EXPECT_EQ(centre.unread("courses"), 0);
    EXPECT_EQ(centre.unread("messages"), 1);
    EXPECT_EQ(history_changes, 1) << "only new marks are news";
}

TEST_F(CentreTest, RestoringKeepsLiveRecordsAfterTheSavedOnesAndRenumbersClashes) {
    centre.post(toast());
    centre.dismiss(1);
    NotificationRef offer = urgent();
    centre.post(offer); // id 2, live
    auto saved = [](int64_t id) {
        NotificationRef n = PhoneNotification::make("offer", "courses", Priority::URGENT, "s");
        n->id = id;
        n->result = "expired";
        return n;
    };
    // In turn: an id held by the live offer, a free id, a repeat of that id, and no id at all.
    NotificationRef s_clash = saved(2), s_ok = saved(9), s_twice = saved(9), s_none = saved(0);
    centre.restore_history({s_clash, s_ok, s_twice, s_none});

    std::vector<int64_t> h = ids(centre.history());
    // Four restored records plus the live offer make five; toast 1 had ended, so it is not carried
    // over.
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h.back(), 2) << "the live offer keeps its id, after the restored records";
    EXPECT_EQ(centre.history().back(), offer);
    // The first record with id 9 keeps it, and its repeat is the one renumbered.
    EXPECT_EQ(h[1], 9);
    std::set<int64_t> distinct(h.begin(), h.end());
    EXPECT_EQ(distinct.size(), 5u) << "no id twice";
    const int64_t largest = *distinct.rbegin();
    // The id counter must move beyond the restored ids, or a later post could reuse one of them.
    EXPECT_GT(centre.post(toast()), largest);
    EXPECT_TRUE(centre.is_live(2));
    EXPECT_EQ(centre.unread("courses"), 2) << "the live offer and the new toast; restored ones are read";
}

} // namespace
