// Input sources: what the car accepts, what it passes, and what an unusable source gives.

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "src/vehicle/human_input.h"
#include "tests/vehicle/car_rig.h"

namespace korvane::test {
namespace {

// Reader whose declared parameter count the test picks. It records how often it was read and which
// car pointer came with the read, so a test can tell a call made with the car from one made
// without.
struct CountingReader : CarInputReader {
    explicit CountingReader(int count) : params(count) {}
    int read_parameter_count() const override { return params; }
    std::optional<CarInput> read(CarController* car) override {
        ++reads;
        given = car;
        return throttle(0.5);
    }
    int params;
    int reads = 0;
    CarController* given = nullptr;
};

TEST(CarInputSources, CallablesAndReadersAreCalledWithTheArgumentsTheyTake) {
    CarRig rig;
    CarController* seen = nullptr;
    int bare = 0;

    rig.car->set_input_source([&]() {
        ++bare;
        return throttle(0.25);
    });
    rig.step();
    EXPECT_EQ(bare, 1);
    EXPECT_EQ(rig.car->get_input_source().arg_count(), 0);
    // 0.25 here and 0.75 below are exact in binary, so plain equality holds, and the two differ so
    // that a source left over from before would show.
    EXPECT_EQ(rig.car->throttle_amount, 0.25);

    rig.car->set_input_source([&](CarController& car) {
        seen = &car;
        return throttle(0.75);
    });
    rig.step();
    EXPECT_EQ(seen, rig.car);
    EXPECT_EQ(rig.car->get_input_source().arg_count(), 1);
    EXPECT_EQ(rig.car->throttle_amount, 0.75);

    for (int params : {0, 1}) {
        auto reader = std::make_shared<CountingReader>(params);
        rig.car->set_input_source(reader);
        rig.step();
        EXPECT_EQ(reader->reads, 1);
        // A reader that declares no parameters is still read through the same method, but with a
        // null car. The read count checked above shows that the null was passed in and is not just
        // the initial value.
        EXPECT_EQ(reader->given, params == 1 ? rig.car : nullptr);
        EXPECT_EQ(rig.car->get_input_source().arg_count(), params);
    }
}

TEST(CarInputSources, ASavedSourceReinstalledKeepsItsArgumentCount) {
    CarRig rig;
    auto autopilot = std::make_shared<CountingReader>(1);
    rig.car->set_input_source(autopilot);
    // A copy of the installed source, taken before it is replaced. Putting it back must still hand
    // the car to the reader, so the parameter count has to survive the round trip.
    const CarInputSource saved = rig.car->get_input_source();
    rig.car->set_input_source([] { return CarInput{}; }); // a frozen source
    rig.step();
    rig.car->set_input_source(saved);
    rig.step();
    // Two steps ran but one read is expected: the first step went to the frozen source, the second
    // to the reinstalled reader.
    EXPECT_EQ(autopilot->reads, 1);
    EXPECT_EQ(autopilot->given, rig.car);
}

TEST(CarInputSources, UnsupportedSourcesAreRefusedAndTheCurrentOneKept) {
    CarRig rig;
    rig.car->set_input_source([] { return throttle(0.5); });
    // Capturing starts after the valid source is in, so the entries come from the two refused
    // installs: a default-made source and an empty std::function.
    kv::LogCapture log;
    rig.car->set_input_source(CarInputSource{});
    rig.car->set_input_source(std::function<CarInput()>{});
    int warnings = 0;
    for (const auto& e : log.entries()) {
        // Matches level and exact text, so unrelated log entries don't count. Rewording the
        // warning in the controller breaks this test.
        if (e.level == kv::LogLevel::WARNING &&
            e.text == "CarController.set_input_source: unsupported source, keeping the current one") {
            ++warnings;
        }
    }
    EXPECT_EQ(warnings, 2);
    // The step shows that the refusals left the earlier source working, as its half throttle still
    // arrives.
    rig.step();
    EXPECT_EQ(rig.car->throttle_amount, 0.5);
}

TEST(CarInputSources, UnusableSourcesGiveAnEmptyInputWithoutAMessage) {
    CarRig rig;
    struct Case {
        const char* name;
        std::function<void(CarController&)> install;
    };
    // Lives outside the loop because the last case captures it by reference and destroys it. That
    // case can run just once, since it dereferences the owner before resetting it.
    auto owner = std::make_unique<kv::Lifetime>();
    const Case cases[] = {
        {"returns something else", [](CarController& car) { car.set_input_source([] { return 42; }); }},
        {"returns nothing", [](CarController& car) { car.set_input_source([] {}); }},
        {"returns no input",
         [](CarController& car) { car.set_input_source([]() -> std::optional<CarInput> { return std::nullopt; }); }},
        {"owner gone",
         [&owner](CarController& car) {
             // The owner is alive at the install and gone before the next step, so the source is
             // accepted first and turns unusable afterwards.
             car.set_input_source(CarInputSource::callable(*owner, [] { return throttle(1.0); }));
             owner.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Full throttle first, so that the 0.0 expected later is a real change and not the value
        // the car started with.
        rig.car->set_input_source([] { return throttle(1.0); });
        rig.step();
        ASSERT_EQ(rig.car->throttle_amount, 1.0);
        // Opened after the working source has run, so it covers just the install and the single
        // step that must stay silent.
        kv::LogCapture log;
        c.install(*rig.car);
        rig.step();
        EXPECT_EQ(rig.car->throttle_amount, 0.0);
        EXPECT_TRUE(log.entries().empty());
    }
}

TEST(CarInputSources, NothingMeansTheHumanSource) {
    CarRig rig;
    rig.car->set_input_source(nullptr);
    EXPECT_TRUE(rig.car->get_input_source().is_usable());
    EXPECT_EQ(rig.car->get_input_source().arg_count(), 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<HumanInput>(rig.car->get_input_source().reader()));
    rig.car->set_input_source(std::shared_ptr<CarInputReader>());
    EXPECT_TRUE(std::dynamic_pointer_cast<HumanInput>(rig.car->get_input_source().reader()));
}

TEST(CarInputSources, EnteringTheSceneRegistersTheActionsButKeepsAnInstalledSource) {
    // The shared input map outlives a single test, so the action is erased first. Finding it again
    // below then proves that entering the scene registered it.
    kv::InputMap::instance().erase_action("horn");
    kv::SceneTree tree;
    auto car = std::make_unique<CarController>();
    int reads = 0;
    car->set_input_source([&reads]() {
        ++reads;
        return CarInput{};
    });
    // The tree takes ownership here; the raw pointer is kept to inspect the car afterwards.
    auto* placed = static_cast<CarController*>(tree.root()->add_child(std::move(car)));
    EXPECT_TRUE(kv::InputMap::instance().has_action("horn"));
    tree.physics_step(CarRig::DT);
    EXPECT_EQ(reads, 1);
    // A callable source has no reader object, so a null reader shows that the human source did not
    // replace it on entry.
    EXPECT_EQ(placed->get_input_source().reader(), nullptr);
}

TEST(HumanInput, ReadsTheDrivingActions) {
    kv::InputMap map;
    // Works on a local map, so the presses below don't reach the shared one.
    HumanInput human(map);
    EXPECT_TRUE(map.has_action("accelerate"));
    map.action_press("accelerate", 0.6f);
    map.action_press("steer_left", 1.f);
    map.action_press("steer_right", 1.f);
    map.action_press("horn");
    CarInput in = human.read_actions();
    EXPECT_NEAR(in.throttle, 0.6, 1e-6);
    EXPECT_EQ(in.steer, 0.0); // both sides at once cancel
    EXPECT_TRUE(in.horn);
    EXPECT_FALSE(in.recover);
    map.action_release("steer_right");
    // With the right side released, the left press still held gives the full -1.
    EXPECT_EQ(human.read_actions().steer, -1.0);
}

TEST(HumanInput, ReadsNothingWhileThePhoneHoldsTheKeyboard) {
    kv::InputMap map;
    HumanInput human(map);
    map.action_press("accelerate");
    HumanInput::set_keyboard_focus_check([] { return true; });
    const std::optional<CarInput> held = human.read(nullptr);
    // The check is static and would stay in force for later tests, so it is removed before the
    // first assertion that can leave this test early.
    HumanInput::set_keyboard_focus_check(nullptr);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->throttle, 0.0);
    // The press from before was held back, not lost: once the check is gone the same action reads
    // as full throttle.
    EXPECT_EQ(human.read(nullptr)->throttle, 1.0);
}

} // namespace
} // namespace korvane::test
