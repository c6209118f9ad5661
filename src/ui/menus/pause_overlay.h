#pragma once
// PauseOverlay: the in-session pause menu (scenes/pause, root "Pause"), which the HUD keeps
// for its whole life. A full-screen scrim with the title and up to five entries (resume,
// settings, end of service, recover, back to the menu) that shows exactly while the game is
// paused: it follows GameState's paused_changed and pauses or resumes only through
// set_paused. Its own "pause" input pauses and resumes; the other back inputs only resume.
// Losing the window's focus pauses a running session. While disabled (the menu's showcase,
// the summary) its own input and the background pause do nothing; it still shows whenever
// something else pauses the game.
//
// Nodes: "Backdrop", "SafeFrame"/"Column"/"Body"/"BodyBox"/{"SpacerAbove", "Header"/{"Title",
// "HeaderGap"}, "List"/"Entry_<id>", "SpacerBelow"}.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/ui/settings/settings_screen_slot.h"
#include "src/world/world_links.h"

namespace kv {
class Button;
class Label;
class SceneRegistry;
class VBox;
} // namespace kv

namespace korvane {

class Tokens;

class PauseOverlay : public kv::Control, public PauseScreenLink, public PauseOverlayLink {
public:
    static constexpr const char* SCENE_PATH = "scenes/pause";
    static constexpr const char* NODE_NAME = "Pause";
    static constexpr const char* GROUP = "pause_overlay";
    // The entries in list order.
    static constexpr std::array<const char*, 5> ENTRY_IDS = {"resume", "settings", "end_service", "recover", "menu"};

    PauseOverlay();
    ~PauseOverlay() override;

    static void register_scene(kv::SceneRegistry& registry);

    // The player chose to recover the car (the HUD starts the manoeuvre); the game resumes next.
    kv::Signal<> recover_requested;

    bool is_enabled() const override { return enabled_; }
    void set_enabled(bool enabled) override;
    bool is_paused() const override { return shown_; }
    void pause_for_background() override;
    // Shows the entries the session's mode and the input device call for, chained in order.
    void refresh_for_mode();
    bool recover_available() const;
    // Runs the entry's action (as its button does); false for an unknown or hidden entry.
    bool activate_entry(const std::string& id);

    kv::Button* entry_button(const std::string& id) const;
    kv::Button* resume_button() const { return entry_button("resume"); }
    kv::Button* settings_button() const { return entry_button("settings"); }
    kv::Button* end_service_button() const { return entry_button("end_service"); }
    kv::Button* recover_button() const { return entry_button("recover"); }
    kv::Button* menu_button() const { return entry_button("menu"); }
    // The ids of the entries shown now, in list order.
    std::vector<std::string> shown_entries() const;
    kv::Label* title_label() const { return title_; }
    kv::VBox* column() const { return column_; }
    kv::Control* backdrop() const { return backdrop_; }
    // The settings screen opened from the overlay, or null.
    kv::Node* settings_screen() const;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _unhandled_input(const kv::InputEvent& event) override;
    void _resized() override;

private:
    void build_();
    void layout_();
    void on_paused_changed_(bool paused);
    void hide_now_();
    void open_settings_();
    void free_settings_();
    void focus_later_(const std::string& id);
    const Tokens& tokens_();

    bool enabled_ = true;
    bool shown_ = false;
    bool built_ = false;
    kv::Control* backdrop_ = nullptr;
    kv::Control* safe_frame_ = nullptr;
    kv::VBox* column_ = nullptr;
    kv::VBox* list_ = nullptr;
    kv::Label* title_ = nullptr;
    kv::Control* header_gap_ = nullptr;
    std::vector<std::pair<std::string, kv::Button*>> buttons_;
    SettingsScreenSlot settings_;
};

} // namespace korvane
