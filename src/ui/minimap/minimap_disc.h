#pragma once
// MinimapDisc: the round frame at the HUD's bottom left that hosts the minimap. Its "slot"
// (MinimapSlot) is the place for the map: a panel in the solid surface colour that clips its
// children to the disc and draws under them; the world scene puts its map control there
// with set_map (the HUD hands the slot out as its minimap slot). Above both lies the ring
// (MinimapRing), a hairline border in the outline colour.

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/control.h"

namespace kv {
class Panel;
}

namespace korvane {

class MinimapDisc : public kv::Control {
public:
    MinimapDisc();

    kv::Panel* slot = nullptr;
    kv::Panel* ring = nullptr;

    // Puts the map in the slot, filling it (a previous map is freed); returns it.
    kv::Control* set_map(std::unique_ptr<kv::Control> map);
    kv::Control* map() const;
    float diameter() const { return diameter_; }
    float corner_radius() const { return radius_; }
    void restyle();
    // The slot's background and the ring's border.
    std::vector<glm::vec4> ui_colors() const;

protected:
    void _enter_tree() override;

private:
    float diameter_ = 0.f;
    float radius_ = 0.f;
    bool styled_once_ = false;
};

} // namespace korvane
