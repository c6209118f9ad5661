#pragma once
// Materials: the render state shared by every kind (blending, culling, depth, fog, shadows,
// billboarding), then StandardMaterial (standard_material.h) and ShaderMaterial (shader_material.h).

#include <cstdint>
#include <memory>
#include <string>

namespace kv {

enum class BlendMode { OPAQUE, ALPHA, ADDITIVE, MULTIPLY };
enum class CullMode { BACK, FRONT, DISABLED };
// DISABLED: as modelled. ENABLED: the quad faces the camera. FIXED_Y: turns about y only.
// ENABLED and FIXED_Y keep the object's (or instance's) scale.
enum class BillboardMode { DISABLED, ENABLED, FIXED_Y };

class Material {
public:
    virtual ~Material() = default;
    virtual std::shared_ptr<Material> duplicate() const = 0;

    std::string name;
    BlendMode blend = BlendMode::OPAQUE;
    CullMode cull = CullMode::BACK;
    BillboardMode billboard = BillboardMode::DISABLED;
    bool depth_write = true; // transparent materials never write depth
    bool depth_test = true;
    bool unshaded = false; // no lighting: albedo (and emission) as is
    bool fog = true;       // false: ignores fog
    bool receive_shadows = true;
    // Sorting among opaque draws and among transparent draws: higher draws later.
    int render_priority = 0;

    bool is_transparent() const { return blend != BlendMode::OPAQUE; }
    // Bumped by every change of a value the backend keeps on the GPU (shader variants).
    uint64_t version() const { return version_; }
    void touch() { ++version_; }

    // The GL backend's scene programs for this material, [instanced][kind]: the view's general
    // program, the shadow pass's, then the view's narrower ones (GlResources::narrow_program),
    // three that sample the view's shadow map and three without its lookups:
    // which backend made each and from which switches, and the target it was first drawn
    // into (0: none yet). Written and read by the backend only.
    struct ProgramSlot {
        uint64_t owner = 0;
        uint64_t variant = 0;
        uint64_t code_version = 0;
        const void* program = nullptr;
        uint32_t drawn_into = 0;
    };
    mutable ProgramSlot program_slots[2][8];

protected:
    Material() = default;
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

private:
    uint64_t version_ = 0;
};

} // namespace kv
