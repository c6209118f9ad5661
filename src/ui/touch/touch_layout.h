#pragma once
// TouchLayout: where the on-screen driving buttons go. A pure computation from the screen
// size, the safe-area insets, the player's touch options and two switches (camera, recover):
// it searches a size factor and four arrangements (plain, staircase, column, both) against
// the placement rules (inside the safe frame, in a side zone, out of the road zone, at least
// the minimum target, no overlaps, the pause button away from the pedals, an area budget)
// and reports broken rules as texts. Contexts other than driving and extra buttons can be
// registered class-wide; nothing in the game does.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "src/ui/kit/insets.h"
#include "src/ui/touch/touch_button_spec.h"
#include "src/ui/touch/touch_options.h"

namespace korvane {

class TouchLayout {
public:
    TouchLayout() = delete;

    static constexpr const char* DRIVING = "driving";
    static constexpr const char* ON_FOOT = "on_foot";
    // Bounds of the size factor (SIZE_MAX is taken by the C library).
    static constexpr double SIZE_FLOOR = 0.8;
    static constexpr double SIZE_CEIL = 1.3;
    static constexpr double SIZE_STEP = 0.01;
    static constexpr double SMALL_SHARE = 0.13;
    static constexpr double GAP_SHARE = 24.0 / 1080.0;
    static constexpr double EPSILON = 0.01;
    static constexpr double STRIP_SLOP = 0.5;
    static constexpr int TAP_HOLD_TICKS = 2;

    using Specs = std::vector<TouchButtonSpec>;
    // A context's builder; items without a value are dropped.
    using Builder = std::function<std::vector<std::optional<TouchButtonSpec>>(glm::vec2 screen, const Insets& insets,
                                                                              const TouchOptions& options)>;
    // An extra button; no value means no button this time.
    using Factory = std::function<std::optional<TouchButtonSpec>()>;

    // The buttons for a screen size and its safe-area insets (pixels).
    static Specs build(glm::vec2 screen, const Insets& insets, const TouchOptions& options = {},
                       const std::string& context = DRIVING, bool camera_enabled = false, bool stuck = false);
    // The largest factor from `requested` (clamped to 0.8..1.3) down to 0.8 whose area fits
    // the budget; 0.8 when none does.
    static double fit_budget(glm::vec2 screen, double requested, bool camera_enabled = false, bool stuck = false,
                             bool strip = false);
    // Whether the area at factor 0.8 is within the budget.
    static bool budget_reachable(glm::vec2 screen, bool camera_enabled = false, bool stuck = false, bool strip = false);
    // The broken rules, empty when every rule holds.
    static std::vector<std::string> violations(const Specs& specs, glm::vec2 screen, const Insets& insets);

    static void register_context(const std::string& context, Builder builder);
    // False for an invalid factory, a record without id, or a button that does not fit on
    // every reference screen with and without the test notch (then nothing stays registered).
    static bool register_button(Factory factory);
    static void reset_registrations();
    static std::array<glm::vec2, 3> reference_screens();

    // One arrangement at one factor (exposed for tests).
    static Specs arrange(glm::vec2 screen, const Insets& insets, bool strip, double factor, bool staircase, bool column,
                         bool camera_enabled, bool stuck);

private:
    static Specs search_(glm::vec2 screen, const Insets& insets, const TouchOptions& options, bool camera_enabled,
                         bool stuck);
    static double area_(glm::vec2 screen, double factor, bool camera_enabled, bool stuck, bool strip);
};

} // namespace korvane
