#pragma once
// A viewport for a test picture: `size` pixels, drawn only when a test asks (update mode
// DISABLED), over a black background without the sky, with a current camera. An ambient
// energy given lights the scene with white ambient light of that energy; without one the
// environment keeps its own ambient light.

#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/viewport.h"
#include "engine/scene/node.h"

namespace kv::test {

struct ShotView {
    Viewport* view = nullptr;
    Camera3D* camera = nullptr;
};

inline ShotView add_shot_view(Node& parent, glm::ivec2 size, std::optional<float> ambient_energy = std::nullopt) {
    ShotView out;
    out.view = parent.add_new_child<Viewport>("Shot", size);
    out.view->update_mode = ViewportUpdate::DISABLED;
    auto* env = out.view->add_new_child<WorldEnvironment>("Env");
    env->environment = std::make_shared<Environment>();
    env->environment->background_color = {0.f, 0.f, 0.f};
    env->environment->draw_sky = false;
    if (ambient_energy) {
        env->environment->ambient_color = {1.f, 1.f, 1.f};
        env->environment->ambient_energy = *ambient_energy;
    }
    out.camera = out.view->add_new_child<Camera3D>("Camera");
    out.camera->current = true;
    return out;
}

} // namespace kv::test
