#pragma once
// PalmFrond: where one frond of the street palm's crown lies, from the top of the trunk: its
// base, the bend where the blade starts to hang, its tip, and the blade's sideways direction.
// The palm model and its far mesh both lay their fronds out from it, so that they agree.

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

namespace korvane {

struct PalmFrond {
    static constexpr int COUNT = 10;
    static constexpr float HALF_WIDTH = 0.38f; // the blade's half width at the bend

    glm::vec3 base{0.f}, bend{0.f}, tip{0.f}, side{0.f};

    // Frond `i` of COUNT: upper and lower ones in turn, each lower one reaching farther.
    static PalmFrond at(int i) {
        const bool upper = i % 2 == 0;
        const float a = 2.f * glm::pi<float>() * float(i) / float(COUNT) + 0.2f * float(i % 3);
        const float reach = upper ? 2.3f : 2.7f;
        const glm::vec3 dir(std::cos(a), 0.f, -std::sin(a));
        const float lift = upper ? 0.5f : 0.25f;
        PalmFrond f;
        f.side = glm::vec3(-dir.z, 0.f, dir.x);
        f.base = dir * 0.12f + glm::vec3(0.f, 0.1f, 0.f);
        f.bend = dir * (reach * 0.45f) + glm::vec3(0.f, lift + 0.1f, 0.f);
        f.tip = dir * reach + glm::vec3(0.f, lift - 0.9f - 0.12f * float(i % 3), 0.f);
        return f;
    }
};

} // namespace korvane
