/*
 * Drives a shared Ride through its states, with each operation checking the current state before
 * it changes anything. An offer is accepted, declined or expires; on the way to the pickup a late
 * passenger may have to be waited for before boarding; on board, time, hits and hard brakes
 * accumulate until completion. Cash rides can pass through a collection phase, which is a flag
 * within ON_BOARD rather than a state of its own. Callers feed time through separate tick methods,
 * each of which ignores ticks outside its own phase.
 */
#include "src/core/ride_model.h"

#include <algorithm>

#include "src/core/tariff_fare.h"
#include "src/core/tunables.h"

namespace korvane {

using State = Ride::State;

RideModel::RideModel(std::shared_ptr<RideOffer> offer, std::optional<TariffConfig> tariff)
    : ride_(std::make_shared<Ride>()), tariff_(tariff.value_or(TariffConfig{})) {
    // The other methods dereference the offer unchecked, so a null one is replaced by a default
    // offer here.
    if (!offer) offer = std::make_shared<RideOffer>();
    ride_->offer = std::move(offer);
    ride_->par_time_s = TariffFare::par_time_s(ride_->offer->route_len_m, ride_->offer->par_factor);
}

// Has no state check of its own; the callers decide which states may be cancelled. Both phase
// flags are cleared so that no wait or collection outlives the ride.
bool RideModel::cancel(const char* reason) {
    ride_->state = State::CANCELLED;
    ride_->cancel_reason = reason;
    ride_->waiting = false;
    ride_->collecting = false;
    return true;
}

bool RideModel::accept() {
    if (ride_->state != State::OFFERED) return false;
    ride_->state = State::TO_PICKUP;
    return true;
}

bool RideModel::decline() {
    if (ride_->state != State::OFFERED) return false;
    return cancel(Ride::CANCEL_DECLINED);
}

bool RideModel::expire() {
    if (ride_->state != State::OFFERED) return false;
    return cancel(Ride::CANCEL_EXPIRED);
}

bool RideModel::cancel_shift_ended() {
    if (ride_->state != State::OFFERED && ride_->state != State::TO_PICKUP) return false;
    return cancel(Ride::CANCEL_SHIFT_ENDED);
}

bool RideModel::tick_offer(double delta) {
    if (ride_->state != State::OFFERED) return false;
    // A reference into the shared offer, so everyone holding it sees the countdown.
    double& ttl = ride_->offer->ttl;
    ttl = std::max(ttl - std::max(delta, 0.0), 0.0);
    if (ttl > TIME_EPS) return false;
    ttl = 0.0;
    return expire();
}

// A punctual passenger can board at once; one with a positive delay must first have been marked as
// arrived by tick_waiting.
bool RideModel::can_board() const {
    return ride_->state == State::TO_PICKUP && (ride_->offer->late_delay_s <= 0.0 || ride_->passenger_arrived);
}

bool RideModel::board(double stop_dist_m) {
    if (!can_board()) return false;
    ride_->pickup_stop_dist_m = stop_dist_m;
    // Fixes the fee from the time waited so far; waited_s stays at zero when there was no wait.
    ride_->waiting_fee = waiting_fee();
    ride_->waiting = false;
    ride_->state = State::ON_BOARD;
    return true;
}

bool RideModel::begin_waiting(double stop_dist_m) {
    if (ride_->state != State::TO_PICKUP || ride_->waiting || ride_->passenger_arrived ||
        !(ride_->offer->late_delay_s > 0.0))
        return false;
    ride_->waiting = true;
    ride_->waited_s = 0.0;
    ride_->pickup_stop_dist_m = stop_dist_m;
    return true;
}

bool RideModel::tick_waiting(double delta) {
    if (ride_->state != State::TO_PICKUP || !ride_->waiting) return false;
    ride_->waited_s += std::max(delta, 0.0);
    if (ride_->waited_s < ride_->offer->late_delay_s - TIME_EPS) return false;
    // Drops the overshoot of the last tick, so a 30 s delay counts as exactly 30 s waited however
    // coarse the ticks are.
    ride_->waited_s = ride_->offer->late_delay_s;
    ride_->waiting = false;
    ride_->passenger_arrived = true;
    return true;
}

double RideModel::free_wait_left_s() const {
    double left = tariff_.free_wait_s - ride_->waited_s;
    // A remainder within the tolerance counts as zero, so accumulated rounding does not hold back
    // the paid phase.
    return left <= TIME_EPS ? 0.0 : left;
}

bool RideModel::is_paying_wait() const { return ride_->waiting && free_wait_left_s() <= 0.0; }

int64_t RideModel::waiting_fee() const { return TariffFare::waiting_fee(tariff_, ride_->waited_s); }

bool RideModel::can_cancel_waiting() const {
    return ride_->state == State::TO_PICKUP && ride_->waiting && free_wait_left_s() <= 0.0;
}

bool RideModel::cancel_no_show() {
    // Must be tested before cancelling, since cancel clears the waiting flag and changes the state
    // that this check reads.
    if (!can_cancel_waiting()) return false;
    cancel(Ride::CANCEL_NO_SHOW);
    ride_->cancel_fee = tariff_.cancel_fee_fcfa;
    return true;
}

void RideModel::tick(double delta) {
    // Stops while cash is collected, so the time spent paying does not lower the time rating.
    if (ride_->state == State::ON_BOARD && !ride_->collecting) ride_->elapsed_s += std::max(delta, 0.0);
}

bool RideModel::begin_collection(double stop_dist_m) {
    if (ride_->state != State::ON_BOARD || ride_->collecting || ride_->payment() != RideOffer::PAY_CASH) return false;
    ride_->collecting = true;
    ride_->collect_s = 0.0;
    // Kept from the moment collection starts, because the timeout and the manual confirmation both
    // complete the ride with this distance.
    ride_->dest_stop_dist_m = stop_dist_m;
    return true;
}

bool RideModel::tick_collection(double delta) {
    if (ride_->state != State::ON_BOARD || !ride_->collecting) return false;
    ride_->collect_s += std::max(delta, 0.0);
    if (ride_->collect_s < CASH_AUTO_S - TIME_EPS) return false;
    return complete(ride_->dest_stop_dist_m);
}

bool RideModel::confirm_cash() {
    if (ride_->state != State::ON_BOARD || !ride_->collecting) return false;
    return complete(ride_->dest_stop_dist_m);
}

double RideModel::cash_seconds_left() const {
    if (!ride_->collecting) return 0.0;
    return std::max(CASH_AUTO_S - ride_->collect_s, 0.0);
}

bool RideModel::complete(double stop_dist_m) {
    // Collection is not required here: a ride on board can be completed directly, cash or not.
    if (ride_->state != State::ON_BOARD) return false;
    ride_->dest_stop_dist_m = stop_dist_m;
    ride_->collecting = false;
    ride_->state = State::COMPLETED;
    return true;
}

RideModel::Impact RideModel::classify_impact(double speed_loss) {
    // The heavier threshold is tested first, otherwise a heavy impact would be classed as light.
    if (speed_loss >= Tunables::HEAVY_IMPACT_MPS) return Impact::HEAVY;
    if (speed_loss >= Tunables::LIGHT_IMPACT_MPS) return Impact::LIGHT;
    return Impact::NONE;
}

RideModel::Impact RideModel::register_impact(double speed_loss) {
    Impact impact = classify_impact(speed_loss);
    if (ride_->state == State::ON_BOARD) {
        if (impact == Impact::HEAVY) ++ride_->heavy_hits;
        if (impact == Impact::LIGHT) ++ride_->light_hits;
    }
    return impact;
}

bool RideModel::register_hard_brake() {
    if (ride_->state != State::ON_BOARD) return false;
    ++ride_->hard_brakes;
    return true;
}

} // namespace korvane
