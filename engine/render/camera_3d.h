#pragma once
// A perspective camera looking down its -z axis. The first current camera of a world draws it.

#include <memory>

#include <glm/glm.hpp>

#include "engine/render/render_kind.h"
#include "engine/scene/node_3d.h"

namespace kv {

class Environment;

class Camera3D : public Node3D {
public:
    explicit Camera3D(std::string name = "Camera3D") : Node3D(std::move(name)) { render_kind_ = render_kind::CAMERA; }

    float fov_deg = 70.f; // vertical field of view
    float near_m = 0.05f;
    float far_m = 4000.f;
    bool current = true;
    // Used instead of the world's environment when set.
    std::shared_ptr<Environment> environment;
    // Above zero, the window's main view seen by this camera draws its 3D picture anew only
    // when this many seconds of its tree's real time have passed since the last, and shows
    // the kept picture in between; the 2D over it is drawn every frame. For a slow, still
    // scene behind an interface (the menu's backdrop). Zero: every frame.
    double picture_period_s = 0.0;

    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix(float aspect) const;
    // Turns the camera at its position to look at `target`.
    void look_at(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});
};

} // namespace kv
