#pragma once
// SettingsScreen: the full-screen settings (scenes/settings, root "SettingsScreen", group
// "settings_screen"), an interface layer of its own at level 60, above the HUD with its
// pause overlay and the menu layer, below the orientation gate. The pages of the settings
// registry are listed on the left, the rows of the current page (SettingsRows, wide form)
// on the right, the back button under the list; the licence is read in a text view that
// takes the place of the rows. It keeps running while the game is paused.
//
// Keys and pad move the focus along an explicit grid: the page list up and down, right
// into the first row; rows up and down, left and right along a row's controls, left out of
// a row's first control to the current page's button; the last row and the last page
// button lead down to "Retour". Back (the interface's cancel, "secondary", "pause",
// Backspace) closes the text view, else the screen; "accept_ride" presses the focused
// button. The screen closes once, announces `closed` once, and frees itself at the end of
// that frame unless `free_on_close` is off.
//
// Nodes: "Backdrop", "SafeFrame"/"Center"/"Column"/{"Header"/"Title", "Body"/{"PagesScroll"/
// "Pages"/"PageButton"..., "Content"/{"Scroll"/"Rows", "TextView"/{"TextHead"/{"TextBack",
// "TextTitle"}, "TextScroll"/"TextBody"}}}, "Footer"/"BackButton"}.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/canvas_layer.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_motion.h"
#include "src/ui/settings/settings_entry.h"

namespace kv {
class Button;
class ButtonGroup;
class ColorRect;
class Control;
class Label;
class SceneRegistry;
class ScrollContainer;
class VBox;
class HBox;
} // namespace kv

namespace korvane {

class SettingsPage;
class SettingsRegistry;

class SettingsScreen : public kv::CanvasLayer, public SettingsScreenLink, public SettingsEntry::Screen {
public:
    static constexpr int LAYER_NUMBER = 60;
    static constexpr const char* SCENE_PATH = "scenes/settings";
    static constexpr const char* NODE_NAME = "SettingsScreen";
    static constexpr const char* GROUP = "settings_screen";
    // The fonts' licence, as the font installer leaves it.
    static constexpr const char* LICENCE_PATH = "assets/fonts/OFL.txt";
    static constexpr double TEXT_SCROLL_STEP_SHARE = 0.06;
    static constexpr double TEXT_PAGE_SHARE = 0.9;
    static constexpr const char* META_ENTRY = "settings_entry";
    static constexpr int KEY_PAGE_UP = 75, KEY_PAGE_DOWN = 78; // physical keys (scancodes)

    SettingsScreen();
    ~SettingsScreen() override;

    static void register_scene(kv::SceneRegistry& registry);

    bool free_on_close = true;

    kv::Label* title_label = nullptr;
    // The page buttons in list order, by page id.
    std::vector<std::pair<std::string, kv::Button*>> page_buttons;
    kv::Button* back_button = nullptr;
    kv::VBox* rows = nullptr;
    kv::ScrollContainer* scroll = nullptr;
    // The text view's parts: null until the text view first opens.
    kv::Control* text_view = nullptr;
    kv::ScrollContainer* text_scroll = nullptr;
    kv::Label* text_label = nullptr;
    kv::Label* text_title_label = nullptr;
    kv::Button* text_back_button = nullptr;
    std::string current_page_id;

    kv::Signal<>& closed() override { return closed_; }
    bool is_closed() const { return closed_flag_; }

    // False, with nothing changed, when the registry has no such page.
    bool open_page(const std::string& page_id) override;
    // A page record shown as it is (kept across registry changes).
    bool open_career_page(const std::shared_ptr<SettingsPage>& page);
    // The registry's page of that id, only when its scope is "career".
    bool open_career_page(const std::string& page_id);
    // The current page's button, else the first page button, else the back button.
    void focus_first();
    void close();
    bool go_back() override;
    void show_text_view(const std::string& title, const std::string& body);
    void close_text_view();
    bool is_text_view_open() const;
    // The licence action of the about page: shown in this screen.
    void open_licence() override;

    // The whole licence file, "" when it cannot be read.
    static std::string licence_text();
    // The licence in the first settings screen, else in a new one on the about page (not
    // pausing): the about page's action outside any screen (the phone).
    static void show_licence();

    kv::Button* page_button(const std::string& page_id) const;
    kv::Control* safe_frame() const { return safe_frame_; }
    MotionRecord last_motion() const;
    // The rows' non-empty focus groups, in row order.
    const std::vector<std::vector<kv::Control*>>& focus_groups() const { return groups_; }

protected:
    void _enter_tree() override;
    void _input(const kv::InputEvent& event) override;
    void _unhandled_input(const kv::InputEvent& event) override;

private:
    // settings_screen.cpp
    void build_();
    void layout_();
    void fill_pages_();
    void mark_pages_();
    void show_page_(const std::shared_ptr<SettingsPage>& page);
    void wire_focus_();
    void on_registry_changed_();
    void on_tokens_changed_();
    void later_(std::function<void()> fn);
    void retire_(kv::Node* node);
    SettingsRegistry* registry_() const;
    std::shared_ptr<SettingsPage> current_view_() const;
    // settings_screen_text.cpp
    void make_text_view_();
    bool scroll_text_(const kv::InputEvent& event);

    struct Signature {
        double reference_height = 0.0;
        double text_scale = 0.0;
        int profile = 0;
        bool operator==(const Signature&) const = default;
    };
    Signature signature_() const;

    kv::Signal<> closed_;
    bool closed_flag_ = false;
    bool built_ = false;
    Tokens tokens_;
    Signature built_with_;
    std::shared_ptr<SettingsPage> direct_page_;
    std::shared_ptr<kv::ButtonGroup> page_group_;
    std::vector<std::vector<kv::Control*>> groups_;
    kv::Control* opener_ = nullptr;
    std::weak_ptr<void> opener_alive_;
    std::vector<std::unique_ptr<kv::Node>> retired_;

    kv::ColorRect* backdrop_ = nullptr;
    kv::Control* safe_frame_ = nullptr;
    kv::VBox* column_ = nullptr;
    kv::HBox* body_ = nullptr;
    kv::ScrollContainer* pages_scroll_ = nullptr;
    kv::VBox* pages_ = nullptr;
    kv::Control* content_ = nullptr;
};

} // namespace korvane
