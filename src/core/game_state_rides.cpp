// GameState: the ride flow of a session. Offers from the offer timer, expiry, the
// player's answers, stops at the pickup and the destination, boarding, the late
// passenger, cash collection, completion and pricing, the result on show and the end
// of the session.
//
// Listeners may start another session or return to the menu from inside any signal;
// every step that goes on after an emission goes through emit_ or in_run_.

#include <algorithm>

#include "engine/core/format.h"
#include "src/core/district_link.h"
#include "src/core/fare_calculator.h"
#include "src/core/game_state.h"
#include "src/core/offer_generator.h"
#include "src/core/rating_calculator.h"
#include "src/core/ride_model.h"
#include "src/core/road_graph.h"
#include "src/core/tariff_fare.h"

namespace korvane {

using State = Ride::State;

// The offer timer runs only while there is no ride; otherwise the ride's state decides the step.
// shift_ must be set before this is called without a ride, since the timer branch uses it
// unchecked.
void GameState::step_ride_(const glm::vec3& pos, double speed, double delta) {
    if (!ride_model_) {
        // A service's worker task is polled here while it computes; the timer waits meanwhile.
        if (district_ && district_->offer_task_running()) {
            // An empty optional means the task is still computing. A filled one may still hold a
            // null offer, which has to be passed on so that deliver_offer_ can set the timer for
            // another try.
            if (std::optional<std::shared_ptr<RideOffer>> answer = district_->poll_offer_task())
                finish_offer_task_(std::move(*answer));
            return;
        }
        // A negative timer means that no offer is due.
        if (offer_timer_ >= 0.0 && shift_->can_offer()) {
            offer_timer_ -= delta;
            if (offer_timer_ <= TIME_EPS) {
                // Disarmed before the call, because make_offer_ may set the timer again when it
                // gets no offer; clearing it afterwards would stop the offers.
                offer_timer_ = -1.0;
                make_offer_();
            }
        }
        return;
    }
    switch (ride_model_->state()) {
    case State::OFFERED:
        if (ride_model_->tick_offer(delta)) {
            // Copies are taken because clear_ride_ drops the members that the signals still have
            // to carry. The timer is set before emitting, so a listener that starts another
            // session does not get its timer overwritten.
            const std::shared_ptr<RideOffer> offer = offer_;
            const std::shared_ptr<Ride> ride = ride_;
            clear_ride_();
            offer_timer_ = Tunables::NEXT_OFFER_DELAY_S;
            if (!emit_(offer_expired, offer)) return;
            ride_cancelled.emit(ride, Ride::CANCEL_EXPIRED);
        }
        break;
    case State::TO_PICKUP: {
        const double d = distance_to_node_(pos, ride_->offer->pickup_node);
        const bool stopped = stop_.update(d, speed, delta);
        if (ride_->waiting) {
            if (!ride_model_->tick_waiting(delta)) {
                // A listener may cancel the ride from inside this signal, which resets
                // ride_model_, so it is tested again before the code below uses it.
                if (!emit_(ride_waiting, ride_model_->free_wait_left_s(), ride_model_->is_paying_wait()) ||
                    !ride_model_)
                    return;
            }
        }
        if (!stopped) break;
        // Boarding is tried first; waiting begins only when the car has stopped and the passenger
        // cannot board yet.
        if (ride_model_->can_board()) {
            board_(d);
        } else if (ride_model_->begin_waiting(d)) {
            ride_waiting.emit(ride_model_->free_wait_left_s(), ride_model_->is_paying_wait());
        }
        break;
    }
    case State::ON_BOARD: {
        ride_model_->tick(delta);
        const double d = distance_to_node_(pos, ride_->offer->dest_node);
        const bool stopped = stop_.update(d, speed, delta);
        if (ride_->collecting) {
            if (ride_model_->tick_collection(delta)) {
                // The flag is false when the collection ends by ticking and true when confirm_cash
                // ends it.
                if (!emit_(cash_collected, ride_, false) || !ride_model_) return;
                complete_ride_();
            }
        } else if (stopped) {
            arrive_(d);
        }
        break;
    }
    case State::COMPLETED:
        result_hold_s_ += delta;
        // Closes a result that nobody has dismissed by then. TIME_EPS keeps rounding in the summed
        // deltas from costing one more report.
        if (result_hold_s_ >= Tunables::RESULT_CARD_AUTO_S + RESULT_SAFETY_MARGIN_S - TIME_EPS) dismiss_result();
        break;
    case State::CANCELLED:
        // Cancelled rides are cleared at once; never seen here.
        clear_ride_();
        break;
    }
}

// Picks the source: the plain generator without a district, the worker task for a service with
// async_offers, and a direct call otherwise. An answer that is ready at once, null included, goes
// to deliver_offer_.
void GameState::make_offer_() {
    std::shared_ptr<RideOffer> offer;
    if (!district_) {
        if (generator_) offer = generator_->generate(car_pos_);
    } else if (mode_ == Mode::SERVICE && async_offers && district_->has_offers()) {
        std::optional<std::shared_ptr<RideOffer>> answer =
            district_->start_offer_task(car_pos_, evening_fraction(), session_elapsed_s());
        if (!answer) return; // the offer arrives in a later report
        offer = std::move(*answer);
    } else {
        offer = district_->make_offer(car_pos_, evening_fraction(), session_elapsed_s());
    }
    deliver_offer_(std::move(offer));
}

void GameState::finish_offer_task_(std::shared_ptr<RideOffer> offer) {
    // The session may have stopped offering (its end was requested) or a ride may exist.
    if (!shift_ || !shift_->can_offer() || ride_model_) return;
    deliver_offer_(std::move(offer));
}

// A null offer only sets the timer for a new try. A real one creates the ride and leaves the timer
// disarmed until that ride is over.
void GameState::deliver_offer_(std::shared_ptr<RideOffer> offer) {
    if (!offer) {
        offer_timer_ = Tunables::NEXT_OFFER_DELAY_S;
        return;
    }
    ride_model_ = std::make_unique<RideModel>(offer, tariff_);
    ride_ = ride_model_->ride();
    offer_ = offer;
    offer_made.emit(offer);
}

// Leaves offer_timer_ and stop_ alone; callers set those themselves when they need to.
void GameState::clear_ride_() {
    ride_model_.reset();
    ride_.reset();
    offer_.reset();
}

// --- the player's answers ---

void GameState::accept_offer() {
    if (!ride_model_ || !ride_model_->accept()) return;
    // Only the pending offer is dropped here; the ride keeps its own pointer, which later steps
    // read for the pickup and destination nodes.
    offer_.reset();
    stop_.reset();
    ride_accepted.emit(ride_);
}

// Returns true once the decline has taken effect, even when a listener has left the session during
// the first signal.
bool GameState::decline_offer() {
    if (!ride_model_ || !ride_model_->decline()) return false;
    const std::shared_ptr<Ride> ride = ride_;
    clear_ride_();
    offer_timer_ = Tunables::NEXT_OFFER_DELAY_S;
    if (!emit_(ride_cancelled, ride, Ride::CANCEL_DECLINED)) return true;
    ride_cancelled_by_player.emit(ride, Ride::CANCEL_DECLINED, 0);
    return true;
}

// A no-show can be cancelled only while waiting at the pickup, with the car still within
// BEACON_RADIUS_M of the node and the ride model agreeing.
bool GameState::can_cancel_ride() const {
    if (!ride_model_ || !road_graph_) return false;
    if (ride_model_->state() != State::TO_PICKUP || !ride_->waiting || !ride_model_->can_cancel_waiting()) return false;
    return distance_to_node_(car_pos_, ride_->offer->pickup_node) <= Tunables::BEACON_RADIUS_M;
}

bool GameState::cancel_ride() {
    if (!shift_ || !can_cancel_ride()) return false;
    if (!ride_model_->cancel_no_show()) return false;
    const std::shared_ptr<Ride> ride = ride_;
    // The local pointer keeps this shift alive through the signals below, whatever listeners do to
    // shift_.
    const std::shared_ptr<ShiftModel> shift = shift_;
    const int64_t fee = ride->cancel_fee;
    clear_ride_();
    stop_.reset();
    if (shift->can_offer()) offer_timer_ = Tunables::NEXT_OFFER_DELAY_S;
    // Booked before earnings_changed is emitted, so that the total sent there includes the fee.
    shift->add_cancel_fee(fee);
    if (!emit_(ride_cancelled, ride, Ride::CANCEL_NO_SHOW)) return true;
    if (!emit_(earnings_changed, shift->total_earnings())) return true;
    if (!emit_(ride_cancelled_by_player, ride, Ride::CANCEL_NO_SHOW, fee)) return true;
    // Comes last so that the cancellation signals go out before any end of the session, which also
    // disarms the timer set above.
    handle_shift_event_(shift->on_ride_cancelled());
    return true;
}

bool GameState::confirm_cash() {
    if (!ride_model_ || !ride_model_->confirm_cash()) return false;
    if (emit_(cash_collected, ride_, true) && ride_model_) complete_ride_();
    return true;
}

bool GameState::is_waiting() const { return ride_model_ && ride_->waiting; }

bool GameState::is_collecting() const { return ride_model_ && ride_->collecting; }

double GameState::cash_seconds_left() const { return ride_model_ ? ride_model_->cash_seconds_left() : 0.0; }

// Returns true when the action was used. "secondary" declines an offer only in a district and
// cancels a no-show on the way to the pickup; "accept_ride" confirms cash here and does not accept
// offers.
bool GameState::handle_action(std::string_view action) {
    if (!ride_model_) return false;
    if (action == "secondary") {
        switch (ride_model_->state()) {
        case State::OFFERED:
            return district_ ? decline_offer() : false;
        case State::TO_PICKUP:
            return cancel_ride();
        default:
            return false;
        }
    }
    if (action == "accept_ride") return confirm_cash();
    return false;
}

// --- stops ---

void GameState::board_(double dist_m) {
    if (!ride_model_->board(dist_m)) return;
    stop_.reset();
    // With boarding_lines_ at 0 the upper bound becomes 1, so the range stays valid and the key
    // gets number 1.
    const int64_t k = rng_.randi_range(1, std::max<int64_t>(boarding_lines_, 1));
    passenger_boarded.emit(ride_, kv::str_format(BOARDING_KEY_FORMAT, int(k)));
}

void GameState::arrive_(double dist_m) {
    // When the model starts no collection, the ride completes right here, as it does outside a
    // district.
    if (district_ && ride_model_->begin_collection(dist_m)) {
        stop_.reset();
        cash_collection_started.emit(ride_);
        return;
    }
    if (ride_model_->complete(dist_m)) complete_ride_();
}

// Prices the ride but keeps ride_model_ and ride_, so step_ride_ can time the result on show;
// dismiss_result releases them.
void GameState::complete_ride_() {
    stop_.reset();
    const Ride& ride = *ride_;
    const RideOffer& offer = *ride.offer;
    const Rating rating = RatingCalculator::compute(ride);

    auto result = std::make_shared<RideResult>();
    result->ride_id = offer.id;
    result->stars = rating.stars;
    result->rating_exact = rating.rating_exact;
    result->breakdown = rating.breakdown;
    const int64_t heavy = std::max<int64_t>(ride.heavy_hits, 0);
    if (district_) {
        const TariffConfig tariff = tariff_.value_or(TariffConfig{});
        const double raw = TariffFare::fare_raw(tariff, offer.route_len_m, offer.par_factor, offer.demand_multiplier);
        result->damage_fee = tariff.damage_fee_fcfa * heavy;
        result->fare = TariffFare::fare_final(tariff, raw, heavy);
        result->approach_fee = offer.approach_fee;
        result->waiting_fee = ride.waiting_fee;
        // The tip is worked out from the fare after damage and from the stars, so both must be
        // filled in first, and the total after it.
        result->tip = TariffFare::tip(tariff, result->fare, result->stars);
        result->total = TariffFare::total(result->fare, result->approach_fee, result->waiting_fee, result->tip);
        result->payment = ride.payment();
        result->demand_multiplier = offer.demand_multiplier;
    } else {
        result->damage_fee = FareCalculator::damage_fee(heavy);
        result->fare = FareCalculator::fare(offer.route_len_m, heavy);
        result->tip = FareCalculator::tip(result->fare, result->stars);
        result->total = FareCalculator::total(result->fare, result->tip);
    }
    result->passenger_name = offer.passenger_name;
    result->route_len_m = offer.route_len_m;
    result->elapsed_s = ride.elapsed_s;

    // Set before the signals, because a pending result makes try_end_session_ hold back the end of
    // the session until dismiss_result runs.
    result_pending_ = true;
    result_hold_s_ = 0.0;
    const std::shared_ptr<ShiftModel> shift = shift_;
    // An ended shift only stops further offers at this point; shift_ended follows once the result
    // is dismissed.
    if (shift->add_result(result) == ShiftModel::Event::ENDED) offer_timer_ = -1.0;
    if (!emit_(ride_completed, result)) return;
    earnings_changed.emit(shift->total_earnings());
}

// --- the result on show and the end of a session ---

void GameState::dismiss_result() {
    // Makes a second call harmless: the player and the hold time can both ask for the dismissal.
    if (!result_pending_) return;
    result_pending_ = false;
    result_hold_s_ = 0.0;
    ride_model_.reset();
    ride_.reset();
    if (shift_ && shift_->can_offer()) offer_timer_ = Tunables::NEXT_OFFER_DELAY_S;
    try_end_session_();
}

void GameState::handle_shift_event_(ShiftModel::Event event) {
    switch (event) {
    case ShiftModel::Event::OVERTIME_STARTED:
        offer_timer_ = -1.0;
        shift_overtime_started.emit();
        break;
    case ShiftModel::Event::ENDED: {
        offer_timer_ = -1.0;
        // A ride that the ending shift cancelled is cleared and announced before shift_ended goes
        // out.
        if (ride_model_ && ride_model_->state() == State::CANCELLED) {
            const std::shared_ptr<Ride> ride = ride_;
            clear_ride_();
            if (!emit_(ride_cancelled, ride, Ride::CANCEL_SHIFT_ENDED)) return;
        }
        try_end_session_();
        break;
    }
    case ShiftModel::Event::NONE:
        break;
    }
}

bool GameState::request_end_service() {
    if (mode_ != Mode::SERVICE || !shift_) return false;
    if (!shift_->request_end(ride_model_.get())) return false;
    offer_timer_ = -1.0;
    // In overtime the session is not over yet, so the flag is true and try_end_session_ is not
    // called.
    if (shift_->phase == ShiftModel::Phase::OVERTIME) {
        if (emit_(service_end_requested, true)) shift_overtime_started.emit();
        return true;
    }
    if (ride_model_ && ride_model_->state() == State::CANCELLED) {
        const std::shared_ptr<Ride> ride = ride_;
        clear_ride_();
        if (!emit_(ride_cancelled, ride, Ride::CANCEL_SHIFT_ENDED)) return true;
    }
    if (emit_(service_end_requested, false)) try_end_session_();
    return true;
}

void GameState::try_end_session_() {
    if (!shift_ || end_emitted_ || result_pending_ || shift_->phase != ShiftModel::Phase::ENDED) return;
    // Set before emitting, so that a call made from inside a listener cannot announce the end
    // twice.
    end_emitted_ = true;
    const std::shared_ptr<ShiftSummary> summary = shift_->summary();
    if (mode_ == Mode::SERVICE && district_) district_->fill_summary(*summary);
    shift_ended.emit(summary);
}

} // namespace korvane
