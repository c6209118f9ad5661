#pragma once
// ScreenReference: the small reference pictures of the screen contract and their comparison.
// A capture is shrunk by a whole factor to at most 320 pixels wide (the mean of each block) and compared with
// the reference of the same name: the mean absolute difference per channel, and the share of
// pixels where some channel differs a lot. Two runs of the contract on the software
// rasteriser differ a little: streaming works to a wall-clock budget, so a staging waits a few
// frames more or less, and a beacon's pulse or a passer-by is caught elsewhere (measured: a
// mean of at most 3.3 and 0.3 % of the pixels far off, on the screens parked inside a beacon;
// 0 on most). The bounds leave room for that and not for a card that moved or changed.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace korvane {

class ScreenReference {
public:
    static constexpr int REFERENCE_WIDTH_PX = 320;  // at most: 1280 wide shrinks by 4, 2400 by 8
    static constexpr double MAX_MEAN_DIFF = 6.0;    // per channel, 0..255
    static constexpr int LARGE_DIFF = 48;           // a channel that differs by more...
    static constexpr double MAX_LARGE_SHARE = 0.01; // ...in at most this share of the pixels

    // The screens staged with the car parked inside a pickup or destination beacon: its pulse
    // is caught at another phase from run to run (measured up to a mean of 8.6 and 8 % of the
    // pixels far off at 2400x1080), so they get looser bounds.
    static constexpr std::array<const char*, 2> PULSING = {"06_hud_waiting.png", "07_hud_cash.png"};
    static constexpr double PULSING_MAX_MEAN_DIFF = 14.0;
    static constexpr double PULSING_MAX_LARGE_SHARE = 0.15;

    struct Difference {
        double mean = 0.0;        // mean absolute difference over the R, G and B channels
        double large_share = 0.0; // share of pixels with a channel off by more than LARGE_DIFF
        bool same_size = true;
        bool within(bool pulsing = false) const {
            return same_size && mean <= (pulsing ? PULSING_MAX_MEAN_DIFF : MAX_MEAN_DIFF) &&
                   large_share <= (pulsing ? PULSING_MAX_LARGE_SHARE : MAX_LARGE_SHARE);
        }
    };
    struct Verdict {
        std::string name;
        std::string problem; // empty when the capture matches its reference
        Difference difference;
    };

    // The whole factor that brings a width down to REFERENCE_WIDTH_PX or less.
    static int shrink_factor(int width);
    // Each block of factor x factor pixels becomes one with their mean (edges cut off).
    static kv::Image shrink(const kv::Image& image, int factor);
    static kv::Image shrink(const kv::Image& image) { return shrink(image, shrink_factor(image.width())); }
    static Difference compare(const kv::Image& a, const kv::Image& b);
    // Every reference of `refs` against the shrunk capture of the same name in `captures`,
    // then every capture that has no reference; sorted by name.
    static std::vector<Verdict> check(const std::string& captures, const std::string& refs);
    // Writes the shrunk picture of every capture into `refs`, and removes the references of
    // pictures that are gone unless `keep_others` (a run of some screens only); the names
    // written, or nullopt with `problem` set.
    static std::optional<std::vector<std::string>> update(const std::string& captures, const std::string& refs,
                                                          std::string* problem, bool keep_others = false);
};

} // namespace korvane
