#pragma once
// GameNotifier: turns the session's ride signals into notification records and keeps the
// three records the session owns up to date: the ride offer, the wait for a late passenger
// and the cash collection. It also posts the short confirmations of ride events (toasts)
// and the passengers' lines. Owned by the interface hub, made right after the centre and
// polled every frame after the centre's tick.
//
// The kept ids are handles only: before acting on one the notifier asks the centre whether
// the record is still live, so a record ended elsewhere (the centre's dismiss_all) leaves a
// stale id that the next operation ignores. The records' actions and countdowns reach the
// session only while it is alive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/lifetime.h"
#include "src/core/game_state.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui_model_links.h"
#include "src/ui/hub/ui_parts.h"

namespace korvane {

class GameNotifier : public NotifierLink {
public:
    static constexpr const char* APP_RIDES = "courses";
    static constexpr const char* APP_MESSAGES = "messages";
    static constexpr const char* APP_MAP = "map";

    // Fills the hub's makers of the centre and of a notifier on it, as the game uses them.
    static void provide(UiParts& parts);

    // Listens to `session` (the session singleton when null) from the start unless told not to.
    explicit GameNotifier(NotificationCenter& centre, GameState* session = nullptr, bool listen = true);
    ~GameNotifier() override;
    GameNotifier(const GameNotifier&) = delete;
    GameNotifier& operator=(const GameNotifier&) = delete;

    // Connects the session's signals once; nothing when listening or without a session.
    void connect_game();
    // Stops listening and forgets the three records.
    void disconnect_all();
    bool listening() const { return listening_; }

    // A passenger's line: into the sender's thread when the hub has threads, and as a
    // message notification.
    void say(const std::string& sender, const std::string& text);
    // Ends a wait or cash record whose state the session has left.
    void poll() override;

    // The offer record's title and lines.
    static std::string offer_title(const RideOffer* offer);
    static std::vector<std::string> offer_lines(const RideOffer* offer);

    // The kept ids (0: none), for checks.
    int64_t offer_id() const { return offer_id_; }
    int64_t wait_id() const { return wait_id_; }
    int64_t cash_id() const { return cash_id_; }

private:
    GameState* session_() const;
    void on_offer_made_(const std::shared_ptr<RideOffer>& offer);
    void on_offer_expired_();
    void on_ride_accepted_();
    void on_ride_cancelled_(const std::string& reason);
    void on_ride_waiting_(double seconds_left_free, bool paying);
    void on_cancelled_by_player_(const std::string& reason, int64_t fee);
    void on_cash_started_();
    void on_cash_collected_(bool confirmed);
    void end_owned_(int64_t& id, const std::string& result);
    void forget_everything_();
    void toast_(const std::string& text, const std::string& icon, const std::string& app = APP_RIDES);
    // An action that runs `op` on the session while it is alive.
    PhoneNotification::Action session_action_(const std::string& id, const char* label_key, const char* input_action,
                                              void (*op)(GameState&));

    NotificationCenter& centre_;
    GameState* session_ptr_ = nullptr;
    std::weak_ptr<void> session_alive_;
    bool listening_ = false;
    kv::Lifetime connections_;
    int64_t offer_id_ = 0;
    int64_t wait_id_ = 0;
    int64_t cash_id_ = 0;
    // The last seconds of free waiting left; the wait record's countdown follows it.
    std::shared_ptr<double> wait_left_s_ = std::make_shared<double>(0.0);
};

} // namespace korvane
