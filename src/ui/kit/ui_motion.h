#pragma once
// UiMotion: the standard motions with which views appear (enter), vanish (exit), fade,
// fill a value, flash and pulse. Durations come from the tokens; reduced motion turns
// slides into short fades and fills into jumps (pulses are kept). The running motion of a
// node, its rest position and its last motion record are kept in its metadata, so a new
// motion starts from the true rest position and screens and the harness can report it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace kv {
class Control;
class Node;
class Tween;
} // namespace kv

namespace korvane {

class Tokens;

struct MotionRecord {
    std::string kind; // "enter", "exit", "fade", or the kind given to instant; "" for none
    int duration_ms = 0;
    bool moved = false; // the node slid
    bool operator==(const MotionRecord&) const = default;
};

class UiMotion {
public:
    static constexpr float SLIDE_PX = 40.f;
    static constexpr double PULSE_S = 0.4;
    static constexpr const char* META_TWEEN = "ui_motion_tween";
    static constexpr const char* META_REST = "ui_motion_rest";
    static constexpr const char* META_PULSE = "ui_motion_pulse";
    static constexpr const char* META_PULSE_BASE = "ui_motion_pulse_base";
    static constexpr const char* META_LAST = "ui_motion_last";

    // side: "left", "top", "bottom", anything else the right.
    static std::shared_ptr<kv::Tween> enter(kv::Control* node, const std::string& side, const Tokens& tokens);
    static std::shared_ptr<kv::Tween> exit(kv::Control* node, const std::string& side, const Tokens& tokens);
    static std::shared_ptr<kv::Tween> fade(kv::Control* node, float to_alpha, const Tokens& tokens);
    // Any value of `owner` (the star fill of the result card).
    static std::shared_ptr<kv::Tween> fill(kv::Node* owner, std::function<float()> get, std::function<void(float)> set,
                                           float to, double seconds, double delay, const Tokens& tokens);
    // One tween for all strips; null for none.
    static std::shared_ptr<kv::Tween> flash(const std::vector<kv::Control*>& strips, float peak, double seconds,
                                            const Tokens& tokens);
    static void pulse_color(kv::Control* node, const glm::vec4& color, const Tokens& tokens);
    static MotionRecord last(const kv::Control* node);
    static void instant(kv::Control* node, const std::string& kind);

private:
    static glm::vec2 begin(kv::Control* node);
    static void record(kv::Control* node, MotionRecord r);
};

} // namespace korvane
