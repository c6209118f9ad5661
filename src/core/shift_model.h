#pragma once
// The clock and ledger of one session: a timed shift that counts down, or an open-ended
// session that counts up; when it goes into overtime and ends; the completed rides and
// the no-show fees; the end-of-session summary.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/core/ride_result.h"
#include "src/core/shift_summary.h"
#include "src/core/tunables.h"

namespace korvane {

class RideModel;

class ShiftModel {
public:
    enum class Phase { RUNNING, OVERTIME, ENDED };
    enum class Event { NONE, OVERTIME_STARTED, ENDED };

    static constexpr double TIME_EPS = 0.000001;

    double duration_s = Tunables::SHIFT_DURATION_S;
    double time_left = Tunables::SHIFT_DURATION_S;
    Phase phase = Phase::RUNNING;
    bool open_ended = false;
    bool offers_enabled = true;
    double elapsed_s = 0.0;
    std::vector<std::shared_ptr<RideResult>> results;
    int64_t cancel_fees = 0;

    explicit ShiftModel(double duration = Tunables::SHIFT_DURATION_S, bool open = false);

    bool can_offer() const { return phase == Phase::RUNNING && offers_enabled; }
    // Advances the clock; the ride model may be null.
    Event tick(double delta, RideModel* ride_model = nullptr);
    // Asks an open-ended running session to end.
    bool request_end(RideModel* ride_model = nullptr);
    Event on_ride_cancelled();
    Event add_result(std::shared_ptr<RideResult> result);
    // A negative amount counts as 0.
    void add_cancel_fee(int64_t amount);
    int64_t total_earnings() const;
    std::shared_ptr<ShiftSummary> summary() const;
};

} // namespace korvane
