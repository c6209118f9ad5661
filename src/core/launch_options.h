#pragma once
// LaunchOptions: what the command line tells the layers below the composition root. The
// switches themselves are parsed in src/app (CliFlags), which publishes a new record here
// whenever its argument lists change; readers take `current()` when they start up.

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

    // Main thread only.
    static const LaunchOptions& current();
    static void publish(LaunchOptions options);
};

} // namespace korvane
