#pragma once
// Hud: the driving overlay of a world scene (scenes/hud), one canvas layer above the 3D view.
// Everything under it is built in code when it enters the tree: the fixed skeleton
//   Root > Backdrop > EdgeStripLeft, EdgeStripRight
//        > SafeFrame > top_left .. bottom_right (each with its "Stack"), PhoneOverlay, TouchControls
//        > the pause overlay
// with the elements of each slot, laid out from HudLayout and shown or hidden by the element
// registry of the hub, the density, the touch controls, the open phone and the profile.
//
// Index of the implementation:
//   hud.cpp            assembly, the slot layout, element visibility and density, queries
//   hud_reactions.cpp  the session signals, the per-frame work (street label, guidance
//                      hold), the routing of unhandled input, toasts and their texts
//   hud_phone.cpp      the phone panel, the chip's press, the phone's keys and its focus
//   hud_touch.cpp      the touch controls: made, kept informed, the slots fitted around them
//
// The parts that other areas of the interface build (cards, pause overlay, phone, touch
// controls) are made by scene path and reached through run-time checks: a missing one leaves
// its place empty and every step that would use it is skipped.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/lifetime.h"
#include "engine/render/rect2.h"
#include "engine/ui/canvas_layer.h"
#include "src/ui/hud/hud_layout.h"
#include "src/world/world_links.h"

namespace kv {
class Control;
class ColorRect;
class SceneRegistry;
class Tween;
class VBox;
struct InputEvent;
} // namespace kv

namespace korvane {

class AudioManager;
class Guidance;
class HintLine;
class MinimapDisc;
class ChoiceCard;
class NotificationStack;
class PhoneChip;
class PhoneNotification;
class PhoneOverlay;
class ResultCard;
class RideCard;
class RideResult;
class RouteGuide;
class SpeedBlock;
class StatusLine;
class TagStack;
class TouchControls;
class Ui;

class Hud : public kv::CanvasLayer, public HudLink {
public:
    static constexpr const char* NODE_NAME = "Hud";
    static constexpr const char* SCENE_PATH = "scenes/hud";
    static constexpr const char* GROUP = "hud";
    static constexpr int LAYER = 10;
    static constexpr const char* PAUSE_SCENE = "scenes/pause";

    static constexpr const char* DENSITY_STANDARD = "standard";
    static constexpr const char* DENSITY_MINIMAL = "minimal";
    static constexpr const char* DENSITY_SETTING = "image/hud_density";
    static constexpr const char* MINIMAL_KEEPS[] = {"speed", "minimap"};
    static constexpr const char* TOUCH_REPLACES[] = {"hint", "phone_chip", "recover"};

    static constexpr double TOAST_SECONDS = 2.6;
    static constexpr double CASH_TOAST_SECONDS = 1.4;
    static constexpr double STREET_PERIOD_S = 0.25;
    static constexpr double NORMAL_NOTICE_S = 4.0;
    static constexpr int64_t TOAST_REPEAT_MS = 1000;
    static constexpr const char* TOAST_KIND = "toast";
    static constexpr const char* TOAST_APP = "courses";
    static constexpr int STACK_SPACING_PX = 10;
    static constexpr int BOTTOM_LEFT_SPACING_PX = 8;
    static constexpr const char* KEY_BINDING_PREFIX = "controls/";

    // The vertical alignment of a slot's stack and the width rule of its elements.
    struct SlotStack {
        const char* slot;
        int align;  // 0 top, 1 centre, 2 bottom
        int hflags; // size flags of the elements placed in it
    };
    static const SlotStack SLOT_STACKS[7];

    Hud();
    ~Hud() override;

    // Registers scenes/hud on the registry.
    static void register_scene(kv::SceneRegistry& registry);

    // --- what the world scene root calls (HudLink) ---
    void set_player(kv::Node3D* car) override;
    void set_speed_kmh(double kmh) override;
    void set_active(bool active) override;
    bool is_active() const { return active_; }
    PauseOverlayLink* pause_overlay() override;
    kv::Control* get_minimap_slot() override { return minimap_slot_; }
    bool minimap_is_round() const override;
    void set_map_open(bool open) override;
    void set_route_guide(RouteGuide* guide) override;
    bool is_map_open() const { return map_open_; }

    // --- parts (null until the HUD entered the tree, or when missing) ---
    Guidance* guidance = nullptr;
    StatusLine* status_line = nullptr;
    TagStack* tag_stack = nullptr;
    SpeedBlock* speed_block = nullptr;
    PhoneChip* phone_chip = nullptr;
    // The phone panel in the safe frame.
    PhoneOverlay* phone_overlay = nullptr;
    HintLine* map_hint = nullptr;
    MinimapDisc* minimap_disc = nullptr;
    NotificationStack* notification_stack = nullptr;
    // The free-mode tag of the tag stack, or null.
    kv::Control* free_tag() const;
    RideCard* ride_card = nullptr;
    ChoiceCard* choice_card = nullptr;
    ResultCard* result_card = nullptr;
    // The touch controls (scenes/touch_controls), or null until they are first to show.
    TouchControls* touch_controls() const;

    // --- skeleton (null before the HUD entered the tree) ---
    kv::Control* root_control() const { return root_; }
    kv::Control* safe_frame() const { return safe_frame_; }
    kv::Control* slot(std::string_view id) const;
    kv::VBox* stack(std::string_view id) const;
    kv::ColorRect* edge_strip(bool left) const { return left ? edge_left_ : edge_right_; }
    // The pause overlay node (an instance of scenes/pause), or null.
    kv::Node* pause_overlay_node() const;

    // --- density and element visibility ---
    void set_density(const std::string& density);
    const std::string& density() const { return density_; }
    bool is_element_visible(std::string_view id) const;
    void set_element_visible(std::string_view id, bool shown);
    std::vector<std::string> element_ids() const;
    // The element's global rectangle; empty when it has no node or is not visible in the tree.
    kv::Rect2 element_rect(std::string_view id) const;
    // The node an element id stands for, or null.
    kv::Control* element_node(std::string_view id) const;
    void apply_element_visibility();
    // Places the slots on the current view and insets.
    void layout_slots();
    // Slots hidden by the touch arrangement or covered by the result card.
    bool is_slot_shown(std::string_view id) const;

    // --- session reactions and input (hud_reactions.cpp) ---
    // Posts a short confirmation; the same text again within a second is dropped.
    void show_toast(const std::string& text, double seconds = TOAST_SECONDS, bool good = false);
    static std::string cancel_toast_text(std::string_view reason, int64_t fee);
    static std::string cash_toast_text();
    void refresh_street_label();
    // The street name under the car, as last refreshed.
    const std::string& street_name() const { return street_; }
    double street_period_s() const;
    int64_t street_update_count() const { return street_updates_; }
    void set_recover_hint_visible(bool shown);
    bool is_recover_shown() const { return stuck_; }
    void set_target(const glm::vec3& position);
    void set_audio_manager(AudioManager* manager);
    // Re-texts the hint line; `gamepad` defaults to whether a pad is connected.
    void refresh_map_hint(std::optional<bool> gamepad = std::nullopt);
    static std::string map_hint_text(bool gamepad);
    // --- queries for the harness ---
    std::string timer_text() const;
    glm::vec4 timer_color() const;
    bool is_countdown_visible() const;
    bool is_timer_visible() const;
    kv::Rect2 timer_rect() const;
    bool is_earnings_visible() const;
    bool is_free_tag_visible() const;
    bool is_last_ride_banner_visible() const;
    bool is_map_hint_visible() const;
    std::string map_hint_text_shown() const;
    std::string phone_hint_text_shown() const;
    bool is_phone_hint_visible() const;
    kv::Control* map_hint_glyph() const;
    // Whether the guidance strip's stop cue is held (a late passenger, cash being collected).
    bool is_guidance_held() const { return holding_; }
    // Titles of the visible and queued toasts, in id order.
    std::vector<std::string> toast_texts() const;
    bool notifications_settled() const;
    // Routes one input that no control consumed; true when it was consumed.
    bool route_input(const kv::InputEvent& event);

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _input(const kv::InputEvent& event) override;
    void _unhandled_input(const kv::InputEvent& event) override;

private:
    // hud.cpp
    void build_skeleton_();
    void make_pause_overlay_();
    void make_notification_stack_();
    void make_result_card_();
    void make_elements_();
    void apply_timer_view_();
    // Whether the phone is closed or put away by the full-screen map.
    bool phone_out_of_way_() const;
    void start_car_recover_();
    // hud_phone.cpp
    void make_phone_overlay_();
    void drop_phone_focus_();
    void open_phone_link_(const std::shared_ptr<PhoneNotification>& n);
    bool route_phone_(std::string_view target, std::string_view kind, const kv::InputEvent& event);
    glm::vec2 screen_size_() const;
    Insets insets_() const;
    void restyle_();
    void apply_slot_visibility_();
    void on_touch_visibility_changed_();
    void on_setting_changed_(const std::string& key);
    // hud_touch.cpp
    void make_touch_controls_();
    void cover_touch_controls_();
    HudLayout::Rects touch_fitted_rects_(glm::vec2 screen, const Insets& in) const;
    // hud_reactions.cpp
    void connect_session_();
    void reset_for_session_();
    void on_collision_(bool heavy);
    void on_shift_ended_();
    void set_holding_(bool holding);
    void play_marker_chime_();
    bool answer_urgent_(std::string_view kind);
    std::string input_kind_(const kv::InputEvent& event) const;

    Ui* ui_() const;

    kv::Control* root_ = nullptr;
    kv::Control* backdrop_ = nullptr;
    kv::ColorRect* edge_left_ = nullptr;
    kv::ColorRect* edge_right_ = nullptr;
    kv::Control* safe_frame_ = nullptr;
    kv::Control* slots_[7] = {};
    kv::VBox* stacks_[7] = {};
    kv::Control* minimap_slot_ = nullptr;
    kv::Node* pause_ = nullptr;
    std::weak_ptr<void> pause_alive_;
    TouchControls* touch_ = nullptr;
    std::weak_ptr<void> touch_alive_;
    mutable float fitted_cards_height_ = 0.f; // the cards' height the slots were last fitted to
    mutable int street_lines_ = 1;            // the lines the speed block's street was fitted to

    std::string density_ = DENSITY_STANDARD;
    std::vector<std::string> phone_hidden_;
    std::set<std::string, std::less<>> empty_slots_;
    std::set<std::string, std::less<>> covered_slots_;
    bool map_open_ = false;
    bool active_ = true;
    bool stuck_ = false;
    bool built_ = false;

    kv::Node3D* car_ = nullptr;
    std::weak_ptr<void> car_alive_;
    AudioManager* audio_ = nullptr;
    std::weak_ptr<void> audio_alive_;

    bool service_view_ = false;
    bool free_view_ = false;
    bool holding_ = false;
    double street_clock_ = STREET_PERIOD_S;
    int64_t street_updates_ = 0;
    std::string street_;
    double speed_kmh_ = 0.0;
    std::shared_ptr<kv::Tween> edge_flash_;
    std::string last_toast_;
    int64_t last_toast_ms_ = -1000000;
};

} // namespace korvane
