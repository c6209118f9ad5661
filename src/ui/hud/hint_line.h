#pragma once
// HintLine ("MapHint"): the HUD's reminder of the map and phone keys, above the minimap, for
// PC players in district worlds. With a pad it draws the back button's glyph before the map
// hint's tail (": carte") and names the phone's shoulder button; with the keyboard it names
// the keys bound to "open_map" and "open_phone". It refreshes itself when a pad comes or goes.

#include <string>

#include "engine/ui/panel.h"
#include "src/core/game_state.h"

namespace kv {
class Label;
}

namespace korvane {

class ChipGlyph;

class HintLine : public kv::Panel {
public:
    static constexpr const char* MAP_HINT_SEPARATOR = " : ";
    static constexpr int MAP_HINT_GAP = 8;

    HintLine();

    void refresh(bool gamepad);
    void refresh();
    void set_enabled(bool enabled);
    void restyle();

    static std::string map_hint_text(bool gamepad);
    static std::string phone_hint_text(bool gamepad);
    static bool shows_phone_part(GameState::Mode mode) { return mode != GameState::Mode::FREE; }

    const std::string& text_shown() const;
    const std::string& phone_text_shown() const;
    bool is_phone_part_visible() const;
    ChipGlyph* glyph() const { return glyph_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void apply_visible_();

    ChipGlyph* glyph_ = nullptr;
    kv::Label* map_label_ = nullptr;
    kv::Label* phone_label_ = nullptr;
    bool enabled_ = true;
    bool last_pad_ = false;
    bool styled_once_ = false;
};

} // namespace korvane
