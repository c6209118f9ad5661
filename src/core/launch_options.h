#pragma once
// LaunchOptions: what the command line tells the layers below the composition root. The
// switches themselves are parsed in src/app (CliFlags), which publishes a new record here
// whenever its argument lists change; readers take `current()` when they start up.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/core/tunables.h"

namespace korvane {

struct LaunchOptions {
    // The game's arguments in effect (the test override when set, else the user's).
    std::vector<std::string> args;
    double shift_seconds = 0.0; // 0: not given
    // The run's seed: the world is built on it and sessions started from the command line
    // run on it, so that one command line gives one world and one session.
    int64_t seed = Tunables::DEFAULT_SEED;
    bool autopilot = false;
    bool capture = false;
    // The interface's switches.
    bool ui_screens = false;
    bool ui_sweep = false;
    std::string settings;  // the text after "--settings=", "" when absent
    std::string profile;   // "pc" or "phone" from "--profile=", "" when absent
    int64_t ui_scale = 0;  // percent from "--ui-scale=", 0 when absent
    std::string text_size; // "--text-size=", "" when absent
    bool touch = false;
    // Simulated safe-area insets in percent (left, top, right, bottom): "--insets=", else
    // the notch with "--notch", else all 0.
    std::array<float, 4> insets_pct{0.f, 0.f, 0.f, 0.f};
    // The district world: the bundle id ("--district="), or the folder of "--district-path="
    // (empty when not given) and the folder that holds the bundles by id.
    std::string district = "douala_b";
    std::string district_path;
    std::string districts_dir = "assets/districts";
    std::string start_at;           // "--start-at=": a place or landmark id, empty when not given
    std::string quality = "normal"; // "--quality=" ...
    bool quality_given = false;     // ... and whether it was given

    // Main thread only.
    static const LaunchOptions& current();
    static void publish(LaunchOptions options);
};

} // namespace korvane
