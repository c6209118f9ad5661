#pragma once
// What the interface hub asks of the screens it finds by group or makes by scene path. Each
// screen's own class implements its link; a group member that does not is skipped, so a
// world without a map or a pause overlay degrades without error.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "src/core/ride_result.h"
#include "src/core/shift_summary.h"

namespace korvane {

// The settings screen (scenes/settings, group "settings_screen").
class SettingsScreenLink {
public:
    virtual ~SettingsScreenLink() = default;
    // Closes the licence text when open, else the screen; true.
    virtual bool go_back() = 0;
    // False for an unknown page.
    virtual bool open_page(const std::string& page_id) = 0;
    // Emitted when the screen closes (it then frees itself).
    virtual kv::Signal<>& closed() = 0;
};

// The full-screen city map (group "city_map").
class CityMapLink {
public:
    virtual ~CityMapLink() = default;
    virtual bool is_open() const = 0;
    virtual void close() = 0;
};

// The pause overlay (scenes/pause, group "pause_overlay"), beside the world's
// PauseOverlayLink, which says whether pausing is allowed.
class PauseScreenLink {
public:
    virtual ~PauseScreenLink() = default;
    // Whether the pause menu shows.
    virtual bool is_paused() const = 0;
    // Pauses when enabled and not already paused.
    virtual void pause_for_background() = 0;
};

// The main menu's back step (group "main_menu").
class MainMenuBackLink {
public:
    static constexpr const char* BACK_ID = "back";
    virtual ~MainMenuBackLink() = default;
    virtual bool in_quick_list() const = 0;
    // With BACK_ID while the quick list is open: plays the back cue, closes the list, true.
    virtual bool activate_entry(const std::string& id) = 0;
};

// The main menu as the entry script sees it (scenes/menu).
class MenuLink {
public:
    virtual ~MenuLink() = default;
    // True shows the menu's own flat backdrop, false its fade over the live world.
    virtual void set_backdrop_needed(bool needed) = 0;
    // Emitted when the player picks an entry that starts a session; right after it the
    // menu starts the session itself.
    virtual kv::Signal<>& start_requested() = 0;
};

// The end-of-session summary (scenes/summary).
class SummaryLink {
public:
    virtual ~SummaryLink() = default;
    virtual void show_summary(const std::shared_ptr<ShiftSummary>& summary,
                              const std::vector<std::shared_ptr<RideResult>>& rides) = 0;
    virtual kv::Signal<>& replay_requested() = 0;
    virtual kv::Signal<>& menu_requested() = 0;
};

// The portrait gate (a child of the hub).
class OrientationGateLink {
public:
    virtual ~OrientationGateLink() = default;
    // Shows in portrait (and pauses a running session), hides otherwise.
    virtual void apply(glm::vec2 view_size) = 0;
};

// The phone's offscreen screen (scenes/phone_screen).
class PhoneScreenLink {
public:
    virtual ~PhoneScreenLink() = default;
    // Re-attaches to the hub's current phone model and notification centre.
    virtual void rebind() = 0;
    // Scales the screen's pixel size (the quality's phone render scale).
    virtual void set_phone_render_scale(double scale) = 0;
};

} // namespace korvane
