#pragma once
// Small enums shared by the interface toolkit.

namespace kv {

enum class Side { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

// Who receives the pointer: STOP takes and consumes it, PASS takes it and lets it bubble to
// the parent, IGNORE is never hit (the pointer goes to what lies below).
enum class MouseFilter { STOP, PASS, IGNORE };

// NONE never takes focus, CLICK takes it from a pointer press only, ALL also by keys and pad.
enum class FocusMode { NONE, CLICK, ALL };

// Size flags of a control inside a container (bits; SHRINK_BEGIN is no bit set).
enum SizeFlag : int {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

// Which way a control grows past its offsets when its minimum size is larger.
enum class GrowDirection { BEGIN, END, BOTH };

enum class LayoutPreset {
    TOP_LEFT,
    TOP_RIGHT,
    BOTTOM_LEFT,
    BOTTOM_RIGHT,
    CENTER_LEFT,
    CENTER_TOP,
    CENTER_RIGHT,
    CENTER_BOTTOM,
    CENTER,
    LEFT_WIDE,
    TOP_WIDE,
    RIGHT_WIDE,
    BOTTOM_WIDE,
    VCENTER_WIDE,
    HCENTER_WIDE,
    FULL_RECT,
};

enum class HAlign { LEFT, CENTER, RIGHT };
enum class VAlign { TOP, CENTER, BOTTOM };

} // namespace kv
