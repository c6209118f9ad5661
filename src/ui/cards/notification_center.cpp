/*
 * Keeps the notification records and decides which are on screen, which wait and when each one
 * ends. A posted record gets an id, joins the history and is either shown or queued; tick then
 * runs the countdowns and fades old notices. Answers, dismissals, expiry and fading all go through
 * leave_, which frees the place, drops the record's callbacks and promotes from the queue. The
 * lists share the same record objects, so a change made through one is seen in the others. Signals
 * can run outside code that changes the lists, so loops that end records walk over copies.
 */
#include "src/ui/cards/notification_center.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/ui_tunables.h"

namespace korvane {

namespace {

void remove_from(std::vector<NotificationRef>& list, const NotificationRef& n) {
    list.erase(std::remove(list.begin(), list.end(), n), list.end());
}

// Compares pointers, not content: two records with the same text are different entries.
bool contains(const std::vector<NotificationRef>& list, const NotificationRef& n) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

} // namespace

NotificationCenter::NotificationCenter() {
    // leave_ reads this clock for the guard after urgent records. Display times use clock_s_
    // instead, which advances only through tick.
    now_msec_source = [] { return int64_t(kv::ticks_msec()); };
    register_builtin_kinds_();
}

// The pointer is borrowed and null when there is no Ui or its object is of another type.
NotificationCenter* NotificationCenter::of_hub() {
    Ui* ui = Ui::instance();
    return ui ? dynamic_cast<NotificationCenter*>(ui->notifications.get()) : nullptr;
}

void NotificationCenter::register_builtin_kinds_() {
    // Clearing first means that kinds registered from elsewhere are lost here, on reset as well.
    kinds_.clear();
    register_kind("offer", "kind_offer", "accent");
    register_kind("wait", "kind_wait", "caution");
    register_kind("cash", "kind_cash", "positive");
    register_kind("toast", "kind_info", "text");
    register_kind("message", "kind_message", "text");
    register_kind("info", "kind_info", "text");
    register_kind("error", "kind_warning", "danger");
}

void NotificationCenter::register_kind(const std::string& kind, const std::string& icon, const std::string& accent) {
    kinds_[kind] = KindStyle{icon, accent};
}

NotificationCenter::KindStyle NotificationCenter::kind_icon(const std::string& kind) const {
    auto it = kinds_.find(kind);
    return it == kinds_.end() ? KindStyle{DEFAULT_ICON, DEFAULT_ACCENT} : it->second;
}

void NotificationCenter::reset() {
    next_id_ = 1;
    clock_s_ = 0.0;
    // The lists are dropped without leave_, so no result is set and no signal fires. Ids start
    // again from 1, so an id kept from before a reset may name a new record.
    visible_.clear();
    queue_.clear();
    history_.clear();
    read_.clear();
    guard_until_msec = 0;
    register_builtin_kinds_();
}

// --- posting and placing ---

int64_t NotificationCenter::post(const NotificationRef& n) {
    // 0 means that nothing was posted. Real ids start at 1.
    if (!n) return 0;
    // Posting a record that is still shown or waiting changes nothing and returns its present id.
    if (contains(visible_, n) || contains(queue_, n)) return n->id;
    // An ended record posted again is a new record: the history holds it once, under its new id.
    if (contains(history_, n)) {
        remove_from(history_, n);
        read_.erase(n->id);
    }
    n->id = next_id_++;
    n->created_s = clock_s_;
    n->result.clear();
    // -1 marks a record not yet shown; tick tests for it before measuring the notice time.
    n->shown_s = -1.0;
    if (n->lines.size() > size_t(PhoneNotification::MAX_LINES)) n->lines.resize(PhoneNotification::MAX_LINES);
    if (n->actions.size() > size_t(PhoneNotification::MAX_ACTIONS)) n->actions.resize(PhoneNotification::MAX_ACTIONS);
    if (n->icon.empty()) n->icon = kind_icon(n->kind).icon;
    history_.push_back(n);
    drop_oldest_over_limit_();
    place_(n);
    // Sent after placing, so listeners find the record already shown or queued. If place_ pushed
    // out an older record, the change signals from leave_ have already fired by then.
    posted_.emit(n);
    history_changed_.emit();
    changed_.emit();
    return n->id;
}

void NotificationCenter::post_notice(const std::string& title) {
    post(PhoneNotification::make("toast", "", Priority::NORMAL, title));
}

void NotificationCenter::drop_oldest_over_limit_() {
    while (history_.size() > size_t(UiTunables::HISTORY_MAX)) {
        read_.erase(history_.front()->id);
        history_.erase(history_.begin());
    }
}

void NotificationCenter::show_(const NotificationRef& n) {
    n->shown_s = clock_s_;
    visible_.push_back(n);
}

void NotificationCenter::place_(const NotificationRef& n) {
    if (visible_.size() < size_t(UiTunables::NOTIFICATION_MAX_VISIBLE)) {
        show_(n);
        return;
    }
    if (n->urgent()) {
        // A full screen makes room for an urgent record by fading the normal one with the lowest
        // id. With normal 4, normal 5 and urgent 6 shown, posting urgent 7 fades 4. If all are
        // urgent, the new one waits in the queue.
        NotificationRef oldest_normal;
        for (const NotificationRef& v : visible_)
            if (!v->urgent() && (!oldest_normal || v->id < oldest_normal->id)) oldest_normal = v;
        if (oldest_normal) {
            // No promotion here, or a waiting record could take the freed place before n is shown.
            leave_(oldest_normal, FADED, false);
            show_(n);
            return;
        }
    }
    queue_.push_back(n);
}

void NotificationCenter::promote_() {
    while (visible_.size() < size_t(UiTunables::NOTIFICATION_MAX_VISIBLE) && !queue_.empty()) {
        // The first urgent record in the queue goes ahead of normal ones that have waited longer;
        // otherwise the order is first come, first shown.
        auto it = std::find_if(queue_.begin(), queue_.end(), [](const NotificationRef& q) { return q->urgent(); });
        if (it == queue_.end()) it = queue_.begin();
        NotificationRef next = *it;
        queue_.erase(it);
        show_(next);
    }
}

// Every way a record ends comes through here.
void NotificationCenter::leave_(const NotificationRef& n, const std::string& result, bool promote) {
    // A record ends once, and later calls return here. n must not refer to an element of visible_
    // or queue_, since the removals below would change it; callers pass local copies.
    if (!n->live()) return;
    // Read before the removals, because only a visible urgent record starts the guard time.
    const bool was_visible = contains(visible_, n);
    n->result = result;
    remove_from(visible_, n);
    remove_from(queue_, n);
    // The history can hold the record long after its end, so the callbacks are dropped to release
    // whatever they captured.
    n->follow = nullptr;
    for (PhoneNotification::Action& a : n->actions)
        a.callable = nullptr;
    if (was_visible && n->urgent()) guard_until_msec = now_msec_source() + UiTunables::URGENT_GUARD_MSEC;
    if (promote) promote_();
    history_changed_.emit();
    changed_.emit();
}

// --- ending and answering ---

NotificationRef NotificationCenter::get_live(int64_t id) const {
    if (id <= 0) return nullptr;
    for (const NotificationRef& n : visible_)
        if (n->id == id) return n;
    for (const NotificationRef& n : queue_)
        if (n->id == id) return n;
    return nullptr;
}

bool NotificationCenter::answer(int64_t id, const std::string& action_id) {
    NotificationRef n;
    // Only visible records can be answered; one in the queue gives false.
    for (const NotificationRef& v : visible_)
        if (v->id == id) n = v;
    if (!n) return false;
    const PhoneNotification::Action* action = n->find_action(action_id);
    if (!action) return false;
    // A copy: the operation may end the record, which clears the record's own copy.
    const std::function<void()> operation = action->callable;
    if (operation) operation();
    // If the operation has already ended the record, the result it set is kept. An action without
    // an operation still ends the record as answered.
    if (n->live()) leave_(n, ANSWERED, true);
    answered_.emit(n, action_id);
    return true;
}

void NotificationCenter::dismiss(int64_t id, const std::string& result) {
    if (NotificationRef n = get_live(id)) leave_(n, result, true);
}

void NotificationCenter::dismiss_all(const std::string& result) {
    // Copies, because leave_ removes from the lists. Without promotion, waiting records don't
    // appear just to be dismissed.
    const std::vector<NotificationRef> shown = visible_;
    for (const NotificationRef& n : shown)
        leave_(n, result, false);
    const std::vector<NotificationRef> waiting = queue_;
    for (const NotificationRef& n : waiting)
        leave_(n, result, false);
}

void NotificationCenter::refresh(int64_t id) {
    if (!get_live(id)) return;
    history_changed_.emit();
    changed_.emit();
}

void NotificationCenter::expire(int64_t id) {
    NotificationRef n = get_live(id);
    if (!n) return;
    leave_(n, EXPIRED, true);
    expired_.emit(n);
}

void NotificationCenter::log_offer_end(int64_t id, const std::string& kind) {
    NotificationRef n;
    // Searches the history, so an offer that has already ended can be relabelled too.
    for (const NotificationRef& h : history_)
        if (h->id == id) n = h;
    if (!n) return;
    leave_(n, kind, true);
    // Repeated because leave_ does nothing for a record that has already ended.
    n->result = kind;
    n->title = Strings::t(kind == EXPIRED ? "hud.notify.offer_expired" : "hud.notify.offer_declined");
    n->lines.clear();
    // Any signals from leave_ came before the new title was set, so listeners need another one.
    history_changed_.emit();
}

// --- history ---

void NotificationCenter::restore_history(const std::vector<NotificationRef>& restored) {
    std::vector<NotificationRef> kept;
    std::set<int64_t> used;
    for (const NotificationRef& h : history_) {
        // Live records stay, while ended ones are replaced by the restored list and lose their
        // read marks.
        if (h->live()) {
            kept.push_back(h);
            used.insert(h->id);
        } else {
            read_.erase(h->id);
        }
    }
    std::vector<NotificationRef> result;
    int64_t free_id = next_id_;
    for (const NotificationRef& r : restored) {
        if (!r || contains(kept, r) || contains(result, r)) continue;
        // A missing or taken id is replaced by the next free one. With live id 3, next_id_ 4 and
        // restored ids 3, 0 and 7, the restored records become 4, 5 and 7, and next_id_ ends at 8.
        if (r->id <= 0 || used.count(r->id) > 0) {
            while (used.count(free_id) > 0)
                ++free_id;
            r->id = free_id;
        }
        used.insert(r->id);
        // Only ended records come back: a saved record never shows again.
        if (r->live()) r->result = DISMISSED;
        r->follow = nullptr;
        for (PhoneNotification::Action& a : r->actions)
            a.callable = nullptr;
        r->shown_s = -1.0;
        read_.insert(r->id);
        result.push_back(r);
    }
    // Restored records go in front as the older ones, so they are the first to be dropped over the
    // limit.
    result.insert(result.end(), kept.begin(), kept.end());
    history_ = std::move(result);
    drop_oldest_over_limit_();
    if (!used.empty()) next_id_ = std::max(next_id_, *used.rbegin() + 1);
    history_changed_.emit();
}

int NotificationCenter::unread(const std::string& app_id) const {
    int n = 0;
    for (const NotificationRef& h : history_)
        if (h->app_id == app_id && h->result != ANSWERED && read_.count(h->id) == 0) ++n;
    return n;
}

void NotificationCenter::mark_read(const std::string& app_id) {
    bool any = false;
    // insert reports whether the id was new, so the signal is sent only if something was unread.
    for (const NotificationRef& h : history_)
        if (h->app_id == app_id && read_.insert(h->id).second) any = true;
    if (any) history_changed_.emit();
}

// --- queries ---

std::vector<NotificationRef> NotificationCenter::visible() const {
    std::vector<NotificationRef> out = visible_;
    std::sort(out.begin(), out.end(), [](const NotificationRef& a, const NotificationRef& b) {
        // Urgent records come first, then the newest. Urgent 2 with normal 4 and 5 gives 2, 5, 4.
        // Only the copy is sorted.
        if (a->urgent() != b->urgent()) return a->urgent();
        return a->id > b->id;
    });
    return out;
}

bool NotificationCenter::owns_accept_decline() const {
    for (const NotificationRef& n : visible_) {
        if (!n->urgent()) continue;
        for (const PhoneNotification::Action& a : n->actions)
            if (a.input_action == ACCEPT_ACTION || a.input_action == DECLINE_ACTION) return true;
    }
    return false;
}

// --- per frame ---

void NotificationCenter::tick(double delta) {
    clock_s_ += delta;
    // Records promoted during the loop are not in the copy and start with the next tick.
    // Countdowns kept by the centre stand still while a record is queued.
    const std::vector<NotificationRef> shown = visible_;
    for (const NotificationRef& n : shown) {
        // Ending an earlier record can lead a listener to end this one too.
        if (!n->live()) continue;
        update_countdown_(n, delta);
        if (!n->live() || n->urgent() || n->shown_s < 0.0) continue;
        // notice_s can lengthen the display time but not shorten it below the normal notice.
        const double notice = std::max(UiTunables::NORMAL_NOTICE_S, n->notice_s);
        // The tolerance covers rounding in the summed deltas, which could otherwise keep a notice
        // one frame longer.
        if (clock_s_ - n->shown_s >= notice - TIME_EPSILON_S) leave_(n, FADED, true);
    }
}

void NotificationCenter::update_countdown_(const NotificationRef& n, double delta) {
    if (!n->countdown) return;
    std::optional<double> followed = n->follow ? n->follow() : std::nullopt;
    if (!n->countdown) return; // the owner may have edited the record
    // Taken only after follow has run, because a reference into a countdown that follow replaced
    // would be invalid.
    double& left = n->countdown->left_s;
    // A followed value replaces the stored time; without one, delta is subtracted. With 0.01 left
    // and a delta of 0.016 the result is 0, not negative.
    left = followed ? std::max(0.0, *followed) : std::max(0.0, left - delta);
    if (n->expire_on_zero && left <= 0.0) expire(n->id);
}

} // namespace korvane
