#pragma once
// NotificationCenter: decides which notification records are shown (at most two), which wait
// in the queue, when a record ends and with which result, and keeps the last 30 records for
// the phone with read marks per app. A plain model owned by the interface hub; it draws
// nothing. The HUD's notification stack and the phone are views of it, the cue player
// listens to its signals, the input router asks it whether an urgent card owns the accept
// and decline keys and whether the short guard after an urgent card is running.
//
// Its clock advances only through tick (the hub's frame callback, which stops while the game
// is paused), so countdowns and fading stand still in a pause. The guard reads the
// monotonic clock through now_msec_source, which tests replace.
//
// Signals are delivered inside the operation that emits them; listeners may call back into
// the centre. Ending a record is idempotent and every loop that may end records runs over a
// copy, which makes that re-entry safe. Unknown, ended or never-posted ids do nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "src/ui/cards/phone_notification.h"
#include "src/ui/hub/ui_model_links.h"

namespace korvane {

class NotificationCenter : public NotificationLink {
public:
    using Priority = PhoneNotification::Priority;

    // The icon and accent colour token of a kind.
    struct KindStyle {
        std::string icon;
        std::string accent;
    };

    static constexpr const char* ACCEPT_ACTION = "accept_ride";
    static constexpr const char* DECLINE_ACTION = "secondary";
    static constexpr double TIME_EPSILON_S = 0.0001;
    static constexpr const char* DEFAULT_ICON = "kind_info";
    static constexpr const char* DEFAULT_ACCENT = "text";

    // Result words.
    static constexpr const char* ANSWERED = "answered";
    static constexpr const char* DISMISSED = "dismissed";
    static constexpr const char* EXPIRED = "expired";
    static constexpr const char* FADED = "faded";
    static constexpr const char* DECLINED = "declined";

    NotificationCenter();

    // The hub's centre, or null when the hub has none or another kind of centre.
    static NotificationCenter* of_hub();

    // Takes a record in and returns its new id (0 for a null record; a record already live
    // here keeps its id and its place).
    int64_t post(const NotificationRef& n);
    // Runs the action of a visible record; false when no visible record has that id or it
    // has no such action.
    bool answer(int64_t id, const std::string& action_id);
    void dismiss(int64_t id, const std::string& result = DISMISSED);
    // Every visible record, then every queued one, without promotion.
    void dismiss_all(const std::string& result = DISMISSED);
    // The owner edited a live record in place.
    void refresh(int64_t id);
    void expire(int64_t id);
    // Ends an offer record with "expired" or "declined" and rewrites it for the history.
    void log_offer_end(int64_t id, const std::string& kind);
    // Puts saved, ended records back in front of the live ones of the history.
    void restore_history(const std::vector<NotificationRef>& restored);

    // The visible or queued record with that id, or null.
    NotificationRef get_live(int64_t id) const;
    bool is_live(int64_t id) const { return get_live(id) != nullptr; }
    // Urgent first, newer first within one priority.
    std::vector<NotificationRef> visible() const;
    std::vector<NotificationRef> queued() const { return queue_; }
    // Oldest first.
    std::vector<NotificationRef> history() const { return history_; }

    bool owns_accept_decline() const override;
    bool guard_active(int64_t now_msec) const override { return now_msec < guard_until_msec; }
    int unread(const std::string& app_id) const;
    void mark_read(const std::string& app_id);

    void tick(double delta) override;
    double clock_s() const { return clock_s_; }

    void register_kind(const std::string& kind, const std::string& icon, const std::string& accent);
    KindStyle kind_icon(const std::string& kind) const;
    // Back to the state after construction.
    void reset();

    void post_notice(const std::string& title) override;

    kv::Signal<>& changed() override { return changed_; }
    kv::Signal<>& history_changed() { return history_changed_; }
    kv::Signal<NotificationRef>& posted() override { return posted_; }
    kv::Signal<NotificationRef, std::string>& answered() override { return answered_; }
    kv::Signal<NotificationRef>& expired() override { return expired_; }

    // The monotonic clock in milliseconds.
    std::function<int64_t()> now_msec_source;
    // Accept and decline presses are swallowed before this time; scripted checks clear it
    // between their steps.
    int64_t guard_until_msec = 0;

private:
    void register_builtin_kinds_();
    void place_(const NotificationRef& n);
    void show_(const NotificationRef& n);
    void leave_(const NotificationRef& n, const std::string& result, bool promote);
    void promote_();
    void update_countdown_(const NotificationRef& n, double delta);
    void drop_oldest_over_limit_();

    int64_t next_id_ = 1;
    double clock_s_ = 0.0;
    std::vector<NotificationRef> visible_; // in order of showing
    std::vector<NotificationRef> queue_;   // in order of arrival
    std::vector<NotificationRef> history_; // oldest first
    std::set<int64_t> read_;
    std::map<std::string, KindStyle> kinds_;

    kv::Signal<> changed_;
    kv::Signal<> history_changed_;
    kv::Signal<NotificationRef> posted_;
    kv::Signal<NotificationRef, std::string> answered_;
    kv::Signal<NotificationRef> expired_;
};

} // namespace korvane
