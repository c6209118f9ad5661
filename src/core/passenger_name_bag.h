#pragma once
// Hands out passenger first names from a shuffled bag: every run of a full bag uses
// each name once, and no name comes twice in a row across two bags. Each offer
// generator keeps its own bag and draws from its own generator.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/pcg32.h"

namespace korvane {

class PassengerNameBag {
public:
    using Source = std::function<std::vector<std::string>()>;

    // Refills from the text table's passenger names.
    PassengerNameBag();
    // Refills from the given names (an empty list hands out empty names).
    explicit PassengerNameBag(std::vector<std::string> names);

    std::string next(kv::Pcg32& rng);

    const std::string& last_name() const { return last_; }

    // Fisher-Yates from the last index down, as every generator of offers shuffles.
    template <typename T> static void shuffle(std::vector<T>& items, kv::Pcg32& rng) {
        for (size_t i = items.size(); i-- > 1;) {
            size_t j = size_t(rng.randi_range(0, int64_t(i)));
            std::swap(items[i], items[j]);
        }
    }

private:
    Source source_;
    std::vector<std::string> bag_;
    size_t position_ = 0;
    std::string last_;
};

} // namespace korvane
