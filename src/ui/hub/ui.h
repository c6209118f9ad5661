#pragma once
// Ui: the interface service hub, a node named "Ui" right under the root, created after
// GameState and alive for the whole run. It owns the long-lived interface models, builds and
// caches design tokens and themes for every view, forwards the interface change signals,
// resolves the back request in a fixed order, pauses a running session when the game goes
// to the background, and makes the phone screen and settings screens on demand.
//
// Index of the implementation:
//   ui.cpp         start-up order, frame and input, window events, session-start duties,
//                  flags, the test reset
//   ui_back.cpp    the back chain, the background pause, the lazy screens
//   ui_tokens.cpp  tokens and themes per view, their rebuild, insets and orientation
//
// Models that other parts provide (settings, notifications, phone, threads, map, cue
// player, orientation gate) are made through `parts` (UiParts); one not provided is left out
// and every step that would use it is skipped.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "src/core/brand_config.h"
#include "src/ui/hub/input_device_tracker.h"
#include "src/ui/hub/ui_model_links.h"
#include "src/ui/hub/ui_parts.h"
#include "src/ui/hud/hud_registry.h"
#include "src/ui/kit/insets.h"
#include "src/ui/kit/safe_area_state.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_profile.h"
#include "src/world/district/quality_settings.h"
#include "src/world/world_links.h"

namespace kv {
class Theme;
}

namespace korvane {

class Ui : public kv::Node, public QualityHubLink {
public:
    static constexpr const char* NODE_NAME = "Ui";
    static constexpr const char* REFERENCE_HEIGHT_META = "ui_reference_height";
    static constexpr double HEIGHT_KEY_SCALE = 10.0;
    static constexpr int64_t UI_SCALE_DEFAULT_PERCENT = 100;
    static constexpr const char* SETTINGS_GROUP = "settings_screen";
    static constexpr const char* PAUSE_GROUP = "pause_overlay";
    static constexpr const char* MENU_GROUP = "main_menu";
    static constexpr const char* HUD_GROUP = "hud";
    static constexpr const char* WORLD_GROUP = "world_root";
    static constexpr const char* CITY_MAP_GROUP = "city_map";
    static constexpr const char* GUIDANCE_SCENE = "scenes/guidance";
    static constexpr const char* PHONE_SCREEN_SCENE = "scenes/phone_screen";
    static constexpr const char* SETTINGS_SCENE = "scenes/settings";
    static constexpr const char* TOUCH_CONTROLS_SETTING = "image/touch_controls";
    static constexpr const char* PRESET_SETTING = "image/preset";

    Ui();
    ~Ui() override;

    // The live hub, or null.
    static Ui* instance();

    // Fill before the hub enters the tree.
    UiParts parts;

    // --- models (null when their part was not provided) ---
    bool ephemeral_settings = false;
    std::unique_ptr<UiSettingsLink> settings;
    std::unique_ptr<MenuEntriesLink> menu_entries;
    std::string pending_notice;
    UiProfile profile;
    SafeAreaState safe;
    HudRegistry hud_registry;
    std::shared_ptr<NotificationLink> notifications;
    std::shared_ptr<NotifierLink> notifier;
    std::shared_ptr<PhoneLink> phone;
    std::shared_ptr<UiClockLink> clock;
    InputDeviceTracker input_device;
    std::shared_ptr<ThreadsLink> threads;
    std::shared_ptr<MapStateLink> map_state;
    std::shared_ptr<MapLayersLink> map_layers;
    // The cue player child "Sound" and the orientation gate child, or null.
    kv::Node* sound() const { return sound_; }
    kv::Node* orientation_gate() const { return orientation_gate_; }

    // The root view's tokens (reference height 720, more in a window larger than 1280 x 720) and
    // theme (one object for the whole run).
    const Tokens& tokens() const { return tokens_; }
    const std::shared_ptr<kv::Theme>& theme() const { return theme_; }
    // The root window's insets; writing stores them without a signal.
    Insets insets() const { return safe.insets(); }
    void set_insets(const Insets& insets) { safe.set_insets(insets); }

    // The quality in force for interface parts: the normal preset until the world sets one.
    QualitySettings quality = QualitySettings::normal();
    // Installs a quality (null: the normal preset) and passes its phone render scale to an
    // existing phone screen. The world root calls it with every preset it applies.
    void set_quality(const QualitySettings* q);
    void set_quality(const QualitySettings& q) override { set_quality(&q); }
    QualitySettings::Profile quality_profile() const override;
    // The "image/preset" setting, "auto" without settings.
    std::string quality_setting() const override;

    bool touch_camera_available() const { return touch_camera_available_; }
    void set_touch_camera_available(bool available);

    // --- tokens and themes per view (each first checks the brand) ---
    // A view's records live as long as the hub and are refilled in place by every rebuild.
    const Tokens& tokens_for(const kv::Node* node);
    std::shared_ptr<kv::Theme> theme_for(const kv::Node* node);
    std::shared_ptr<kv::Theme> theme_for_root();
    // A node that shows: a control visible in the tree, or any other node.
    static bool is_shown(const kv::Node* node);
    // The reference height of the view that holds the node; 0 means the root window.
    static double reference_height_of(const kv::Node* node);
    static int64_t height_key(double height) { return static_cast<int64_t>(std::llround(height * HEIGHT_KEY_SCALE)); }
    // Rebuilds tokens and every cached theme, then emits tokens_changed.
    void rebuild_tokens();
    // Distinct token sets built for views other than the root.
    size_t cached_token_sets() const { return token_cache_.size(); }

    // Simulated insets for a view other than the root window.
    Insets insets_for(glm::vec2 view_size) const;

    // --- display settings ---
    int64_t ui_scale_percent() const { return ui_scale_percent_; }
    double text_scale() const { return text_scale_; }
    bool reduced_motion() const { return reduced_motion_; }
    // Installs display values (the command line still wins); rebuilds the tokens with the
    // signal when the text scale or reduced motion changed.
    void apply_display(const UiSettingsLink::Display& display);
    // A display setting changed in the game: installed as it is (the command line wins only
    // at start-up), then the tokens are rebuilt with the signal.
    void set_ui_scale(int64_t percent);
    void set_text_size(const std::string& size);
    void set_reduced_motion(bool reduced);

    // --- services ---
    // True when something took the back request.
    bool handle_back();
    // A new settings screen (null when the scene cannot be made); with `pause_game` it pauses
    // a running game and resumes it when the screen closes.
    kv::Node* open_settings_screen(const std::string& page_id = "", bool pause_game = false);
    // The single phone screen, made when needed (null when the scene cannot be made).
    kv::Node* phone_screen();
    bool touch_controls_visible() const;
    void flush_settings();
    void apply_sound_settings();
    void post_pending_notice();
    // Pauses a running session for the background (focus out, application paused).
    void pause_for_background();
    // Window notices from the platform.
    void on_window_resized();
    void on_go_back_request() { handle_back(); }
    void on_focus_out() { pause_for_background(); }
    void on_close_request() { flush_settings(); }

    // --- test hooks ---
    void reset_for_tests();
    // Re-reads profile and display flags, rebuilds tokens with the signal, refreshes the
    // insets, forces TOUCH under --touch.
    void apply_flags();
    // The start-up steps that ran, in their order.
    const std::vector<std::string>& startup_log() const { return startup_log_; }

    kv::Signal<> tokens_changed;
    kv::Signal<Insets> insets_changed;
    kv::Signal<InputDeviceTracker::Device> device_changed;
    kv::Signal<> touch_camera_changed;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _input(const kv::InputEvent& event) override;

private:
    // ui.cpp
    void start_up_();
    void step_(const char* what);
    void make_models_(bool at_start_up);
    void register_hud_elements_();
    void on_shift_started_();
    void apply_display_flags_(UiSettingsLink::Display display, bool emit);
    // ui_tokens.cpp
    void check_brand_();
    void rebuild_(bool emit);
    Tokens build_tokens_(double height) const;
    void refresh_insets_();
    void apply_orientation_gate_();
    glm::vec2 root_view_size_() const;
    // The height the root tokens are built for: 720 px, or more in a window larger than
    // 1280 x 720, so such a window gets the same shares of its height, not the same pixels.
    double root_reference_height_() const;

    Tokens tokens_;
    std::shared_ptr<kv::Theme> theme_;
    std::map<int64_t, Tokens> token_cache_;
    std::map<int64_t, std::shared_ptr<kv::Theme>> theme_cache_;
    std::optional<BrandConfig> built_brand_;
    int64_t ui_scale_percent_ = UI_SCALE_DEFAULT_PERCENT;
    double text_scale_ = 1.0;
    bool reduced_motion_ = false;
    bool touch_camera_available_ = false;
    int last_orientation_ = -1;
    glm::ivec2 last_window_size_{0, 0};
    bool started_ = false;
    bool device_forwarded_ = false;
    kv::Node* sound_ = nullptr;
    kv::Node* orientation_gate_ = nullptr;
    kv::Node* phone_screen_ = nullptr;
    kv::Lifetime phone_screen_life_;
    std::vector<std::string> startup_log_;
};

} // namespace korvane
