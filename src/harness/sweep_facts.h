#pragma once
// SweepFacts: the fourteen things the interface sweep must have read somewhere on its keyboard
// pass (earnings in FCFA, the rating, the timer, a guidance distance, a street, the map hint,
// the recover hint, the waiting bar, the cash prompt, a fee toast, the cash toast, the marker
// toast, the tips greeting, the last-ride tag), each a test over a list of whole texts. The
// French texts are read from the text table when a check runs. Comparisons are case-sensitive;
// where French typography puts a no-break space (before "FCFA", before a unit) the checks take
// a plain one, U+00A0 or U+202F alike.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class SweepFacts {
public:
    using Check = std::function<bool(const std::vector<std::string>&)>;
    static constexpr const char* NAMES[] = {
        "earnings",    "rating",      "timer",     "guidance",   "street",         "map hint",        "recover hint",
        "waiting bar", "cash prompt", "fee toast", "cash toast", "marker reached", "passenger lines", "last ride",
    };

    SweepFacts() = delete;
    // The checks by name, in the order of NAMES.
    static std::vector<std::pair<std::string, Check>> checks();
    // The names of the facts no text satisfies, in the order of NAMES.
    static std::vector<std::string> missing(const std::vector<std::string>& texts);

    // The single text tests behind the checks.
    static bool is_earnings(const std::string& text);
    static bool is_rating(const std::string& text);
    static bool is_timer(const std::string& text);
    static bool is_guidance(const std::string& text);
};

} // namespace korvane
