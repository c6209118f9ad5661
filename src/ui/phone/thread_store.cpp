/*
 * Keeps the phone's message threads in one vector ordered by last activity, newest first, and
 * emits changed_signal after changes that a view has to redraw. A sender's name is folded into a
 * thread id, so lines from one sender gather in one thread, and each new line or reply moves its
 * thread to the front. Both the threads and the bubbles in them are bounded, with the oldest
 * giving way. Reply handlers and the open thread's id are kept beside the vector by id, and have
 * to be cleared whenever a thread goes. The built-in tips thread is exempt from eviction and from
 * the unread count.
 */
#include "src/ui/phone/thread_store.h"

#include <algorithm>

#include "engine/core/utf8.h"
#include "engine/io/json.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hub/ui_parts.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/ui_clock.h"
#include "src/ui/settings/keybindings.h"

namespace korvane {

namespace {

// What a code point adds to a folded name: itself (a-z, 0-9, after lower-casing), a spelled
// out ligature, an accent group's base letter, or nothing (a separator).
std::string_view fold_of(char32_t cp) {
    // Static storage matters: the returned views point into this text and outlive the call.
    static constexpr std::string_view ALNUM = "abcdefghijklmnopqrstuvwxyz0123456789";
    if (cp >= U'A' && cp <= U'Z') cp += U'a' - U'A';
    // Only ASCII may be narrowed to char. Without the test U+0161 would be cut to 0x61 and pass
    // for "a".
    if (const size_t at = cp < 0x80 ? ALNUM.find(char(cp)) : std::string_view::npos; at != std::string_view::npos)
        return ALNUM.substr(at, 1);
    switch (cp) {
    case U'œ':
    case U'Œ':
        return "oe";
    case U'æ':
    case U'Æ':
        return "ae";
    case U'ß':
        return "ss";
    default:
        break;
    }
    struct Group {
        std::u32string_view letters;
        std::string_view base;
    };
    static constexpr Group GROUPS[] = {
        {U"àáâãäåÀÁÂÃÄÅ", "a"}, {U"çÇ", "c"},           {U"èéêëÈÉÊË", "e"}, {U"ìíîïÌÍÎÏ", "i"},
        {U"ñÑ", "n"},           {U"òóôõöøÒÓÔÕÖØ", "o"}, {U"ùúûüÙÚÛÜ", "u"}, {U"ýÿÝ", "y"},
    };
    for (const Group& g : GROUPS)
        if (g.letters.find(cp) != std::u32string_view::npos) return g.base;
    // An empty view means separator to id_for(). Spaces and punctuation end here, and so do
    // letters of scripts the groups don't list.
    return {};
}

std::string text_member(const kv::Json& record, std::string_view key) {
    const kv::Json* m = kv::json_member(record, key);
    return m ? kv::json_to_text(*m) : std::string();
}

ThreadStore::Reply reply_of(const kv::Json& record) {
    return {text_member(record, "id"), text_member(record, "label_key")};
}

// Drops the oldest bubbles beyond the bound.
void keep_newest(std::vector<ThreadStore::Bubble>& bubbles) {
    // For five bubbles and a bound of three, the range runs from the start to three before the
    // end, so the first two go.
    const size_t max = size_t(UiTunables::BUBBLES_MAX);
    if (bubbles.size() > max) bubbles.erase(bubbles.begin(), bubbles.end() - std::ptrdiff_t(max));
}

} // namespace

void ThreadStore::provide(UiParts& parts) {
    parts.threads = [] { return std::make_shared<ThreadStore>(); };
}

// Null when there is no hub, or when the hub's threads object is of another type, so callers have
// to check.
ThreadStore* ThreadStore::of_hub() {
    Ui* hub = Ui::instance();
    return hub != nullptr ? dynamic_cast<ThreadStore*>(hub->threads.get()) : nullptr;
}

// Runs of separators become one underscore, with none at either end: "Élodie  M." folds to
// "elodie_m" and gives "t_elodie_m". Case and accents don't count, so "ELODIE M" reaches the same
// thread. A name with nothing to fold gets UNKNOWN_NAME.
std::string ThreadStore::id_for(std::string_view sender) {
    std::string folded;
    for (char32_t cp : kv::utf8_decode(sender)) {
        const std::string_view part = fold_of(cp);
        if (!part.empty())
            folded += part;
        else if (!folded.empty() && folded.back() != '_')
            folded += '_';
    }
    if (!folded.empty() && folded.back() == '_') folded.pop_back();
    if (folded.empty()) folded = UNKNOWN_NAME;
    std::string id = "t_" + folded;
    // A sender whose name folds to the reserved id is moved aside, or their lines would land in
    // the tips thread.
    if (id == TIPS_ID) id += "_1";
    return id;
}

std::vector<std::string> ThreadStore::thread_ids() const {
    std::vector<std::string> ids;
    for (const Thread& t : threads_)
        ids.push_back(t.id);
    return ids;
}

// The pointer goes into the vector. Inserting or erasing can make it dangle, and to_front_() can
// leave it pointing at another thread, so don't hold it across those.
ThreadStore::Thread* ThreadStore::find_(std::string_view id) {
    auto it = std::find_if(threads_.begin(), threads_.end(), [&](const Thread& t) { return t.id == id; });
    return it != threads_.end() ? &*it : nullptr;
}

const ThreadStore::Thread* ThreadStore::find_(std::string_view id) const {
    // The cast only shares the search; nothing is written, and the result is const again.
    return const_cast<ThreadStore*>(this)->find_(id);
}

bool ThreadStore::has_thread(std::string_view id) const { return find_(id) != nullptr; }

// Returns a copy, so changing it doesn't reach the store. An unknown id gives a default Thread
// with an empty id.
ThreadStore::Thread ThreadStore::get_thread(std::string_view id) const {
    const Thread* t = find_(id);
    return t ? *t : Thread{};
}

// Counts threads and not lines: three unread lines in one thread and one in another give 2.
int ThreadStore::unread_threads() const {
    return int(std::count_if(threads_.begin(), threads_.end(),
                             [](const Thread& t) { return t.id != TIPS_ID && t.unread > 0; }));
}

ThreadStore::Thread& ThreadStore::to_front_(size_t index) {
    // Rotating keeps the order of the others: index 2 in A, B, C, D gives C, A, B, D. Index 0
    // changes nothing.
    std::rotate(threads_.begin(), threads_.begin() + std::ptrdiff_t(index),
                threads_.begin() + std::ptrdiff_t(index) + 1);
    return threads_.front();
}

std::string ThreadStore::clock_stamp_() {
    const UiClock* clock = UiClock::of_hub();
    return UiClock::hhmm_text(clock != nullptr ? clock->minutes_of_day() : UiTunables::CLOCK_START_MINUTES);
}

void ThreadStore::append_(Thread& thread, std::string_view from, std::string text) {
    // Any sender mark other than FROM_ME is stored as FROM_THEM, so a bubble has one of two
    // values. The time is taken here, as text, and doesn't follow later clock changes. Order,
    // unread count and signal are left to the caller.
    thread.bubbles.push_back({from == FROM_ME ? FROM_ME : FROM_THEM, std::move(text), clock_stamp_()});
    keep_newest(thread.bubbles);
}

// Walks from the back, where the oldest threads are, and takes the oldest read one; if all
// candidates are unread, the oldest of them goes. With A (keep), B unread, C read, D unread, D is
// noted first but C is removed.
void ThreadStore::apply_bound_(std::string_view keep) {
    while (threads_.size() > size_t(UiTunables::THREADS_MAX)) {
        size_t victim = threads_.size();
        for (size_t i = threads_.size(); i-- > 0;) {
            const Thread& t = threads_[i];
            if (t.id == TIPS_ID || t.id == keep) continue;
            if (victim == threads_.size()) victim = i; // the oldest candidate
            if (t.unread == 0) {
                victim = i; // the oldest read one wins
                break;
            }
        }
        // Only protected threads are left. Without this return the loop would never end.
        if (victim == threads_.size()) return;
        // Handler and open id go first, while the thread still holds the id they are looked up by.
        handlers_.erase(threads_[victim].id);
        if (open_id_ == threads_[victim].id) open_id_.clear();
        threads_.erase(threads_.begin() + std::ptrdiff_t(victim));
    }
}

std::string ThreadStore::add_line(const std::string& sender, const std::string& text, std::string_view from) {
    const std::string id = id_for(sender);
    auto it = std::find_if(threads_.begin(), threads_.end(), [&](const Thread& t) { return t.id == id; });
    const bool created = it == threads_.end();
    // The first spelling of the name stays as the sender; later lines that fold to the same id
    // don't change it.
    if (created) {
        Thread made;
        made.id = id;
        made.sender = sender;
        threads_.insert(threads_.begin(), std::move(made));
    } else {
        to_front_(size_t(it - threads_.begin()));
    }
    Thread& thread = threads_.front();
    append_(thread, from, text);
    // Lines for the open thread count as read at once, and the player's own lines are never
    // unread.
    if (from != FROM_ME && open_id_ != id) ++thread.unread;
    // Only a new thread can exceed the bound. It is passed as the one to keep, so it can't be
    // evicted by its own arrival.
    if (created) apply_bound_(id);
    changed_signal.emit();
    return id;
}

void ThreadStore::add_line(const std::string& sender, const std::string& text) { add_line(sender, text, FROM_THEM); }

void ThreadStore::open_thread(std::string_view id) {
    Thread* t = find_(id);
    if (t == nullptr) return;
    // Opening a thread that is already open and read emits nothing, which lets a view call this
    // from its own refresh without looping.
    const bool quiet = open_id_ == id && t->unread == 0;
    open_id_ = std::string(id);
    t->unread = 0;
    if (!quiet) changed_signal.emit();
}

void ThreadStore::mark_read(std::string_view id) {
    Thread* t = find_(id);
    if (t == nullptr || t->unread == 0) return;
    t->unread = 0;
    changed_signal.emit();
}

void ThreadStore::set_replies(std::string_view id, const std::vector<Reply>& replies, ReplyHandler handler) {
    Thread* t = find_(id);
    if (t == nullptr) return;
    // Choices beyond REPLIES_MAX are dropped from the end. An empty handler removes the earlier
    // one, so old code can't receive the new choices.
    const size_t kept = std::min(replies.size(), size_t(UiTunables::REPLIES_MAX));
    t->replies.assign(replies.begin(), replies.begin() + std::ptrdiff_t(kept));
    if (handler)
        handlers_[t->id] = std::move(handler);
    else
        handlers_.erase(t->id);
    changed_signal.emit();
}

bool ThreadStore::reply(std::string_view id, std::string_view reply_id) {
    auto it = std::find_if(threads_.begin(), threads_.end(), [&](const Thread& t) { return t.id == id; });
    if (it == threads_.end()) return false;
    auto chosen =
        std::find_if(it->replies.begin(), it->replies.end(), [&](const Reply& r) { return r.id == reply_id; });
    if (chosen == it->replies.end()) return false;
    // Copied before the replies are cleared, since chosen points into that list. Clearing makes
    // the choices single-use: a second call with the same id finds none and returns false.
    const Reply answer = *chosen;
    it->replies.clear();
    ReplyHandler handler;
    if (auto h = handlers_.find(it->id); h != handlers_.end()) {
        // Taken out of the map before it is called, so the handler can set new replies and a new
        // handler for this thread without replacing itself while it runs.
        handler = std::move(h->second);
        handlers_.erase(h);
    }
    append_(*it, FROM_ME, Strings::t(answer.label_key));
    Thread& thread = to_front_(size_t(it - threads_.begin()));
    // The handler may add or evict threads, so neither thread nor it may be used after the call.
    // The built-in tips answers apply only when no handler is set.
    if (handler)
        handler(answer.id); // may call back into the store
    else if (thread.id == TIPS_ID)
        answer_tips_(thread, answer.id);
    changed_signal.emit();
    return true;
}

void ThreadStore::answer_tips_(Thread& tips, std::string_view reply_id) {
    if (reply_id == REPLY_YES) {
        append_(tips, FROM_THEM, Strings::t("app.messages.tips.intro"));
        const Ui* hub = Ui::instance();
        const bool pad = hub != nullptr && hub->input_device.device() == InputDeviceTracker::Device::GAMEPAD;
        // The device is read at the moment of the answer. Each hint becomes its own bubble and
        // counts towards BUBBLES_MAX.
        for (std::string& line :
             Keybindings::hint_list(pad ? Keybindings::DEVICE_GAMEPAD : Keybindings::DEVICE_KEYBOARD))
            append_(tips, FROM_THEM, std::move(line));
    } else if (reply_id == REPLY_LATER) {
        append_(tips, FROM_THEM, Strings::t("app.messages.tips.later"));
    }
}

void ThreadStore::ensure_tips() {
    // Safe to repeat: an existing tips thread, including an imported one, keeps its bubbles and
    // replies.
    if (has_thread(TIPS_ID)) return;
    Thread tips;
    tips.id = TIPS_ID;
    tips.sender = Strings::t("app.messages.tips.name");
    tips.kind = KIND_SYSTEM;
    append_(tips, FROM_THEM, Strings::t("app.messages.tips.hello"));
    tips.replies = {{REPLY_YES, "app.messages.reply.yes"}, {REPLY_LATER, "app.messages.reply.later"}};
    threads_.insert(threads_.begin(), std::move(tips));
    apply_bound_(TIPS_ID);
    changed_signal.emit();
}

nlohmann::json ThreadStore::export_threads() const {
    kv::Json list = kv::Json::array();
    // Threads are written in their current order, which import_threads() keeps. The open id and
    // the handlers are not part of the data.
    for (const Thread& t : threads_) {
        kv::Json bubbles = kv::Json::array();
        for (const Bubble& b : t.bubbles)
            bubbles.push_back({{"from", b.from}, {"text", b.text}, {"t", b.t}});
        kv::Json replies = kv::Json::array();
        for (const Reply& r : t.replies)
            replies.push_back({{"id", r.id}, {"label_key", r.label_key}});
        list.push_back({{"id", t.id},
                        {"sender", t.sender},
                        {"kind", t.kind},
                        {"unread", t.unread},
                        {"bubbles", std::move(bubbles)},
                        {"replies", std::move(replies)}});
    }
    return list;
}

bool ThreadStore::import_threads(const nlohmann::json& list) {
    // Anything but an array is refused before the store is touched, so a failed import leaves the
    // threads as they were.
    if (!list.is_array()) return false;
    std::vector<Thread> made;
    for (const kv::Json& entry : list) {
        if (!entry.is_object()) continue;
        Thread t;
        t.id = text_member(entry, "id");
        // Entries without an id are skipped, and of several with the same id the first wins,
        // because lookups rely on unique ids.
        if (t.id.empty() ||
            std::any_of(made.begin(), made.end(), [&](const Thread& other) { return other.id == t.id; }))
            continue;
        t.sender = text_member(entry, "sender");
        if (kv::json_member(entry, "kind") != nullptr) t.kind = text_member(entry, "kind");
        // Negative counts become 0, so -2 is read as 0, and the tips thread is never unread.
        t.unread = t.id == TIPS_ID ? 0 : std::max<int64_t>(0, kv::json_get_int(entry, "unread", 0));
        if (const kv::Json* bubbles = kv::json_array(entry, "bubbles")) {
            for (const kv::Json& b : *bubbles) {
                if (!b.is_object()) continue;
                const bool mine = text_member(b, "from") == FROM_ME;
                t.bubbles.push_back({mine ? FROM_ME : FROM_THEM, text_member(b, "text"), text_member(b, "t")});
            }
            keep_newest(t.bubbles);
        }
        if (const kv::Json* replies = kv::json_array(entry, "replies")) {
            for (const kv::Json& r : *replies)
                if (r.is_object() && t.replies.size() < size_t(UiTunables::REPLIES_MAX))
                    t.replies.push_back(reply_of(r));
        }
        made.push_back(std::move(t));
    }
    threads_ = std::move(made);
    // Both refer to the replaced threads. Imported replies have no handler until set_replies()
    // gives them one; until then a choice only adds the player's line, except in the tips thread.
    open_id_.clear();
    handlers_.clear();
    apply_bound_({});
    changed_signal.emit();
    return true;
}

} // namespace korvane
