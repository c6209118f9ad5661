#pragma once
// StreetProps: the instancing shared by the markets and the street life: parasol, cart and
// person records, the seeded parasol, the record transform, the parasol material (striped
// or plain canopies from the per-instance colour) and the nodes for lists of records.
// Static operations; the parasol material is made once and shared. Main thread only.

#include <array>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace kv {
class Material;
class Node;
class Pcg32;
} // namespace kv

namespace korvane {

class StreetProps {
public:
    StreetProps() = delete;

    static constexpr std::array<const char*, 9> PARASOL_COLORS = {"#d63a2f", "#2f6fd6", "#2f9e4f", "#f2b632", "#7b4bc2",
                                                                  "#ef7d2a", "#1b9c97", "#e0609a", "#1f3f7a"};
    static constexpr std::array<const char*, 10> WAX_COLORS = {"#d62f2f", "#1f5fbf", "#f2b632", "#2f9e4f", "#e56a1f",
                                                               "#8e3fa8", "#e0488a", "#1aa3a3", "#f2e6c8", "#14307a"};
    static constexpr float PARASOL_SCALE_MIN = 0.85f;
    static constexpr float PARASOL_SCALE_MAX = 1.2f;
    static constexpr float PARASOL_HEIGHT_MIN = 0.92f;
    static constexpr float PARASOL_HEIGHT_MAX = 1.12f;
    static constexpr float PARASOL_TILT_MAX = 0.1f;
    static constexpr float PARASOL_STRIPE_CHANCE = 0.25f;
    static constexpr float CROWD_BOUNDS_EXTRA_M = 4.0f; // people stroll several metres along x

    struct Parasol {
        glm::vec3 pos{0.f};
        float yaw = 0.f;
        float scale = 1.f;
        float height = 1.f;
        glm::vec2 tilt{0.f}; // about local x, then about local forward (-z)
        int color = 0;
        bool stripe = false;
    };
    struct Cart {
        glm::vec3 pos{0.f};
        float yaw = 0.f;
        float scale = 1.f;
    };
    struct Person {
        glm::vec3 pos{0.f};
        float yaw = 0.f;
        float scale = 1.f;
        int shirt = 0;
        float phase = 0.f;
        int32_t edge = -1; // street pedestrians
    };

    // Draws yaw, scale, height, tilt x, tilt y, the colour (only when `color` < 0) and the
    // stripe, in this order.
    static Parasol random_parasol(const glm::vec3& pos, kv::Pcg32& rng, int color = -1);
    static glm::mat4 parasol_transform(const Parasol& p);
    static glm::mat4 cart_transform(const Cart& c);
    static glm::mat4 person_transform(const Person& p);
    // Nodes under `parent`; each returns the list's length (0 and no node when empty).
    static int add_parasols(kv::Node& parent, const std::vector<Parasol>& parasols);
    static int add_carts(kv::Node& parent, const std::vector<Cart>& carts);
    static int add_people(kv::Node& parent, const std::vector<Person>& people);
    static std::shared_ptr<kv::Material> parasol_material();
    // A palette entry as a linear colour.
    static glm::vec3 linear(const char* hex);
};

} // namespace korvane
