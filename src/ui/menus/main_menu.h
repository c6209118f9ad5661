#pragma once
// MainMenu: the first screen of an ordinary run (scenes/menu, root "Menu"), over the world's
// showcase or its own flat backdrop. The brand's mark, name and tagline stand above the
// entries of the registry (MenuEntries); "Partie rapide" opens the quick list (service,
// three-minute shift, back). An entry starts a session, opens the settings screen or quits.
//
// Starting a session, always in this order: the kind's own signal (service, free), then
// start_requested (the entry script frees the menu at the end of the frame and builds the
// world), then the GameState start call, with no seed.
//
// In compact mode only the focused entry's description shows. A pointer press focuses its
// entry at once, but the descriptions follow only when the pointer is let go, so the entry
// does not slide away from under the finger before its release is judged.
//
// Nodes: "Backdrop" | "Fade", "SafeFrame"/"Column"/{"Header"/{"Mark", "Names"/{"Title",
// "Tagline"}}, "Body"/"BodyBox"/{"SpacerAbove", "List", "SpacerBelow", "Credits"}}; the list
// holds "Entry_<id>" buttons, each followed by "DescBox_<id>"/"Desc_<id>" when described.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/ui/menus/menu_entries.h"
#include "src/ui/settings/settings_screen_slot.h"

namespace kv {
class Button;
class Label;
class SceneRegistry;
class ScrollContainer;
class VBox;
} // namespace kv

namespace korvane {

class Tokens;

class MainMenu : public kv::Control, public MenuLink, public MainMenuBackLink {
public:
    static constexpr const char* SCENE_PATH = "scenes/menu";
    static constexpr const char* NODE_NAME = "Menu";
    static constexpr const char* GROUP = "main_menu";
    static constexpr int PAD_A = 0; // the pad's bottom face button
    static constexpr float SQUEEZE_SLACK_PX = 0.5f;

    MainMenu();
    ~MainMenu() override;

    static void register_scene(kv::SceneRegistry& registry);

    kv::Signal<> service_requested;
    kv::Signal<> free_requested;
    kv::Signal<> quit_requested;
    kv::Signal<>& start_requested() override { return start_requested_; }

    // The "quit" entry ends the game (false: it only emits quit_requested).
    bool quits_tree = true;
    const std::string& district_id() const { return district_id_; }

    bool activate_entry(const std::string& id) override;
    bool in_quick_list() const override { return quick_open_; }
    void set_backdrop_needed(bool needed) override;
    bool backdrop_needed() const { return backdrop_needed_; }

    // The buttons of the list now showing, in list order, and their descriptions.
    const std::vector<std::pair<std::string, kv::Button*>>& entry_buttons() const { return buttons_; }
    kv::Button* entry_button(const std::string& id) const;
    const std::map<std::string, kv::Label*>& entry_descriptions() const { return descriptions_; }
    kv::Button* quit_button() const { return entry_button("quit"); }
    kv::Button* back_button() const { return entry_button(BACK_ID); }
    kv::Label* title_label() const { return title_; }
    kv::Label* tagline_label() const { return tagline_; }
    kv::Label* credits_label() const { return credits_; }
    kv::VBox* column() const { return column_; }
    kv::Control* bg() const { return backdrop_; }
    // The settings screen opened from the menu, or null.
    kv::Node* settings_screen() const;
    bool is_squeezed() const { return squeezed_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _input(const kv::InputEvent& event) override;
    void _unhandled_input(const kv::InputEvent& event) override;
    void _resized() override;

private:
    void build_();
    void layout_();
    void fill_(const std::vector<MenuEntries::Public>& list);
    void refit_();
    void apply_descriptions_();
    void on_entry_focused_();
    void release_descriptions_();
    bool compact_() const;
    void show_main_list_(bool fade, const std::string& focus_id);
    void open_quick_list_();
    void close_quick_list_();
    void fade_in_list_();
    void focus_later_(const std::string& id);
    void start_(const std::string& kind);
    void open_settings_();
    void on_registry_changed_();
    MenuEntries& registry_();
    const Tokens& tokens_();

    kv::Signal<> start_requested_;
    std::string district_id_;
    bool backdrop_needed_ = true;
    bool quick_open_ = false;
    bool squeezed_ = false;
    bool descriptions_held_ = false; // a pointer press holds the compact descriptions still
    bool started_ = false;           // a session was started from this menu
    float available_h_ = 0.f;
    std::string pending_focus_; // given at the end of the frame

    kv::Control* backdrop_ = nullptr;
    kv::Control* fade_ = nullptr;
    kv::Control* safe_frame_ = nullptr;
    kv::VBox* column_ = nullptr;
    kv::Control* header_ = nullptr;
    kv::Control* mark_ = nullptr;
    kv::Label* title_ = nullptr;
    kv::Label* tagline_ = nullptr;
    kv::ScrollContainer* body_ = nullptr;
    kv::VBox* body_box_ = nullptr;
    kv::VBox* list_ = nullptr;
    kv::Label* credits_ = nullptr;
    std::vector<std::pair<std::string, kv::Button*>> buttons_;
    std::map<std::string, kv::Label*> descriptions_;
    std::map<std::string, kv::Control*> desc_boxes_;
    SettingsScreenSlot settings_;
    std::vector<std::unique_ptr<kv::Node>> retired_;
    std::unique_ptr<MenuEntries> own_registry_; // without a hub
    bool built_ = false;
};

} // namespace korvane
