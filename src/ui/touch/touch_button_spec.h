#pragma once
// TouchButtonSpec: one on-screen touch button, its rectangle in screen pixels (y down).

#include <string>

#include "engine/render/rect2.h"

namespace korvane {

struct TouchButtonSpec {
    static constexpr const char* HOLD = "hold"; // pressed while a finger is on it
    static constexpr const char* TAP = "tap";   // one press per touch
    static constexpr const char* AXIS = "axis"; // the steering strip
    static constexpr const char* GROUP_DRIVING = "driving";
    static constexpr const char* GROUP_OTHER = "other";

    std::string id;
    kv::Rect2 rect;
    std::string action;
    std::string kind = HOLD;
    bool round = true;
    std::string icon;
    std::string group = GROUP_OTHER;

    bool operator==(const TouchButtonSpec&) const = default;

    static TouchButtonSpec make(std::string id, std::string action, std::string kind, std::string icon,
                                std::string group = GROUP_OTHER, kv::Rect2 rect = {}, bool round = true) {
        TouchButtonSpec s;
        s.id = std::move(id);
        s.action = std::move(action);
        s.kind = std::move(kind);
        s.icon = std::move(icon);
        s.group = std::move(group);
        s.rect = rect;
        s.round = round;
        return s;
    }
};

} // namespace korvane
