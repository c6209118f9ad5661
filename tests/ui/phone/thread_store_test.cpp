// The phone's message threads: ids from sender names, unread counts, the bounds and their
// eviction, quick replies, the tips thread and the exported record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/json.h"
#include "src/core/strings.h"
#include "src/ui/phone/thread_store.h"
#include "src/ui/settings/keybindings.h"
#include "tests/ui/phone/phone_rig.h"

namespace korvane::test {
namespace {

// A store with a counter on its changed signal, to check how many notifications a step causes. The
// handler captures this, so a Counted must stay where it was built: a copy's store would not count
// into the copy.
struct Counted {
    ThreadStore store;
    int changes = 0;
    Counted() {
        store.changed().connect([this] { ++changes; });
    }
    // Returns the changes since the last call and starts again from zero, so each check covers
    // just the steps between two calls.
    int take() { return std::exchange(changes, 0); }
};

std::vector<std::string> texts_of(const ThreadStore::Thread& t) {
    std::vector<std::string> out;
    for (const auto& b : t.bubbles)
        out.push_back(b.text);
    return out;
}

TEST(ThreadStore, SenderNamesFoldToOneId) {
    // Case and accents fold away, ligatures are spelled out, and a run of other characters becomes
    // one underscore, dropped at the ends: "Mme  N'Diaye" gives t_mme_n_diaye. A name with nothing
    // left gives t_unknown. A sender whose name folds to "tips" gets t_tips_1, because t_tips
    // belongs to the tips thread. Letters that have no folding are lost, so "Ÿves" gives t_ves,
    // and so is the stray byte after "Æsa".
    const std::pair<const char*, const char*> cases[] = {
        {"Aïcha", "t_aicha"},
        {"AÏCHA", "t_aicha"},
        {"aicha", "t_aicha"},
        {"Jean-Pierre", "t_jean_pierre"},
        {" Zoé ", "t_zoe"},
        {"Œdipe", "t_oedipe"},
        {"", "t_unknown"},
        {" -_ ", "t_unknown"},
        {"Tips", "t_tips_1"},
        {"TIPS!", "t_tips_1"},
        {"Mme  N'Diaye", "t_mme_n_diaye"},
        {"Straße 2", "t_strasse_2"},
        {"Ÿves", "t_ves"},
        {"Ñoño", "t_nono"},
        {"日本", "t_unknown"},
        {"Æsa\xff", "t_aesa"},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(ThreadStore::id_for(name), id) << name;
}

TEST(ThreadStore, SpellingsThatFoldAlikeShareTheFirstThread) {
    Counted c;
    EXPECT_EQ(c.store.add_line("Aïcha", "Bonsoir", ThreadStore::FROM_THEM), "t_aicha");
    EXPECT_EQ(c.store.add_line("AICHA", "Vous êtes où ?", ThreadStore::FROM_THEM), "t_aicha");
    const auto t = c.store.get_thread("t_aicha");
    // The spelling that made the thread stays as its sender; the later one just adds its line.
    EXPECT_EQ(t.sender, "Aïcha");
    EXPECT_EQ(t.kind, ThreadStore::KIND_PASSENGER);
    EXPECT_EQ(texts_of(t), (std::vector<std::string>{"Bonsoir", "Vous êtes où ?"}));
    EXPECT_EQ(t.bubbles[0].t, "17:50"); // no hub: the clock's start
    EXPECT_EQ(c.take(), 2);
    // An unknown id gives a default thread, so a caller that must tell the two apart needs
    // has_thread().
    EXPECT_EQ(c.store.get_thread("t_nobody"), ThreadStore::Thread{});
}

TEST(ThreadStore, UnreadCountsOnlyTheOtherPartyOutsideTheOpenThread) {
    Counted c;
    c.store.ensure_tips();
    c.store.add_line("Awa", "1", ThreadStore::FROM_THEM);
    c.store.add_line("Awa", "2", ThreadStore::FROM_ME);
    c.store.add_line("Paul", "1", ThreadStore::FROM_THEM);
    // Of Awa's two lines only the one from the other party counts.
    EXPECT_EQ(c.store.get_thread("t_awa").unread, 1);
    EXPECT_EQ(c.store.get_thread(ThreadStore::TIPS_ID).unread, 0);
    // This counts threads, not lines: Awa and Paul, but not the tips thread, which has nothing
    // unread.
    EXPECT_EQ(c.store.unread_threads(), 2);
    // The latest activity comes first. The tips thread was made before the others and has had no
    // line since, so it is last.
    EXPECT_EQ(c.store.thread_ids(), (std::vector<std::string>{"t_paul", "t_awa", "t_tips"}));
    c.take();

    c.store.open_thread("t_awa");
    EXPECT_EQ(c.store.open_id(), "t_awa");
    EXPECT_EQ(c.store.unread_threads(), 1);
    // Opening marks the thread read, and both effects go out as one change.
    EXPECT_EQ(c.take(), 1);
    c.store.open_thread("t_awa"); // already open, nothing unread
    c.store.add_line("Awa", "3", ThreadStore::FROM_THEM);
    EXPECT_EQ(c.store.get_thread("t_awa").unread, 0);
    // The one change is the new line. It arrives in the open thread, so it counts as read at once.
    EXPECT_EQ(c.take(), 1);

    c.store.close_thread();
    c.store.open_thread("t_nobody");
    // Neither closing a thread nor trying to open an unknown one sends a change.
    EXPECT_EQ(c.take(), 0);
    EXPECT_EQ(c.store.open_id(), "");
    c.store.add_line("Awa", "4", ThreadStore::FROM_THEM);
    EXPECT_EQ(c.store.get_thread("t_awa").unread, 1);
    c.take();
    c.store.mark_read("t_awa");
    c.store.mark_read("t_awa");
    // The second mark_read finds nothing unread and stays silent.
    EXPECT_EQ(c.take(), 1);
    EXPECT_EQ(c.store.get_thread("t_awa").unread, 0);
}

// Ten threads: the tips thread first (the oldest), then p0 .. p8; `read` lists the passengers
// without unread lines.
TEST(ThreadStore, ANewSenderEvictsTheOldestReadThreadElseTheOldest) {
    struct Case {
        std::vector<int> read;
        const char* evicted;
    };
    // With p4 and p7 read, the older of the two goes. With p8 read, it goes although it is the
    // newest, since the other passengers still have unread lines. The tips thread is older than
    // all of them and has nothing unread, yet it is exempt.
    const Case cases[] = {{{4, 7}, "t_p4"}, {{}, "t_p0"}, {{8}, "t_p8"}};
    for (const Case& k : cases) {
        Counted c;
        c.store.ensure_tips();
        // Nine passengers and the tips thread fill the store to its bound of ten, so the next new
        // sender forces an eviction.
        for (int i = 0; i < 9; ++i)
            c.store.add_line("p" + std::to_string(i), "salut", ThreadStore::FROM_THEM);
        for (int i : k.read)
            c.store.mark_read("t_p" + std::to_string(i));
        // The thread about to go is opened first, so that the last check can show that its
        // eviction also clears open_id().
        c.store.open_thread(k.evicted);
        c.take();

        c.store.add_line("Nouveau", "bonsoir", ThreadStore::FROM_THEM);
        // The eviction and the new line are reported together, as one change.
        EXPECT_EQ(c.take(), 1);
        EXPECT_EQ(c.store.thread_ids().size(), 10u);
        EXPECT_FALSE(c.store.has_thread(k.evicted)) << k.evicted;
        EXPECT_TRUE(c.store.has_thread(ThreadStore::TIPS_ID));
        EXPECT_EQ(c.store.thread_ids().front(), "t_nouveau");
        EXPECT_EQ(c.store.open_id(), "") << "the open thread went";
    }
}

TEST(ThreadStore, AnImportOverTheBoundDropsTheOldestButNeverTheTips) {
    kv::Json list = kv::Json::array();
    for (int i = 0; i < 11; ++i)
        list.push_back({{"id", "t_p" + std::to_string(i)}, {"unread", 1}});
    // An imported list runs from newest to oldest, so the tips entry is the oldest of these
    // twelve. It stays all the same, and p9 and p10 make room for it. Its unread count of 4 is not
    // taken over.
    list.push_back({{"id", ThreadStore::TIPS_ID}, {"unread", 4}});
    ThreadStore store;
    ASSERT_TRUE(store.import_threads(list));
    const auto ids = store.thread_ids();
    ASSERT_EQ(ids.size(), 10u);
    EXPECT_EQ(ids.back(), ThreadStore::TIPS_ID);
    EXPECT_EQ(ids.front(), "t_p0");
    EXPECT_FALSE(store.has_thread("t_p9"));
    EXPECT_EQ(store.get_thread(ThreadStore::TIPS_ID).unread, 0);
}

TEST(ThreadStore, BubblesAreBoundedToTheNewestTwenty) {
    ThreadStore store;
    // One line more than the bound: "0" falls out, and "1" to "20" remain.
    for (int i = 0; i < 21; ++i)
        store.add_line("Awa", std::to_string(i), ThreadStore::FROM_THEM);
    auto t = store.get_thread("t_awa");
    ASSERT_EQ(t.bubbles.size(), 20u);
    EXPECT_EQ(t.bubbles.front().text, "1");
    EXPECT_EQ(t.bubbles.back().text, "20");

    kv::Json bubbles = kv::Json::array();
    // Import applies the same bound and keeps the end of the list: of "0" to "24" the last twenty
    // start at "5". Odd numbers are from "me"; the unknown "robot" is read as the other party. No
    // entry has a time, so the time stays empty.
    for (int i = 0; i < 25; ++i)
        bubbles.push_back({{"from", i % 2 ? "me" : "robot"}, {"text", std::to_string(i)}});
    kv::Json one = kv::Json::object();
    one["id"] = "t_x";
    one["bubbles"] = bubbles;
    ASSERT_TRUE(store.import_threads(kv::Json::array({one})));
    t = store.get_thread("t_x");
    ASSERT_EQ(t.bubbles.size(), 20u);
    EXPECT_EQ(t.bubbles.front().text, "5");
    EXPECT_EQ(t.bubbles.front().from, ThreadStore::FROM_ME);
    EXPECT_EQ(t.bubbles.back().from, ThreadStore::FROM_THEM);
    EXPECT_EQ(t.bubbles.back().t, "");
}

TEST(ThreadStore, EachReplySetIsAnsweredOnce) {
    Counted c;
    c.store.add_line("Awa", "On se retrouve ?", ThreadStore::FROM_THEM);
    c.store.add_line("Paul", "Bonsoir", ThreadStore::FROM_THEM);
    std::vector<std::string> answered;
    const std::vector<ThreadStore::Reply> four = {
        {"yes", "app.messages.reply.yes"}, {"later", "app.messages.reply.later"}, {"c", "x"}, {"d", "y"}};
    // A set holds at most three replies, so "d" is cut off here. The handler gets the id of the
    // reply chosen.
    c.store.set_replies("t_awa", four, [&](const std::string& id) { answered.push_back(id); });
    c.store.set_replies("t_nobody", four);
    EXPECT_EQ(c.store.get_thread("t_awa").replies.size(), 3u);
    c.take();

    // A refused answer returns false, adds no bubble and sends no change. Here "d" is not in the
    // set, and t_nobody does not exist.
    EXPECT_FALSE(c.store.reply("t_awa", "d"));
    EXPECT_FALSE(c.store.reply("t_nobody", "yes"));
    EXPECT_EQ(c.store.get_thread("t_awa").bubbles.size(), 1u);
    EXPECT_EQ(c.take(), 0);

    // One accepted answer removes the whole set, adds the reply's translated label as the driver's
    // line, calls the handler and moves the thread ahead of Paul's, all within one change.
    EXPECT_TRUE(c.store.reply("t_awa", "later"));
    EXPECT_EQ(c.take(), 1);
    EXPECT_EQ(answered, std::vector<std::string>{"later"});
    const auto t = c.store.get_thread("t_awa");
    EXPECT_TRUE(t.replies.empty());
    EXPECT_EQ(t.bubbles.back().from, ThreadStore::FROM_ME);
    EXPECT_EQ(t.bubbles.back().text, Strings::t("app.messages.reply.later"));
    EXPECT_EQ(t.unread, 1) << "the driver's own line is not unread";
    EXPECT_EQ(c.store.thread_ids().front(), "t_awa");
    // The set went with the first answer, so the same reply is refused the second time.
    EXPECT_FALSE(c.store.reply("t_awa", "later"));

    // A new set without a handler: answering works and calls nothing.
    c.store.set_replies("t_awa", four);
    EXPECT_TRUE(c.store.reply("t_awa", "yes"));
    // Still the one entry from before: the new set also replaced the old handler.
    EXPECT_EQ(answered.size(), 1u);
}

TEST(ThreadStore, TheTipsThreadListsTheHintsOfTheLastDevice) {
    using Device = InputDeviceTracker::Device;
    struct Case {
        Device device;
        const char* reply;
        const char* hints; // "" for none
    };
    // Only the gamepad has a list of its own; touch and no device at all fall back to the
    // keyboard's. The answer "later" brings a closing line and no hints, even with a gamepad.
    const Case cases[] = {
        {Device::GAMEPAD, ThreadStore::REPLY_YES, Keybindings::DEVICE_GAMEPAD},
        {Device::KEYBOARD_MOUSE, ThreadStore::REPLY_YES, Keybindings::DEVICE_KEYBOARD},
        {Device::TOUCH, ThreadStore::REPLY_YES, Keybindings::DEVICE_KEYBOARD},
        {Device::NONE, ThreadStore::REPLY_YES, Keybindings::DEVICE_KEYBOARD},
        {Device::GAMEPAD, ThreadStore::REPLY_LATER, ""},
    };
    for (const Case& k : cases) {
        PhoneRig rig; // its session registers the input actions the hints name
        // If both lists were equal, the cases below could not show which one was used.
        ASSERT_NE(Keybindings::hint_list(Keybindings::DEVICE_GAMEPAD),
                  Keybindings::hint_list(Keybindings::DEVICE_KEYBOARD));
        rig.ui->input_device.force(k.device);
        // Fixes the phone's clock at 21:05, the time expected on the last bubble.
        rig.clock().set_source([] { return 21 * 60 + 5; });
        Counted c;
        c.store.ensure_tips();
        c.store.ensure_tips();
        // The second ensure_tips() finds the thread already there and changes nothing.
        EXPECT_EQ(c.take(), 1);
        auto tips = c.store.get_thread(ThreadStore::TIPS_ID);
        EXPECT_EQ(tips.kind, ThreadStore::KIND_SYSTEM);
        EXPECT_EQ(tips.sender, "Astuces");
        EXPECT_EQ(c.store.unread_threads(), 0);
        ASSERT_EQ(tips.replies.size(), 2u);

        ASSERT_TRUE(c.store.reply(ThreadStore::TIPS_ID, k.reply));
        // The driver's answer and all the lines it brings count as one change.
        EXPECT_EQ(c.take(), 1);
        // The expected bubbles in order: the greeting, the driver's own answer, then the lines
        // that follow from it.
        std::vector<std::string> want = {Strings::t("app.messages.tips.hello")};
        if (std::string(k.hints).empty()) {
            want.push_back(Strings::t("app.messages.reply.later"));
            want.push_back(Strings::t("app.messages.tips.later"));
        } else {
            want.push_back("Oui");
            want.push_back(Strings::t("app.messages.tips.intro"));
            for (const std::string& line : Keybindings::hint_list(k.hints))
                want.push_back(line);
        }
        tips = c.store.get_thread(ThreadStore::TIPS_ID);
        EXPECT_EQ(texts_of(tips), want) << int(k.device) << k.reply;
        EXPECT_EQ(tips.unread, 0);
        EXPECT_EQ(tips.bubbles.back().t, "21:05");
        EXPECT_FALSE(c.store.reply(ThreadStore::TIPS_ID, ThreadStore::REPLY_YES));
    }
}

TEST(ThreadStore, ExportAndImportCarryTheThreads) {
    ThreadStore store;
    store.ensure_tips();
    store.add_line("Awa", "Bonsoir", ThreadStore::FROM_THEM);
    store.add_line("Awa", "J'arrive", ThreadStore::FROM_ME);
    // Leaves a thread open in the source, to show below that the record does not carry which one
    // is open.
    store.open_thread("t_awa");
    const kv::Json record = store.export_threads();

    ThreadStore copy;
    ASSERT_TRUE(copy.import_threads(record));
    EXPECT_EQ(copy.threads(), store.threads());
    EXPECT_EQ(copy.open_id(), "");

    // Malformed entries are skipped; missing fields take their defaults.
    const kv::Json odd = kv::json_parse(R"([3, {"id": ""}, {"sender": "x"}, {"id": "t_a", "unread": -4},
        {"id": "t_a", "sender": "twice"}, {"id": "t_b", "kind": "vip", "unread": 2,
         "replies": [1, {"id": "r1"}, {"id": "r2"}, {"id": "r3"}, {"id": "r4"}]}])")
                             .value;
    // The import replaces what the copy held. The number and the two entries without a usable id
    // are skipped, and the second t_a loses to the first, which is why its sender is empty and not
    // "twice". A negative unread count becomes 0.
    ASSERT_TRUE(copy.import_threads(odd));
    EXPECT_EQ(copy.thread_ids(), (std::vector<std::string>{"t_a", "t_b"}));
    EXPECT_EQ(copy.get_thread("t_a").unread, 0);
    EXPECT_EQ(copy.get_thread("t_a").sender, "");
    EXPECT_EQ(copy.get_thread("t_a").kind, ThreadStore::KIND_PASSENGER);
    const auto b = copy.get_thread("t_b");
    // A kind the store does not know is kept as it is; only a missing one becomes a passenger.
    EXPECT_EQ(b.kind, "vip");
    // The bare 1 is skipped first, then the bound of three applies, so r1 to r3 stay and r4 goes.
    // A missing label is empty.
    ASSERT_EQ(b.replies.size(), 3u);
    EXPECT_EQ(b.replies[0], (ThreadStore::Reply{"r1", ""}));

    // An empty list is a valid import and clears the store, unlike the values refused in the next
    // test.
    ASSERT_TRUE(copy.import_threads(kv::Json::array()));
    EXPECT_TRUE(copy.thread_ids().empty());
}

TEST(ThreadStore, ImportOfANonListChangesNothing) {
    Counted c;
    c.store.add_line("Awa", "Bonsoir", ThreadStore::FROM_THEM);
    int answered = 0;
    c.store.set_replies("t_awa", {{"ok", "app.messages.reply.yes"}}, [&](const std::string&) { ++answered; });
    c.store.open_thread("t_awa");
    const auto before = c.store.threads();
    c.take();
    // The string "[]" is not parsed as a list, and an empty object is no list either.
    for (const kv::Json& value : {kv::Json(), kv::Json(3), kv::Json("[]"), kv::Json::object()})
        EXPECT_FALSE(c.store.import_threads(value)) << value.dump();
    EXPECT_EQ(c.take(), 0);
    EXPECT_EQ(c.store.threads(), before);
    EXPECT_EQ(c.store.open_id(), "t_awa");
    // Comparing the threads does not call the handler, so an answer is needed to show that it
    // survived the refused imports.
    EXPECT_TRUE(c.store.reply("t_awa", "ok"));
    EXPECT_EQ(answered, 1);
}

} // namespace
} // namespace korvane::test
