#pragma once
// UiIcons: the interface's forty single-colour icons, each an SVG file
// assets/ui/icons/<id>.svg rasterised (librsvg) into a white picture whose alpha is the
// drawing, so any tint colours it. Pictures are made once per id and size. A missing file
// gives no texture and the warning "UiIcons: unknown icon '%s'" once per id (the miss is not
// remembered, so a file added later is found).

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace kv {
class Texture;
class TextureRect;
} // namespace kv

namespace korvane {

class UiIcons {
public:
    static constexpr const char* DIR = "assets/ui/icons";
    static constexpr int COUNT = 40;
    static constexpr int TEXTURE_PX = 64; // the size texture(id) is drawn at
    static constexpr std::array<const char*, COUNT> IDS = {
        "app_courses",     "app_garage",    "app_map",          "app_market",
        "app_messages",    "app_patron",    "app_settings",     "app_wallet",
        "check",           "hud_fuel",      "hud_seat",         "kind_cash",
        "kind_info",       "kind_message",  "kind_offer",       "kind_wait",
        "kind_warning",    "layer_demand",  "layer_route",      "layer_target",
        "layer_traffic",   "lock",          "nav_back",         "nav_close",
        "nav_home",        "nav_recents",   "status_battery",   "status_signal",
        "touch_brake",     "touch_camera",  "touch_gas",        "touch_get_out",
        "touch_handbrake", "touch_horn",    "touch_map",        "touch_pause",
        "touch_phone",     "touch_recover", "touch_steer_left", "touch_steer_right",
    };

    // The icon drawn at TEXTURE_PX, or null.
    static std::shared_ptr<kv::Texture> texture(std::string_view id);
    // The icon drawn at `px` (whole pixels, at least 1), or null.
    static std::shared_ptr<kv::Texture> texture_at(std::string_view id, int px);
    // An image control of minimum size px x px showing the icon fitted and centred, tinted
    // by `color`, letting the pointer through; empty when the icon is missing.
    static std::unique_ptr<kv::TextureRect> rect(std::string_view id, float px, const glm::vec4& color);
    static const std::array<const char*, COUNT>& ids() { return IDS; }

    // Forgets the pictures and the warnings (tests).
    static void reset();
};

} // namespace korvane
