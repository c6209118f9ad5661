#pragma once
// What a scripted-run component (capture, screen contract, sweep, statistics) sees of the
// entry script that made it, and what it offers in return: the entry script adds it by path,
// names it and calls `setup` with itself; the component runs by itself from then on.

namespace kv {
class Node;
}

namespace korvane {

class HarnessEntry {
public:
    virtual ~HarnessEntry() = default;
    // The world scene in use, or null.
    virtual kv::Node* world() const = 0;
};

class HarnessComponent {
public:
    virtual ~HarnessComponent() = default;
    virtual void setup(HarnessEntry& entry) = 0;
};

} // namespace korvane
