#pragma once
// What a scripted-run component (capture, screen contract, sweep, statistics) sees of the
// entry script that made it, and what it offers in return: the entry script adds it by path,
// names it and calls `setup` with itself; the component runs by itself from then on.

#include <cstdint>
#include <memory>

namespace kv {
class Node;
}

namespace korvane {

class AutopilotInput;

class HarnessEntry {
public:
    virtual ~HarnessEntry() = default;
    // The world scene in use, or null.
    virtual kv::Node* world() const = 0;
    // The interface layer that holds the menu and the summary, or null.
    virtual kv::Node* ui_layer() const { return nullptr; }
    // The summary screen shown now, or null.
    virtual kv::Node* summary() const { return nullptr; }
    virtual void show_menu() {}
    // Frees the menu shown, if any, and makes a world in showcase leave it.
    virtual void hide_menu() {}
    // Forgets the summary screen, which the component freed itself.
    virtual void forget_summary() {}
    // The autopilot the car now drives with: a world built later gets it too.
    virtual void set_autopilot(std::shared_ptr<AutopilotInput>) {}
    // The run's seed ("--seed=", else the default seed).
    virtual int64_t effective_seed() const { return 0; }
};

class HarnessComponent {
public:
    virtual ~HarnessComponent() = default;
    virtual void setup(HarnessEntry& entry) = 0;
};

} // namespace korvane
