#pragma once
// Fills an interface theme from a Tokens record. Its seventeen named variations are the only
// way a screen chooses a text, panel, button or bar style: views set a variation name on a
// control and never style controls of their own. Re-populating a theme sets every entry
// again, so every control that holds the theme restyles in place.

#include <array>
#include <memory>

#include <glm/vec4.hpp>

#include "engine/render/image.h"
#include "src/core/brand_config.h"
#include "src/ui/kit/tokens.h"

namespace kv {
class Theme;
class StyleBox;
} // namespace kv

namespace korvane {

class BrandTheme {
public:
    BrandTheme() = delete;

    // Variation names (the literal strings) and their base types.
    static constexpr const char* LABEL_VALUE = "LABEL_VALUE";
    static constexpr const char* LABEL_TITLE = "LABEL_TITLE";
    static constexpr const char* LABEL_BODY = "LABEL_BODY";
    static constexpr const char* LABEL_LABEL = "LABEL_LABEL";
    static constexpr const char* LABEL_CAPTION = "LABEL_CAPTION";
    static constexpr const char* LABEL_MUTED = "LABEL_MUTED";
    static constexpr const char* LABEL_ACCENT = "LABEL_ACCENT";
    static constexpr const char* LABEL_DANGER = "LABEL_DANGER";
    static constexpr const char* PANEL_SURFACE = "PANEL_SURFACE";
    static constexpr const char* PANEL_RAISED = "PANEL_RAISED";
    static constexpr const char* PANEL_TAG = "PANEL_TAG";
    static constexpr const char* PANEL_PHONE = "PANEL_PHONE";
    static constexpr const char* BUTTON_PRIMARY = "BUTTON_PRIMARY";
    static constexpr const char* BUTTON_GHOST = "BUTTON_GHOST";
    // The ghost button with the small spacing at its sides, for rows as narrow as the phone's.
    static constexpr const char* BUTTON_GHOST_TIGHT = "BUTTON_GHOST_TIGHT";
    static constexpr const char* BUTTON_LIST = "BUTTON_LIST";
    static constexpr const char* BAR_THIN = "BAR_THIN";
    static constexpr const char* BAR_URGENT = "BAR_URGENT";

    // The toolkit's control types the theme styles.
    static constexpr const char* TYPE_LABEL = "Label";
    static constexpr const char* TYPE_PANEL = "Panel";
    static constexpr const char* TYPE_BUTTON = "Button";
    static constexpr const char* TYPE_OPTION_BUTTON = "OptionList";
    static constexpr const char* TYPE_CHECK_BOX = "CheckBox";
    static constexpr const char* TYPE_SLIDER = "HSlider";
    static constexpr const char* TYPE_SCROLL = "ScrollContainer";
    static constexpr const char* TYPE_PROGRESS_BAR = "ProgressBar";

    struct Variation {
        const char* name;
        const char* base;
    };
    static constexpr std::array<Variation, 18> VARIATIONS = {{
        {LABEL_VALUE, TYPE_LABEL},
        {LABEL_TITLE, TYPE_LABEL},
        {LABEL_BODY, TYPE_LABEL},
        {LABEL_LABEL, TYPE_LABEL},
        {LABEL_CAPTION, TYPE_LABEL},
        {LABEL_MUTED, TYPE_LABEL},
        {LABEL_ACCENT, TYPE_LABEL},
        {LABEL_DANGER, TYPE_LABEL},
        {PANEL_SURFACE, TYPE_PANEL},
        {PANEL_RAISED, TYPE_PANEL},
        {PANEL_TAG, TYPE_PANEL},
        {PANEL_PHONE, TYPE_PANEL},
        {BUTTON_PRIMARY, TYPE_BUTTON},
        {BUTTON_GHOST, TYPE_BUTTON},
        {BUTTON_GHOST_TIGHT, TYPE_BUTTON},
        {BUTTON_LIST, TYPE_BUTTON},
        {BAR_THIN, TYPE_PROGRESS_BAR},
        {BAR_URGENT, TYPE_PROGRESS_BAR},
    }};

    // The brand's and a few token colours, for drawing code without a theme.
    struct Palette {
        glm::vec4 primary, secondary, accent, dark, light;
        glm::vec4 panel, panel_raised, panel_hover, text, muted, border, scrim, on_primary, secondary_bright;
    };

    // Tokens of the detected profile at 720 px, text scale 1, no reduced motion.
    static Tokens default_tokens(const BrandConfig& brand);
    static Palette palette(const BrandConfig& brand);
    // A new theme from the tokens (the default tokens when none are given).
    static std::shared_ptr<kv::Theme> build(const BrandConfig& brand, const Tokens* tokens = nullptr);
    // Sets every entry of the theme again from the tokens, then tells its controls.
    static void populate(kv::Theme& theme, const Tokens& tokens);

    // The check box's square icon: side s, a frame of `frame` px, corner radius r.
    static kv::Image box_icon(int side, float frame, float radius, const glm::vec4& frame_color,
                              const glm::vec4& inside_color);
    // The slider's grabber: a disc of diameter d.
    static kv::Image disc_icon(int diameter, const glm::vec4& color);
    // Icon sides at these tokens: the check box's and the slider grabber's.
    static int check_icon_side(const Tokens& tokens);
    static int grabber_side(const Tokens& tokens);
};

} // namespace korvane
