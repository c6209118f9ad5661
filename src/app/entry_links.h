#pragma once
// The screens and optional harness components that the entry script creates by path and
// talks to. Each is a small interface that the screen's own class implements; a scene
// whose root does not implement it is still shown, only the links are skipped.

#include <memory>
#include <vector>

#include "engine/core/signal.h"
#include "src/core/ride_result.h"
#include "src/core/shift_summary.h"

namespace korvane {

class EntryScript;

// The main menu (scenes/menu).
class MenuLink {
public:
    virtual ~MenuLink() = default;
    // True shows the menu's own flat backdrop, false its fade over the live world.
    virtual void set_backdrop_needed(bool needed) = 0;
    // Emitted when the player picks an entry that starts a session; right after it the
    // menu starts the session itself.
    virtual kv::Signal<>& start_requested() = 0;
};

// The end-of-session summary (scenes/summary).
class SummaryLink {
public:
    virtual ~SummaryLink() = default;
    virtual void show_summary(const std::shared_ptr<ShiftSummary>& summary,
                              const std::vector<std::shared_ptr<RideResult>>& rides) = 0;
    virtual kv::Signal<>& replay_requested() = 0;
    virtual kv::Signal<>& menu_requested() = 0;
};

// A scripted-run component (capture, screen contract, sweep, statistics): it keeps the
// entry node and runs by itself from then on.
class HarnessComponent {
public:
    virtual ~HarnessComponent() = default;
    virtual void setup(EntryScript& entry) = 0;
};

} // namespace korvane
