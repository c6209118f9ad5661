#pragma once
// CoursesApp: the phone's rides app ("courses"). It mirrors the session's ride flow on the
// phone: an idle page between rides (the day's ride count and a demand hint), the pending
// offer with its countdown and its accept and decline buttons, the ride under way (the
// remaining distance, the late passenger's wait, the cash collection, the no-show cancel)
// and the last ride's result. Its texts are the HUD cards' own (OfferText, ChoiceCard,
// ResultCard) and every button calls a GameState operation, so the phone and the HUD cards
// stay two views of one ride.
//
// It hears the session only while it is shown (on_opened to on_closed). The page is built
// in code:
//   CoursesScreen > (CoursesScroll > CoursesMargin > CoursesContent, Tick)
//   offer:  Fare, Countdown, Buttons > (AcceptButton, DeclineButton), Details > (..., Chips > Chip...)
//   ride:   Passenger, RideTitle, Remaining, RideFare, Wait > (WaitLabel, WaitBar),
//           Cash > (CashLabel, CashBar, CashButton), CancelButton
//   result: StarsRow > (Stars, StarsLine), TotalRow > (TotalLabel, Total), Row..., Penalty...
//
// Index: courses_app.cpp (contract, signals, panel switching, timer, buttons, demand hint),
// courses_panels.cpp (building the four panels and refreshing the ride panel).

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/lifetime.h"
#include "src/core/tunables.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/phone_app.h"

namespace kv {
class Button;
class Control;
class Label;
class Node;
class ProgressBar;
class VBox;
} // namespace kv

namespace korvane {

struct Ride;
struct RideOffer;
struct RideResult;
class RouteGuide;

class CoursesApp : public PhoneApp {
public:
    static constexpr const char* APP_ID = "courses";
    static constexpr const char* PANEL_IDLE = "idle";
    static constexpr const char* PANEL_OFFER = "offer";
    static constexpr const char* PANEL_RIDE = "ride";
    static constexpr const char* PANEL_RESULT = "result";
    static constexpr const char* ROOT_NAME = "CoursesScreen";
    static constexpr double TICK_S = UiTunables::COURSES_TICK_S;
    static constexpr double REFRESH_S = UiTunables::COURSES_REFRESH_S;
    static constexpr double ZONE_NEAR_M = UiTunables::COURSES_ZONE_NEAR_M;
    static constexpr double MIN_BAR_S = 0.1;

    CoursesApp();
    ~CoursesApp() override;

    // The panel shown or to show: PANEL_IDLE, PANEL_OFFER, PANEL_RIDE or PANEL_RESULT.
    std::string panel_name = PANEL_IDLE;
    std::string unlock_hint_key;

    // A route guide read instead of the scene's (staged runs); null goes back to the scene's.
    // It is held weakly: once the guide is freed the scene's is read again.
    void set_route_guide_override(RouteGuide* guide);
    RouteGuide* route_guide_override() const;

    // --- the phone's contract ---
    Availability availability(const Context& ctx) const override;
    std::string locked_hint_key(const Context& ctx) const override;
    int badge(const Context& ctx) const override;
    void on_opened() override;
    void on_closed() override;
    void on_link(const Route& route) override;
    std::unique_ptr<kv::Control> build_screen(glm::vec2 size, const Tokens& tokens) override;

    // The demand hint of the idle page ("" for none): the active demand zone nearest to the
    // car, when it is within ZONE_NEAR_M of its edge, named by its district.
    std::string zone_hint() const;
    // The district of the catalogue place nearest to a ground position, by name; "" when
    // there is no catalogue, no place or the place has no district.
    static std::string district_name_at(const glm::vec3& pos);

    // --- queries for checks ---
    // The screen's root while it is built, else null.
    kv::Control* screen_root() const;
    // The countdown bar's length: the offer's time left when the offer panel was built.
    double bar_length_s() const { return bar_length_s_; }
    // The route metres left that the ride panel shows.
    double remaining_m() const;

private:
    // The ride panel's live widgets.
    struct RideWidgets {
        kv::Label* title = nullptr;
        kv::Label* remaining = nullptr;
        kv::Label* fare = nullptr;
        kv::Control* wait = nullptr;
        kv::Label* wait_label = nullptr;
        kv::ProgressBar* wait_bar = nullptr;
        kv::Control* cash = nullptr;
        kv::Label* cash_label = nullptr;
        kv::ProgressBar* cash_bar = nullptr;
        kv::Button* cash_button = nullptr;
        kv::Button* cancel_button = nullptr;
    };

    // courses_app.cpp
    bool built_() const;
    void connect_session_();
    void show_panel_(const std::string& name);
    void clear_content_();
    void tick_(const kv::Node* root);
    void update_offer_bar_();
    void press_accept_();
    void press_decline_();
    void press_cash_();
    void press_cancel_();
    // The result to show and its offer: the held one, else the ledger's last.
    std::shared_ptr<const RideResult> result_to_show_(std::shared_ptr<const RideOffer>* offer) const;

    // courses_panels.cpp
    void build_idle_();
    void build_offer_(const std::shared_ptr<const RideOffer>& offer);
    void build_ride_(const Ride& ride);
    void build_result_(const RideResult& result, const RideOffer* offer);
    void refresh_ride_();
    std::unique_ptr<kv::Button> make_button_(const std::string& name, const std::string& text, bool primary);
    kv::Control* add_(std::unique_ptr<kv::Control> control);

    kv::Control* root_ = nullptr;
    std::weak_ptr<void> root_alive_;
    kv::VBox* content_ = nullptr;
    kv::Node* tick_node_ = nullptr;
    Tokens tokens_;
    double bar_length_s_ = Tunables::OFFER_TTL_S;
    double since_refresh_s_ = 0.0;
    std::shared_ptr<const RideResult> held_result_;
    std::shared_ptr<const RideOffer> held_offer_;
    std::shared_ptr<const RideOffer> ride_offer_;
    // The offer the offer panel shows, and its bar.
    std::shared_ptr<const RideOffer> shown_offer_;
    kv::ProgressBar* countdown_ = nullptr;
    RideWidgets ride_;
    RouteGuide* guide_override_ = nullptr;
    std::weak_ptr<void> guide_override_alive_;
    // Removed controls waiting to be freed when no scene tree can free them.
    std::vector<std::shared_ptr<kv::Node>> removed_;
    // Connections to the session, made in on_opened and ended in on_closed.
    kv::Lifetime session_life_;
    // Dies with the app: the page's timer stops calling it then.
    kv::Lifetime life_;
};

} // namespace korvane
