/*
 * Pins down what Signal does when its slots, their owners or the signal itself change while an
 * emission is running. Slots run in connection order, and the tests rely on that to let an earlier
 * slot disturb a later one. A connection ends through its Connection handle or with the Lifetime
 * it was tied to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.h"

using kv::Connection;
using kv::Lifetime;
using kv::Signal;

TEST(Signal, SlotsRunInConnectionOrderWithArguments) {
    Signal<int, std::string> s;
    std::vector<std::string> seen;
    s.connect([&](int n, std::string t) { seen.push_back("a" + std::to_string(n) + t); });
    s.connect([&](int n, std::string t) { seen.push_back("b" + std::to_string(n) + t); });
    s.emit(1, "x");
    EXPECT_EQ(seen, (std::vector<std::string>{"a1x", "b1x"}));
}

TEST(Signal, SlotConnectedDuringEmissionRunsFromTheNextEmission) {
    Signal<> s;
    int late = 0;
    bool added = false;
    s.connect([&] {
        if (!added) {
            added = true;
            s.connect([&] { ++late; });
        }
    });
    // The first emission only adds the inner slot. In the second, added is already true, so a
    // single inner slot exists and late ends at 1.
    s.emit();
    EXPECT_EQ(late, 0);
    s.emit();
    EXPECT_EQ(late, 1);
}

TEST(Signal, SlotDisconnectedDuringEmissionDoesNotRunAfterwards) {
    Signal<> s;
    // Declared before the slots because the first one captures it by reference; it is assigned
    // before anything is emitted.
    Connection second;
    int runs = 0;
    s.connect([&] { second.disconnect(); });
    second = s.connect([&] { ++runs; });
    s.emit();
    s.emit();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(second.connected());
}

TEST(Signal, SlotMayDisconnectItself) {
    Signal<> s;
    Connection self;
    int runs = 0;
    self = s.connect([&] {
        ++runs;
        self.disconnect();
    });
    s.emit();
    s.emit();
    EXPECT_EQ(runs, 1);
}

TEST(Signal, OwnerDeathDisconnects) {
    Signal<int> s;
    int total = 0;
    auto owner = std::make_unique<Lifetime>();
    Connection c = s.connect(*owner, [&](int v) { total += v; });
    s.emit(2);
    owner.reset();
    s.emit(5);
    EXPECT_EQ(total, 2);
    EXPECT_FALSE(c.connected());
    // The dead owner's slot is no longer counted, rather than merely being skipped.
    EXPECT_EQ(s.connection_count(), 0u);
}

TEST(Signal, OwnerFreedDuringEmissionStopsItsLaterSlots) {
    Signal<> s;
    auto owner = std::make_unique<Lifetime>();
    int owned_runs = 0;
    // Connected first so that the owner dies before its own slot gets its turn in the same
    // emission.
    s.connect([&] { owner.reset(); });
    s.connect(*owner, [&] { ++owned_runs; });
    s.emit();
    EXPECT_EQ(owned_runs, 0);
}

TEST(Signal, SignalDestroyedByItsSlotEndsTheEmissionSafely) {
    auto s = std::make_unique<Signal<>>();
    int after = 0;
    // This slot destroys the signal whose emit() is still on the stack, so emit() must not touch
    // the signal's members once the slot returns.
    s->connect([&] { s.reset(); });
    s->connect([&] { ++after; });
    s->emit();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(s, nullptr);
}

TEST(Signal, NestedEmissionRunsEverySlotAgain) {
    Signal<int> s;
    std::vector<int> seen;
    s.connect([&](int depth) {
        seen.push_back(depth);
        if (depth == 0) s.emit(1);
    });
    s.connect([&](int depth) { seen.push_back(10 + depth); });
    s.emit(0);
    // Nested emission is depth first: 0 is recorded, the inner emission adds 1 and 11, and only
    // then does the outer one reach the second slot with 10.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 11, 10}));
}

TEST(Signal, CopiedLifetimeIsANewLife) {
    Signal<> s;
    int runs = 0;
    Lifetime a;
    s.connect(a, [&] { ++runs; });
    {
        // The copy dies at the end of this block. The slot is tied to a, so it must stay
        // connected.
        Lifetime b = a;
        (void)b;
    }
    s.emit();
    EXPECT_EQ(runs, 1);
}
