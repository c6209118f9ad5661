#pragma once
// WalletApp: the phone's "wallet". Its page shows the money side of the session: the total
// (cancellation fees included), the ride count, the average rating, in a service the time on
// duty and the distance driven, the fees, and one line per completed ride, newest first.
//
// It also remembers, for the whole session, the route text of every accepted offer; the
// summary screen reads it back for each ride (route_text_of). That is why it follows
// ride_accepted and shift_started for as long as the object lives, whether or not it is ever
// opened. The completion and earnings signals are followed only while the wallet is open.
//
// Nodes: "WalletScreen"/"WalletScroll"/"WalletMargin"/"WalletContent" and the timer "Tick";
// the content holds "Total", "RidesRow", "AverageRow" (with "AverageStar"), "DurationRow"
// (with "Duration"), "DistanceRow", "CancelFees", "Empty" and "RideRow_<n>" (0 the newest,
// each with its "Stars").

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/lifetime.h"
#include "engine/core/signal.h"
#include "src/core/ride_offer.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/phone/phone_app.h"

namespace kv {
class Label;
class Node;
class VBox;
} // namespace kv

namespace korvane {

class WalletApp : public PhoneApp {
public:
    static constexpr const char* APP_ID = "wallet";
    static constexpr const char* ROOT_NAME = "WalletScreen";
    static constexpr double TICK_S = 1.0;

    // Subscribes to the session's accepted rides and session starts (when a session core
    // exists) for the object's whole life.
    WalletApp();
    ~WalletApp() override;
    WalletApp(const WalletApp&) = delete;
    WalletApp& operator=(const WalletApp&) = delete;

    // The session's earnings with the cancellation fees; 0 without a session.
    static int64_t total();
    // Keeps the offer's route line under its id (a null offer is ignored).
    void remember_offer(const std::shared_ptr<const RideOffer>& offer);
    // The route line remembered for that ride, "" when none.
    std::string route_text_of(int64_t ride_id) const;
    // Whether the open page follows completions and earnings.
    bool listening() const { return listening_; }

    Availability availability(const Context& ctx) const override;
    std::unique_ptr<kv::Control> build_screen(glm::vec2 size, const Tokens& tokens) override;
    void on_opened() override;
    void on_closed() override;

private:
    void rebuild_();
    void tick_();
    bool has_screen_() const;
    void drop_screen_();
    std::string duration_text_() const;

    std::map<int64_t, std::string> routes_;
    kv::Control* root_ = nullptr;
    std::weak_ptr<void> root_alive_;
    kv::VBox* content_ = nullptr;
    kv::Label* duration_ = nullptr;
    std::optional<Tokens> tokens_;
    std::vector<std::unique_ptr<kv::Node>> retired_;
    bool listening_ = false;
    kv::ScopedConnection completed_;
    kv::ScopedConnection earned_;
    kv::Lifetime life_;
};

} // namespace korvane
