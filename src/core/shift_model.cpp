/*
 * Takes a session from RUNNING, sometimes through OVERTIME, to ENDED, and adds up what it earned.
 * Overtime lets a ride already under way finish: tick or request_end starts it, and add_result or
 * on_ride_cancelled closes it. These methods share phase and none of them leaves ENDED, so the end
 * is not reported again.
 */
#include "src/core/shift_model.h"

#include <algorithm>

#include "src/core/ride_model.h"

namespace korvane {

ShiftModel::ShiftModel(double duration, bool open) : open_ended(open) {
    duration_s = open ? 0.0 : duration;
    time_left = duration_s;
}

ShiftModel::Event ShiftModel::tick(double delta, RideModel* ride_model) {
    const double step = std::max(delta, 0.0);
    if (open_ended) {
        if (phase == Phase::ENDED) return Event::NONE;
        elapsed_s += step;
        return Event::NONE;
    }
    if (phase != Phase::RUNNING) return Event::NONE;
    time_left = std::max(time_left - step, 0.0);
    // Many small subtractions can leave a tiny remainder, which would otherwise delay the end by a
    // tick.
    if (time_left <= TIME_EPS) time_left = 0.0;
    elapsed_s = duration_s - time_left;
    if (time_left > 0.0) return Event::NONE;
    // When the clock runs out, only a passenger on board earns overtime; a ride still heading for
    // its pickup is cancelled below.
    if (ride_model && ride_model->state() == Ride::State::ON_BOARD) {
        phase = Phase::OVERTIME;
        return Event::OVERTIME_STARTED;
    }
    if (ride_model) ride_model->cancel_shift_ended();
    phase = Phase::ENDED;
    return Event::ENDED;
}

bool ShiftModel::request_end(RideModel* ride_model) {
    if (!open_ended || phase != Phase::RUNNING) return false;
    if (ride_model) {
        Ride::State s = ride_model->state();
        // Unlike the timed end in tick, a requested end also lets a ride on its way to the pickup
        // finish.
        if (s == Ride::State::TO_PICKUP || s == Ride::State::ON_BOARD) {
            phase = Phase::OVERTIME;
            return true;
        }
        ride_model->cancel_shift_ended();
    }
    phase = Phase::ENDED;
    return true;
}

ShiftModel::Event ShiftModel::on_ride_cancelled() {
    if (phase != Phase::OVERTIME) return Event::NONE;
    phase = Phase::ENDED;
    return Event::ENDED;
}

ShiftModel::Event ShiftModel::add_result(std::shared_ptr<RideResult> result) {
    // A result is recorded in any phase, and a null one still closes overtime.
    if (result) results.push_back(std::move(result));
    if (phase != Phase::OVERTIME) return Event::NONE;
    phase = Phase::ENDED;
    return Event::ENDED;
}

void ShiftModel::add_cancel_fee(int64_t amount) { cancel_fees += std::max<int64_t>(amount, 0); }

int64_t ShiftModel::total_earnings() const {
    int64_t total = cancel_fees;
    for (const auto& r : results)
        total += r->total;
    return total;
}

std::shared_ptr<ShiftSummary> ShiftModel::summary() const {
    auto s = std::make_shared<ShiftSummary>();
    s->duration_s = open_ended ? elapsed_s : duration_s;
    s->rides = int64_t(results.size());
    s->cancel_fees = cancel_fees;
    s->total_earnings = cancel_fees;
    double rating_sum = 0.0;
    for (const auto& r : results) {
        s->total_earnings += r->total;
        rating_sum += r->rating_exact;
        if (!s->best_ride || r->total > s->best_ride->total) s->best_ride = r;
    }
    s->avg_rating = results.empty() ? 0.0 : rating_sum / double(results.size());
    return s;
}

} // namespace korvane
