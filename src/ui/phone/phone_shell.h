#pragma once
// PhoneShell ("Shell"): the phone's whole interface inside the phone screen: a background, a
// status bar (clock, network, battery), a notification banner, a page holder and the
// navigation bar (Back, Home, Recents). The page holder shows the home page (recent apps, app
// tiles, a button to the history), the notification history, or the current app's page as
// the app builds it. Built in code and rebuilt whole when the tokens change or the screen
// rebinds; sizes are logical phone pixels, and spaces, icons and colours come from the
// phone view's tokens (reference height 886.4). The phone profile lays the home page out as
// a list (one column of rows one touch target high), the PC profile as a grid of 3 squares.
//
//   Shell > Background, Column > (StatusBar > StatusRow > (Clock, spacer, SignalIcon,
//     BatteryIcon, BatteryText), AppArea > (Banner, Page), NavBar > (NavBack, NavHome,
//     NavRecents))
//   home:    HomeScroll > HomeMargin > HomeColumn > (Recents > (caption, RecentsRow >
//            Recent_<id>...), Tiles > Tile_<id>... > TileContent, HistoryButton)
//   history: HistoryScroll > margin > HistoryColumn > (title, HistoryEntry > HistoryTitle ...)
//
// Index: phone_shell.cpp (chrome, status, pages, banner, focus), phone_shell_pages.cpp (the
// home and history pages).

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ui/control.h"
#include "src/ui/kit/tokens.h"

namespace kv {
class Button;
class HBox;
class Label;
class MarginContainer;
class Theme;
} // namespace kv

namespace korvane {

class NotificationCard;
class NotificationCenter;
class PhoneModel;
class PhoneScreen;

class PhoneShell : public kv::Control {
public:
    static constexpr const char* NODE_NAME = "Shell";
    static constexpr const char* PAGE_HOME = "home";
    static constexpr const char* PAGE_HISTORY = "history";
    static constexpr const char* PAGE_APP = "app";
    static constexpr const char* SIGNAL_ICON = "status_signal";
    static constexpr const char* BATTERY_ICON = "status_battery";
    static constexpr float SIGNAL_MIN_ALPHA = 0.4f;
    static constexpr float LOCKED_ALPHA = 0.6f;
    static constexpr int BADGE_MAX_SHOWN = 9;

    // The page step the screen installs as the model's page_back.
    struct PageBack {
        PhoneShell* shell;
        bool operator()() const { return shell != nullptr && shell->pop_page(); }
    };

    PhoneShell();
    ~PhoneShell() override;

    kv::MarginContainer* status_bar = nullptr;
    kv::HBox* nav_bar = nullptr;
    kv::MarginContainer* banner = nullptr;
    kv::Control* page_holder = nullptr;

    void rebuild();
    void refresh_status();
    void sync_page();
    void refresh_home();
    void refresh_history();
    void refresh_banner();
    bool pop_page();
    void focus_first();
    void clear_focus();
    const std::string& page() const { return page_; }
    kv::Control* app_screen() const { return page_ == PAGE_APP ? page_root_ : nullptr; }
    float nav_bar_height() const;
    glm::vec2 app_area_size() const;
    PhoneScreen* screen() const;
    const Tokens& tokens() const { return tokens_; }
    bool list_layout() const { return tokens_.profile_kind == UiProfile::Kind::PHONE; }
    // The badge text of a count ("9+" from 10 up).
    static std::string badge_text(int count);
    // The tile's size on this layout.
    glm::vec2 tile_size() const;

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    // phone_shell.cpp
    PhoneModel* model_() const;
    NotificationCenter* centre_() const;
    void build_chrome_();
    void build_nav_();
    void show_page_(const std::string& id, std::unique_ptr<kv::Control> root);
    void drop_banner_();
    void open_notification_link_(int64_t id);
    // phone_shell_pages.cpp
    std::unique_ptr<kv::Control> build_home_();
    std::unique_ptr<kv::Control> build_history_();
    std::unique_ptr<kv::Button> build_tile_(const std::string& id, const std::string& title_key,
                                            const std::string& icon, int badge, bool locked,
                                            const std::string& hint_key);
    std::shared_ptr<kv::Theme> tile_theme_();
    void show_home_();
    void show_history_();
    void press_app_(const std::string& id);

    Tokens tokens_;
    std::string page_ = PAGE_HOME;
    kv::Control* page_root_ = nullptr;
    NotificationCard* banner_card_ = nullptr;
    int64_t banner_id_ = 0;
    bool built_ = false;
    kv::Label* clock_ = nullptr;
    kv::Control* signal_icon_ = nullptr;
    kv::Label* battery_text_ = nullptr;
};

} // namespace korvane
