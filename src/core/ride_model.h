#pragma once
// The state machine of one ride, from the offer to completion or cancellation. Pure:
// driven by the session with elapsed seconds and distances, it never reads the clock or
// the car. Every operation that changes state returns whether it did.

#include <cstdint>
#include <memory>
#include <optional>

#include "src/core/ride.h"
#include "src/core/tariff_config.h"

namespace korvane {

class RideModel {
public:
    enum class Impact { NONE, LIGHT, HEAVY };

    static constexpr double CASH_AUTO_S = 6.0;
    static constexpr double TIME_EPS = 0.000001;

    // A ride for the offer; without a tariff the defaults price waiting and no-shows.
    explicit RideModel(std::shared_ptr<RideOffer> offer, std::optional<TariffConfig> tariff = std::nullopt);

    const std::shared_ptr<Ride>& ride() const { return ride_; }
    const TariffConfig& tariff() const { return tariff_; }
    Ride::State state() const { return ride_->state; }

    bool accept();
    bool decline();
    bool expire();
    // An offered ride or one heading to the pickup; no fee.
    bool cancel_shift_ended();
    // Counts the offer's time to live down; true when it expired on this tick.
    bool tick_offer(double delta);

    bool can_board() const;
    bool board(double stop_dist_m);
    bool begin_waiting(double stop_dist_m);
    // True when the late passenger arrived on this tick.
    bool tick_waiting(double delta);
    double free_wait_left_s() const;
    bool is_paying_wait() const;
    int64_t waiting_fee() const;
    bool can_cancel_waiting() const;
    bool cancel_no_show();

    void tick(double delta);
    bool begin_collection(double stop_dist_m);
    // True when the collection completed the ride on this tick.
    bool tick_collection(double delta);
    bool confirm_cash();
    double cash_seconds_left() const;
    bool complete(double stop_dist_m);

    static Impact classify_impact(double speed_loss);
    // Counted only while on board; classified in any state.
    Impact register_impact(double speed_loss);
    bool register_hard_brake();

private:
    bool cancel(const char* reason);

    std::shared_ptr<Ride> ride_;
    TariffConfig tariff_;
};

} // namespace korvane
