/*
 * Polls the input map for the driving actions and packs them into one CarInput, unless the shared
 * focus check reports the keyboard as taken.
 */
#include "src/vehicle/human_input.h"

#include <algorithm>

#include "engine/input/input_map.h"
#include "src/core/input_setup.h"

namespace korvane {

namespace {
// Built on first use and shared by every HumanInput in the process.
std::function<bool()>& focus_check() {
    static std::function<bool()> check;
    return check;
}
} // namespace

HumanInput::HumanInput() : HumanInput(kv::InputMap::instance()) {}

HumanInput::HumanInput(kv::InputMap& map) : map_(&map) { InputSetup::ensure_registered(map); }

void HumanInput::set_keyboard_focus_check(std::function<bool()> check) { focus_check() = std::move(check); }

std::optional<CarInput> HumanInput::read(CarController*) {
    const auto& check = focus_check();
    // An empty record rather than nullopt: the source still answers, with the controls at their
    // defaults.
    if (check && check()) return CarInput{};
    return read_actions();
}

CarInput HumanInput::read_actions() const {
    CarInput in;
    in.throttle = std::clamp(double(map_->get_action_strength("accelerate")), 0.0, 1.0);
    in.brake = std::clamp(double(map_->get_action_strength("brake")), 0.0, 1.0);
    // Opposite actions cancel out: right 0.2 with left 0.7 gives -0.5, and both at 1 give 0.
    in.steer = std::clamp(
        double(map_->get_action_strength("steer_right")) - double(map_->get_action_strength("steer_left")), -1.0, 1.0);
    in.handbrake = map_->is_action_pressed("handbrake");
    in.horn = map_->is_action_pressed("horn");
    in.recover = map_->is_action_pressed("recover");
    return in;
}

} // namespace korvane
