#pragma once
// The HUD's geometry as pure functions of the view size and its safe-area insets: seven
// slots on the safe frame kept off the road zone, the notification cards, the result card,
// the docked phone, and the slots re-fitted around on-screen touch controls.
// Rectangles are in view pixels, y downward.

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/rect2.h"
#include "src/ui/kit/insets.h"

namespace korvane {

class Tokens;

class HudLayout {
public:
    HudLayout() = delete;

    using Rects = std::map<std::string, kv::Rect2, std::less<>>;
    // Touch control id and rectangle, in the controls' order.
    using Controls = std::vector<std::pair<std::string, kv::Rect2>>;
    using Needs = std::map<std::string, glm::vec2, std::less<>>;

    struct SlotShare {
        const char* slot;
        float x0, y0, x1, y1; // shares of the frame
    };

    static constexpr std::array<const char*, 7> SLOTS = {"top_left",  "top_center",  "top_right",   "left_panel",
                                                         "right_mid", "bottom_left", "bottom_right"};
    static constexpr std::array<SlotShare, 7> SLOT_SHARES = {{
        {"top_left", 0.f, 0.f, 0.3f, 0.12f},
        {"top_center", 0.3f, 0.f, 0.7f, 0.07f},
        {"top_right", 0.7f, 0.f, 1.f, 0.4f},
        {"left_panel", 0.f, 0.12f, 0.3f, 0.52f},
        {"right_mid", 0.7f, 0.45f, 1.f, 0.75f},
        {"bottom_left", 0.f, 0.62f, 0.3f, 1.f},
        {"bottom_right", 0.7f, 0.78f, 1.f, 1.f},
    }};
    static constexpr float NOTIFICATION_GAP_PX = 8.f;
    static constexpr float PHONE_MAX_HEIGHT_SHARE = 0.9f;
    static constexpr float PHONE_MAX_WIDTH_SHARE = 0.3f;
    static constexpr float PHONE_HEIGHT_OVER_WIDTH = 19.5f / 9.f;
    static constexpr float TOUCH_GAP_PX = 3.f;

    static bool is_slot(std::string_view slot);
    // Slot -> rectangle; with tokens the frame is first shrunk by their md space.
    static Rects slot_rects(glm::vec2 screen, const Insets& insets, const Tokens* tokens);
    // Up to two card rectangles stacked down the top-right slot, right-aligned.
    static std::vector<kv::Rect2> notification_rects(glm::vec2 screen, const Insets& insets, int count);
    // The result card: the left panel, no higher than 10 % of the screen's area allows.
    static kv::Rect2 result_rect(glm::vec2 screen, const Insets& insets);
    // The docked phone; side "left" docks left, anything else right.
    static kv::Rect2 phone_rect(glm::vec2 screen, const Insets& insets, std::string_view side);
    // The slots re-fitted around touch controls. needs: top_left the stack's minimum size,
    // top_right the height of the notification cards, bottom_left the minimap's square,
    // bottom_right the speed block's size.
    static Rects touch_slot_rects(glm::vec2 screen, const Insets& insets, const Tokens* tokens,
                                  const Controls& controls, const Needs& needs);
    // The summed areas over the screen's area; 0 for an empty screen.
    static double total_share(const std::vector<kv::Rect2>& rects, glm::vec2 screen);
};

} // namespace korvane
