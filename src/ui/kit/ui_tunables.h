/*
 * Gathers compile-time constants and one lookup over the text scale table. All of it is static
 * constexpr, so nothing here changes at run time and a new value needs its users rebuilt. Some
 * values are tied to others by arithmetic yet written as plain literals, so changing one does not
 * move the other. The comments below point out such ties.
 */
#pragma once
// The interface's tuning constants in one place. Sizes are shares of the screen (width,
// height or area) or of the tokens' reference height unless the name ends in _PX; times end
// in _S or _MSEC; counts are plain integers. A few constants are declared for the screens
// that will read them and are read by nothing yet (marked "unused").

#include <array>
#include <string_view>

namespace korvane {

struct UiTunables {
    // There is no state to hold, so no object can be made; the constants are read through the
    // type's name.
    UiTunables() = delete;

    // A font role and its share of the reference height.
    struct RoleShare {
        const char* role;
        double share;
    };
    // A text size setting and its factor on font sizes.
    struct TextScale {
        const char* name;
        double factor;
    };

    // --- reference sizes and road zone ---
    static constexpr double BASE_HEIGHT_PX = 720.0;
    static constexpr int PHONE_LOGICAL_WIDTH_PX = 360;
    static constexpr int PHONE_LOGICAL_HEIGHT_PX = 780;
    static constexpr double PHONE_PANEL_HEIGHT_SHARE = 0.88; // unused
    // Equals 780 / 0.88 = 886.36 rounded to one decimal, the logical height over the panel share.
    // It is a literal, so a change to either must be carried over by hand.
    static constexpr double PHONE_REFERENCE_HEIGHT = 886.4;
    // With X1 at 0.7 the zone is the middle 40 % of the width, with 0.3 left on each side. Moving
    // one bound alone takes it off centre.
    static constexpr double ROAD_ZONE_X0 = 0.3;
    static constexpr double ROAD_ZONE_X1 = 0.7;
    static constexpr double ROAD_ZONE_Y0 = 0.2;

    // --- HUD, notifications and result card ---
    static constexpr double HUD_BUDGET = 0.08;
    static constexpr double HUD_SERVICE_MAX = 0.06; // unused
    static constexpr double HUD_FREE_MAX = 0.04;    // unused
    static constexpr double NOTIFICATION_MAX_W = 0.3;
    static constexpr double NOTIFICATION_MAX_H = 0.18;
    static constexpr int NOTIFICATION_MAX_VISIBLE = 2;
    static constexpr int NOTIFICATION_NARROW_MAX_LINES = 2;
    static constexpr double NOTIFICATION_URGENT_BELOW_S = 5.0;
    static constexpr double NOTIFICATION_SHOWN_MAX_S = 0.4; // unused
    // In milliseconds, unlike the _S times around it: 300 is 0.3 s. Convert before comparing the
    // two kinds.
    static constexpr int URGENT_GUARD_MSEC = 300;
    static constexpr double NORMAL_NOTICE_S = 4.0;
    static constexpr int HISTORY_MAX = 30;
    static constexpr double RESULT_PANEL_MAX_SHARE = 0.1;
    static constexpr int RESULT_STACK_EXTRA_LINES = 1;
    static constexpr double RESULT_BAR_PX = 3.0;
    // The same number as NOTIFICATION_MAX_W times NOTIFICATION_MAX_H, 0.3 * 0.18 = 0.054, but it
    // does not follow them.
    static constexpr double OFFER_MAX_SHARE = 0.054; // unused
    static constexpr double SPEED_BLOCK_SLOT_SHARE = 0.45;
    static constexpr double TOUCH_SPEED_WIDTH_SHARE = 0.09;
    static constexpr double GUIDANCE_SHORT_WIDTH_SHARE = 0.34;
    static constexpr double GUIDANCE_FREE_SHORT_WIDTH_SHARE = 0.19;
    static constexpr double GUIDANCE_BUBBLE_MAX_W_SHARE = 0.28; // unused
    static constexpr bool HUD_TAG_BACKING = true;
    static constexpr double EDGE_FLASH_STRIP_PX = 6.0;
    static constexpr double EDGE_FLASH_HEAVY_ALPHA = 0.7;
    // Half of the heavy alpha.
    static constexpr double EDGE_FLASH_LIGHT_ALPHA = 0.35;
    static constexpr double EDGE_FLASH_FADE_S = 0.45;
    // A plain character pointer: compare it through std::string_view, since == between two such
    // pointers compares addresses, not text.
    static constexpr const char* MINIMAP_SHAPE = "disc"; // "disc" or a rounded square
    static constexpr double MINIMAP_DISC_SHARE = 0.17;
    static constexpr double PHONE_CHIP_SHARE = 0.04;
    static constexpr double PHONE_CHIP_DOT_SHARE = 0.3;

    // --- text and targets ---
    static constexpr std::array<RoleShare, 5> ROLE_SHARE_PC = {
        {{"value", 0.034}, {"title", 0.03}, {"body", 0.022}, {"label", 0.019}, {"caption", 0.018}}};
    // The same five roles in the same order as the PC table, with larger shares: "value" takes
    // 0.064 against 0.034. Keep the role names equal in both. Raising the array size without
    // adding an entry would leave a null role.
    static constexpr std::array<RoleShare, 5> ROLE_SHARE_PHONE = {
        {{"value", 0.064}, {"title", 0.052}, {"body", 0.038}, {"label", 0.035}, {"caption", 0.034}}};
    // The names are the keys that text_scale_of looks up, so a setting stored under a renamed key
    // would count as 1.0. With "tres_grand" a 20 px font becomes 26 px.
    static constexpr std::array<TextScale, 3> TEXT_SCALE = {{{"normal", 1.0}, {"grand", 1.15}, {"tres_grand", 1.3}}};
    // The smallest PC share, 0.018, comes down to 11 px at a height of about 611.
    static constexpr int MIN_FONT_PX = 11;
    static constexpr int ICON_CAP = 40; // unused
    static constexpr double TOUCH_MIN = 0.11;
    static constexpr double TOUCH_DRIVE = 0.2;
    static constexpr double DEVICE_AXIS_THRESHOLD = 0.5;

    // --- touch controls ---
    static constexpr double TOUCH_BUDGET = 0.12;
    static constexpr double TOUCH_EDGE = 0.03;
    static constexpr double TOUCH_SIDE_ZONE = 0.3;
    static constexpr double TOUCH_ICON_SHARE = 0.5;
    // On a height of 720 this is about 2 px, and the held stroke below, 2.5 times as wide, about 5
    // px.
    static constexpr double TOUCH_STROKE_SHARE = 0.0028;
    static constexpr double TOUCH_HELD_STROKE_SHARE = 0.007;
    static constexpr double TOUCH_HELD_FILL_ALPHA = 0.28;
    static constexpr int TOUCH_ARC_POINTS = 64;

    // --- phone ---
    static constexpr int THREADS_MAX = 10;
    static constexpr int BUBBLES_MAX = 20;
    static constexpr int REPLIES_MAX = 3;
    static constexpr int RECENTS_MAX = 4;
    static constexpr double MESSAGES_BUBBLE_MAX_SHARE = 0.8;
    static constexpr int PHONE_HOME_COLUMNS = 3;
    // Counted from midnight, so the value is 1070.
    static constexpr int CLOCK_START_MINUTES = 17 * 60 + 50; // 17:50
    static constexpr int BATTERY_START_PCT = 82;
    // Must stay below the start value; from 82 there are 57 points to lose.
    static constexpr int BATTERY_FLOOR_PCT = 25;
    static constexpr double NETWORK_WINDOW_S = 20.0;
    static constexpr double PHONE_STATUS_SHARE = 0.05;
    static constexpr double PHONE_NAV_SHARE = 0.07;
    static constexpr double PHONE_BEZEL_SHARE = 0.012;
    static constexpr int PHONE_DIRTY_FRAMES = 2;
    static constexpr double PHONE_CLOCK_MIN_WAIT_S = 0.05;
    static constexpr double PHONE_TOUCH_SLOP_PX = 8.0;
    static constexpr double PHONE_SWIPE_BACK_SHARE = 0.25;
    static constexpr int PHONE_SWIPE_BACK_MSEC = 400;
    static constexpr double COURSES_ZONE_NEAR_M = 600.0;
    static constexpr double COURSES_TICK_S = 0.1;
    // Five times COURSES_TICK_S.
    static constexpr double COURSES_REFRESH_S = 0.5;
    static constexpr double MAP_COMPACT_MIN_SHARE = 0.35;
    static constexpr double MAP_COMPACT_MIN_SHARE_PHONE = 0.9;
    static constexpr int MAP_TEXTURE_PX_DEFAULT = 4096;
    // Half the default on a side, so a square texture takes a quarter of the memory.
    static constexpr int MAP_TEXTURE_PX_MOBILE = 2048;

    // --- settings, menu and summary screens ---
    static constexpr double SETTINGS_SAVE_DEBOUNCE_S = 0.5;
    // May exceed 1 because it is not a share of the screen's width: 1.3 of a reference height of
    // 720 is 936.
    static constexpr double SETTINGS_WIDTH = 1.3;
    static constexpr double SETTINGS_PAGES_WIDTH = 0.34;
    static constexpr double SETTINGS_HEIGHT_SHARE = 0.9;
    static constexpr double SETTINGS_LABEL_WIDTH = 0.34;
    static constexpr double SETTINGS_SLIDER_MIN = 0.2;
    static constexpr double SETTINGS_VALUE_WIDTH = 0.085;
    static constexpr double SETTINGS_OPTION_WIDTH = 0.3; // unused
    // Twenty steps cover the range from 0 to 1.
    static constexpr double SETTINGS_VOLUME_STEP = 0.05;
    static constexpr double MENU_COLUMN_WIDTH_SHARE = 0.3;
    static constexpr double MENU_FADE_REACH = 1.35;
    static constexpr double MENU_ACCENT_BAR_SHARE = 0.0028;
    static constexpr double SUMMARY_SCRIM_ALPHA = 0.78;
    static constexpr double SUMMARY_WIDTH = 1.55;
    static constexpr double SUMMARY_HEIGHT_SHARE = 0.92;
    static constexpr double SUMMARY_LEFT_SHARE = 0.42;

    // --- menu showcase ---
    static constexpr double MENU_CURVE_S = 135.0;
    static constexpr double MENU_WETNESS = 0.4;
    static constexpr double MENU_TRAFFIC_SHARE = 0.5;
    static constexpr int MENU_FPS_CAP = 30;
    static constexpr double MENU_ORBIT_RADIUS_M = 9.0;
    static constexpr double MENU_ORBIT_HEIGHT_M = 3.4;
    // A full turn takes 360 / 2.5 = 144 s.
    static constexpr double MENU_ORBIT_DEG_PER_S = 2.5;
    static constexpr double MENU_ORBIT_LOOK_HEIGHT_M = 1.1;
    static constexpr double MENU_ORBIT_FOV_DEG = 50.0;
    static constexpr double MENU_ORBIT_START_DEG = 150.0;
    // On an axis from -1 to 1, 0.5 lies three quarters of the way across; 0 would be the centre.
    static constexpr double MENU_ORBIT_CAR_NDC_X = 0.5;

    // The factor of a text size setting from TEXT_SCALE; 1.0 for any other name.
    static constexpr double text_scale_of(std::string_view name) {
        // The string_view makes this a comparison of characters, exact and case-sensitive: "grand"
        // gives 1.15, while "Grand" falls through to 1.0.
        for (const TextScale& t : TEXT_SCALE)
            if (name == t.name) return t.factor;
        return 1.0;
    }
};

} // namespace korvane
