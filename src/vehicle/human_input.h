#pragma once
// The human input source: the six driving actions of the input map, with their dead
// zones, as one CarInput per step. Every device (keys, pad, on-screen touch controls)
// reaches the car through these actions. While the phone takes the keyboard, it reads
// an empty record so the car coasts.

#include <functional>
#include <optional>

#include "src/vehicle/car_input_source.h"

namespace kv {
class InputMap;
}

namespace korvane {

class HumanInput : public CarInputReader {
public:
    // Makes sure the game's input actions exist in `map` (the process-wide map by default).
    HumanInput();
    explicit HumanInput(kv::InputMap& map);

    int read_parameter_count() const override { return 0; }
    std::optional<CarInput> read(CarController* car) override;
    // One record from the actions now.
    CarInput read_actions() const;

    // Answers whether the phone holds the keyboard focus (installed by the interface once
    // it exists; without one, the phone never holds the keyboard).
    static void set_keyboard_focus_check(std::function<bool()> check);

private:
    kv::InputMap* map_;
};

} // namespace korvane
