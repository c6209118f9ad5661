#pragma once
// SpeedBlock: the HUD's bottom-right readout of the speed in km/h, the unit sitting on the
// number's baseline, and under it the name of the street under the car. A compact form (the
// title role for the number, tighter padding) serves the touch arrangement. Collisions and
// hard brakes pulse the number to the danger colour.
//
//   SpeedBlock (PANEL_SURFACE) > Column > Readout > SpeedValue, UnitLift > SpeedUnit
//                                       > StreetLabel

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/ui/panel.h"

namespace kv {
class Label;
class MarginContainer;
class VBox;
} // namespace kv

namespace korvane {

class SpeedBlock : public kv::Panel {
public:
    SpeedBlock();

    kv::Label* speed_label = nullptr;
    kv::Label* unit_label = nullptr;
    kv::Label* street_label = nullptr;

    void set_speed(double kmh);
    // The next set_speed writes even an unchanged value.
    void reset_speed() { last_kmh_ = -1; }
    void set_street(const std::string& name);
    void set_street_enabled(bool enabled);
    void set_compact(bool compact);
    bool is_compact() const { return compact_; }
    // The block's least width: `share` of its slot's width (the touch arrangement cuts the
    // slot to the block and passes 1).
    void set_slot_width(float width, double share);
    glm::vec2 natural_size() const;
    // natural_size() with the street's name on one line (cut), however many it takes now.
    glm::vec2 one_line_size() const;
    // The least size that shows the street's name whole on `lines` lines (one_line_size()
    // without a name to show).
    glm::vec2 street_size_in_lines(int lines) const;
    // How many lines the street's name may take (1 to STREET_LINES_MAX); the last one shown
    // ends with "…" when the name is longer.
    static constexpr int STREET_LINES_MAX = 3;
    void set_street_lines(int lines);
    int street_lines() const { return street_lines_; }
    void pulse_hard_brake();
    void restyle();

    // "hud.speed" without its number ("km/h").
    static std::string unit_text();
    // A right-aligned muted label that clips and ends an overflow with an ellipsis, hidden.
    static std::unique_ptr<kv::Label> make_street_label();

    const std::string& speed_text() const { return speed_text_; }
    const std::string& street_text() const { return street_; }

protected:
    void _enter_tree() override;

private:
    void apply_street_();

    kv::VBox* column_ = nullptr;
    kv::MarginContainer* unit_lift_ = nullptr;
    bool compact_ = false;
    long long last_kmh_ = -1;
    std::string speed_text_;
    std::string street_;
    bool street_enabled_ = true;
    int street_lines_ = 1;
    bool styled_once_ = false;
};

} // namespace korvane
