/*
 * Deals names from a shuffled copy of the source list and refills it once the position reaches the
 * end, remembering the last name dealt across refills.
 */
#include "src/core/passenger_name_bag.h"

#include <utility>

#include "src/core/strings.h"

namespace korvane {

PassengerNameBag::PassengerNameBag() : source_([] { return Strings::passenger_names(); }) {}

PassengerNameBag::PassengerNameBag(std::vector<std::string> names)
    : source_([names = std::move(names)] { return names; }) {}

std::string PassengerNameBag::next(kv::Pcg32& rng) {
    if (position_ >= bag_.size()) {
        bag_ = source_();
        shuffle(bag_, rng);
        // With one name there is nothing to swap with, so that name simply repeats.
        if (bag_.size() > 1 && bag_.front() == last_) {
            size_t k = size_t(rng.randi_range(1, int64_t(bag_.size()) - 1));
            std::swap(bag_[0], bag_[k]);
        }
        position_ = 0;
        if (bag_.empty()) return "";
    }
    last_ = bag_[position_++];
    return last_;
}

} // namespace korvane
