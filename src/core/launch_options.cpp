/*
 * Keeps one shared record, holding defaults until publish overwrites it; references from current()
 * then show the new values.
 */
#include "src/core/launch_options.h"

#include <utility>

namespace korvane {

namespace {
LaunchOptions& store() {
    static LaunchOptions options;
    return options;
}
} // namespace

const LaunchOptions& LaunchOptions::current() { return store(); }

void LaunchOptions::publish(LaunchOptions options) { store() = std::move(options); }

} // namespace korvane
