#pragma once
// ThreadStore: the phone's conversations. One thread per person who writes to the driver
// (keyed by the folded sender name, id_for) and the built-in tips thread that offers a
// reminder of the controls. Threads are ordered by latest activity, newest first; each holds
// at most BUBBLES_MAX bubbles and REPLIES_MAX quick replies, and the store at most THREADS_MAX
// threads. A plain model: the hub owns one (`threads`), the messages app shows it, the game
// notifier's `say` feeds it. Nothing is written to disk.
//
// Every call that changes something emits `changed` once, after all of its work (eviction
// included). Records handed out are copies.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/signal.h"
#include "src/ui/hub/ui_model_links.h"

namespace korvane {

struct UiParts;

class ThreadStore : public ThreadsLink {
public:
    static constexpr const char* TIPS_ID = "t_tips";
    static constexpr const char* KIND_PASSENGER = "passenger";
    static constexpr const char* KIND_SYSTEM = "system";
    static constexpr const char* FROM_THEM = "them";
    static constexpr const char* FROM_ME = "me";
    static constexpr const char* REPLY_YES = "yes";
    static constexpr const char* REPLY_LATER = "later";
    static constexpr const char* UNKNOWN_NAME = "unknown";

    struct Bubble {
        std::string from = FROM_THEM; // FROM_THEM or FROM_ME
        std::string text;
        std::string t; // the phone clock's "%02d:%02d" when it was added
        bool operator==(const Bubble&) const = default;
    };
    struct Reply {
        std::string id;
        std::string label_key;
        bool operator==(const Reply&) const = default;
    };
    struct Thread {
        std::string id; // empty for "no such thread"
        std::string sender;
        std::string kind = KIND_PASSENGER;
        int64_t unread = 0;
        std::vector<Bubble> bubbles; // oldest first
        std::vector<Reply> replies;
        bool operator==(const Thread&) const = default;
    };
    // Called once with the id of the reply the driver chose.
    using ReplyHandler = std::function<void(const std::string& reply_id)>;

    // Gives the hub a store.
    static void provide(UiParts& parts);
    // The hub's store, or null.
    static ThreadStore* of_hub();

    // "t_" and the folded sender name; "t_tips_1" for a name that folds to "tips".
    static std::string id_for(std::string_view sender);

    std::vector<std::string> thread_ids() const;
    bool has_thread(std::string_view id) const;
    // A copy; an empty record (empty id) for an unknown id.
    Thread get_thread(std::string_view id) const;
    // Copies of every thread, newest first.
    std::vector<Thread> threads() const { return threads_; }
    // Threads other than the tips thread with unread lines.
    int unread_threads() const;
    const std::string& open_id() const { return open_id_; }

    // Appends a bubble to the sender's thread (made when missing, moved to the front);
    // a line from the other party counts unread unless its thread is open. The thread's id.
    std::string add_line(const std::string& sender, const std::string& text, std::string_view from);
    // ThreadsLink: a line from the other party.
    void add_line(const std::string& sender, const std::string& text) override;
    // Marks the thread open and read; an unknown id does nothing.
    void open_thread(std::string_view id);
    // Forgets the open thread, silently.
    void close_thread() { open_id_.clear(); }
    void mark_read(std::string_view id);
    // Replaces the thread's replies with the first REPLIES_MAX; the handler (or none) answers
    // the next reply.
    void set_replies(std::string_view id, const std::vector<Reply>& replies, ReplyHandler handler = {});
    // Answers one offered reply: the replies are cleared, the driver's bubble added, the
    // thread moved to the front and the handler called. False when not offered.
    bool reply(std::string_view id, std::string_view reply_id);
    // ThreadsLink: adds the tips thread when it is missing.
    void ensure_tips() override;

    // [{"id", "sender", "kind", "unread", "bubbles": [{"from", "text", "t"}], "replies":
    // [{"id", "label_key"}]}], newest first.
    nlohmann::json export_threads() const;
    // Replaces every thread from a list of such records (malformed entries skipped); false,
    // with nothing changed, for anything but a list.
    bool import_threads(const nlohmann::json& list);

    kv::Signal<> changed_signal;
    kv::Signal<>& changed() override { return changed_signal; }

private:
    Thread* find_(std::string_view id);
    const Thread* find_(std::string_view id) const;
    // Moves the thread at `index` to the front; returns it.
    Thread& to_front_(size_t index);
    static void append_(Thread& thread, std::string_view from, std::string text);
    // Evicts while over THREADS_MAX, never the tips thread nor `keep`.
    void apply_bound_(std::string_view keep);
    void answer_tips_(Thread& tips, std::string_view reply_id);
    static std::string clock_stamp_();

    std::vector<Thread> threads_;
    std::string open_id_;
    std::unordered_map<std::string, ReplyHandler> handlers_;
};

} // namespace korvane
