// CarController: the model in the brand colour, its lights, and what moves every step
// (wheel spin and steer, tail-light brightness, body lean).

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "src/core/tunables.h"
#include "src/vehicle/car_controller.h"

namespace korvane {

namespace {
// Builds the car's look once, then animates it from the driving state. build_visual_ hangs the
// model and two spotlights under one Visual node, and dress_model_ finds wheels and lamps by name
// and keeps what update_visuals_ needs. update_visuals_ reads the speeds and smoothed controls
// that drive_, tumble_ or recovery_hop_ left; the last two set forward_speed to 0, which stops the
// wheel spin.
constexpr double TAU = 2.0 * M_PI;
constexpr float TAIL_DIM_ENERGY = 0.5f;
constexpr float TAIL_BRIGHT_ENERGY = 3.0f;
constexpr float ROOF_SIGN_ENERGY = 1.4f;

glm::vec4 display_color(const BrandColor& c) { return glm::vec4(c.to_vec3(), 1.f); }

kv::Node3D* find_3d(kv::Node* root, const char* name) {
    return root ? dynamic_cast<kv::Node3D*>(root->find_child(name, true)) : nullptr;
}

std::unique_ptr<kv::SpotLight3D> make_headlight(const char* name, glm::vec3 pos) {
    auto light = std::make_unique<kv::SpotLight3D>(name);
    light->set_position(pos);
    light->range_m = 46.f;
    light->angle_deg = 38.f;
    light->attenuation = 0.8f;
    light->energy = 6.f;
    light->color = glm::vec3(kv::StandardMaterial::from_hex("#fff1d0"));
    light->shadows = false;
    return light;
}
} // namespace

void CarController::build_visual_() {
    if (visual_ != nullptr) return;
    visual_ = dynamic_cast<kv::Node3D*>(find_child("Visual"));
    if (visual_ == nullptr) visual_ = add_new_child<kv::Node3D>("Visual");

    const BrandConfig brand = link_->brand();
    const std::optional<glm::vec4> body =
        use_brand_color ? std::optional<glm::vec4>(display_color(brand.color_primary)) : std::nullopt;
    // Without a source an empty node stands in, so model_ is still set and dress_model_ simply
    // finds no parts.
    std::unique_ptr<kv::Node3D> model =
        model_source ? model_source->make_car_model(model_name, body) : std::make_unique<kv::Node3D>();
    model->set_name("Model");
    model_ = static_cast<kv::Node3D*>(visual_->add_child(std::move(model)));
    dress_model_(model_, brand);

    auto lights = std::make_unique<kv::Node3D>("Headlights");
    lights->add_child(make_headlight("Headlight_L", {-0.6f, 0.75f, -2.0f}));
    lights->add_child(make_headlight("Headlight_R", {0.6f, 0.75f, -2.0f}));
    lights->set_visible(false);
    headlights_ = static_cast<kv::Node3D*>(visual_->add_child(std::move(lights)));
}

void CarController::dress_model_(kv::Node3D* model, const BrandConfig& brand) {
    wheels_.clear();
    wheel_steers_.clear();
    for (const char* name : {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"}) {
        if (kv::Node3D* wheel = find_3d(model, name)) {
            wheels_.push_back(wheel);
            // Index 6 is the letter after "Wheel_": F for the front pair, R for the rear. It is
            // pushed together with the wheel so both vectors keep matching indices when a wheel is
            // absent.
            wheel_steers_.push_back(name[6] == 'F');
        }
    }

    // One material serves both lamps, so update_visuals_ changes both through a single
    // emission_energy.
    tail_material_ = std::make_shared<kv::StandardMaterial>();
    tail_material_->albedo = kv::StandardMaterial::from_hex("#c4281f");
    tail_material_->emission_enabled = true;
    tail_material_->emission = glm::vec3(kv::StandardMaterial::from_hex("#ff2a1a"));
    tail_material_->emission_energy = TAIL_DIM_ENERGY;
    for (const char* name : {"Taillight_L", "Taillight_R"}) {
        if (auto* lamp = dynamic_cast<kv::MeshInstance3D*>(model->find_child(name, true))) {
            lamp->material_override = tail_material_;
        }
    }

    if (auto* sign = dynamic_cast<kv::MeshInstance3D*>(model->find_child("RoofSign", true))) {
        auto mat = std::make_shared<kv::StandardMaterial>();
        const glm::vec4 light = kv::StandardMaterial::from_srgb(display_color(brand.color_light));
        mat->albedo = light;
        mat->emission_enabled = true;
        mat->emission = glm::vec3(light);
        mat->emission_energy = ROOF_SIGN_ENERGY;
        sign->material_override = mat;
    }
}

// Does nothing until build_visual_ has made the lights, and those start hidden, so an earlier
// request is not remembered.
void CarController::set_headlights(bool on) {
    if (headlights_ != nullptr) headlights_->set_visible(on);
}

bool CarController::headlights_on() const { return headlights_ != nullptr && headlights_->visible(); }

void CarController::update_visuals_(double dt) {
    // Wheels: spin from the forward speed, the front pair steered by the driving lock.
    wheel_spin_ = std::fmod(wheel_spin_ - forward_speed / WHEEL_RADIUS_M * dt, TAU);
    // fmod keeps the sign of its first argument, and driving forward lowers the angle, so a
    // negative result is shifted up: from 0, 10 m/s for 1/60 s gives -0.49, then 5.79 rad.
    if (wheel_spin_ < 0.0) wheel_spin_ += TAU;
    // Adding TAU to a tiny negative angle can round to TAU itself; this keeps the angle below TAU.
    if (wheel_spin_ >= TAU) wheel_spin_ = 0.0;
    const double k = std::clamp(speed / Tunables::CAR_MAX_SPEED_MPS, 0.0, 1.0);
    const double lock = Tunables::CAR_STEER_LOCK_STANDSTILL_RAD +
                        (Tunables::CAR_STEER_LOCK_MAX_SPEED_RAD - Tunables::CAR_STEER_LOCK_STANDSTILL_RAD) * k;
    // Positive steer is right, but a positive turn about +y is left, hence the minus sign.
    const double wheel_steer = -steer_smooth_ * lock;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        const float turn = wheel_steers_[i] ? float(wheel_steer) : 0.f;
        // The spin is applied first, about the wheel's own axle, and the steer turns the result.
        // In the other order the steered axle would itself swing round with the spin.
        glm::mat4 m = glm::rotate(glm::mat4(1.f), turn, glm::vec3(0.f, 1.f, 0.f)) *
                      glm::rotate(glm::mat4(1.f), float(wheel_spin_), glm::vec3(1.f, 0.f, 0.f));
        m[3] = glm::vec4(wheels_[i]->position(), 1.f);
        wheels_[i]->set_transform(m);
    }

    // Tail lights: bright while braking forward or reversing.
    if (tail_material_) {
        const bool braking = brake_smooth_ > 0.1 && forward_speed > 0.3;
        const bool reversing = forward_speed < -0.3;
        tail_material_->emission_energy = (braking || reversing) ? TAIL_BRIGHT_ENERGY : TAIL_DIM_ENERGY;
    }

    // Body lean from steering and from acceleration along the heading.
    if (!recovering_ && visual_ != nullptr) {
        const double roll_target = 0.05 * steer_smooth_ * std::clamp(speed / 14.0, 0.0, 1.0);
        const double accel = (forward_speed - prev_forward_speed_) / std::max(dt, 0.0001);
        const double pitch_target = std::clamp(-0.0016 * accel, -0.05, 0.04);
        // The exponential makes the easing rate independent of the step length; at 1/60 s it
        // closes about 12% of the gap.
        const double follow = 1.0 - std::exp(-8.0 * dt);
        body_roll_ += (roll_target - body_roll_) * follow;
        body_pitch_ += (pitch_target - body_pitch_) * follow;
        glm::mat4 m = glm::rotate(glm::mat4(1.f), float(body_pitch_), glm::vec3(1.f, 0.f, 0.f)) *
                      glm::rotate(glm::mat4(1.f), float(body_roll_), glm::vec3(0.f, 0.f, 1.f));
        m[3] = glm::vec4(visual_->position(), 1.f);
        visual_->set_transform(m);
    }
    // Stored even while recovery freezes the lean, so the first step after the hop compares with
    // the latest speed and not one from before it.
    prev_forward_speed_ = forward_speed;
}

} // namespace korvane
