#pragma once
// ChipGlyph: five small vector glyphs drawn in an ink colour with a cutout colour: a
// banknote, a bank card, a badge with a check mark, a crossed-out badge and the pad's
// back (view) button, which the HUD's hint line shows for the map.

#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/control.h"
#include "src/ui/kit/shape_mesh.h"

namespace korvane {

class ChipGlyph : public kv::Control {
public:
    enum class Kind { CASH, CARD, BADGE, NO_BADGE, BACK };
    static constexpr float WIDTH_RATIO = 1.3f;
    static constexpr int NO_BADGE_POINTS = 28;
    static constexpr float NO_BADGE_RING_PX = 2.5f;

    explicit ChipGlyph(std::string name = "ChipGlyph");

    Kind kind = Kind::CASH;
    // The token colours "text" and "surface_solid" until setup.
    glm::vec4 ink{1.f};
    glm::vec4 cutout{0.f, 0.f, 0.f, 1.f};
    float glyph_size = 20.f;

    void setup(Kind k, const glm::vec4& ink_color, const glm::vec4& cutout_color, float size = 20.f);
    std::vector<glm::vec4> ui_colors() const { return {ink, cutout}; }
    // The glyph at the control's current size.
    ShapeMesh build_mesh() const;

protected:
    void _draw(kv::Canvas& canvas) override;
};

} // namespace korvane
