#pragma once
// PhoneModel: the in-game phone without its views. It knows the registered apps, whether the
// phone is closed, open, or open with the keyboard's focus, which page shows (home when no app
// is current), the recent apps and the stored badge counts, and it carries out every
// navigation step. It draws nothing: the phone screen, shell and overlay follow its signals.
//
// One model lives in the interface hub (`phone`), made over the hub's notification centre.
// Every signal is delivered inside the operation that fires it, in the order of its steps,
// and listeners may call back into the model (the shell builds an app's page while
// `navigated` fires; an app may close the phone from its own handler).
//
// Built-in apps come from makers registered by id (set_app_maker); a built-in app whose maker
// is not registered yet is registered as an UnbuiltApp, which shows a locked tile.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/lifetime.h"
#include "engine/core/signal.h"
#include "src/ui/hub/ui_model_links.h"
#include "src/ui/phone/phone_app.h"
#include "src/ui/phone/phone_input.h"
#include "src/ui/phone/phone_state.h"

namespace korvane {

class NotificationCenter;
struct UiParts;

class PhoneModel : public PhoneLink {
public:
    using State = PhoneState;
    using Context = PhoneApp::Context;
    using Route = PhoneApp::Route;
    using AppMaker = std::function<PhoneAppRef()>;

    struct DefaultApp {
        const char* id;
        int order;
        const char* title_key;
        const char* icon;
    };
    static constexpr DefaultApp DEFAULT_APPS[] = {
        {"courses", 100, "app.courses.title", "app_courses"},
        {"messages", 200, "app.messages.title", "app_messages"},
        {"map", 300, "app.map.title", "app_map"},
        {"wallet", 400, "app.wallet.title", "app_wallet"},
        {"settings", 900, "app.settings.title", "app_settings"},
    };
    // The state record (phone_model_state.cpp).
    static constexpr int EXPORT_VERSION = 1;
    static constexpr double SAVED_TIME_SCALE = 1000.0; // history times to 1/1000 s
    static constexpr const char* SIDE_RIGHT = "right";
    static constexpr const char* SIDE_LEFT = "left";

    // One home tile.
    struct Tile {
        std::string id;
        std::string title_key;
        std::string icon;
        int badge = 0; // 0 for a locked app
        bool locked = false;
        std::string hint_key; // the locked hint, "" otherwise
        int order = 0;
        bool operator==(const Tile&) const = default;
    };

    // `center` may be null: the hub's centre is then used.
    explicit PhoneModel(NotificationCenter* center = nullptr);
    ~PhoneModel() override;
    PhoneModel(const PhoneModel&) = delete;
    PhoneModel& operator=(const PhoneModel&) = delete;

    // Fills the hub's phone and clock makers and installs what the car's input and the
    // HUD's phone chip ask of the hub's phone.
    static void provide(UiParts& parts);
    // The hub's phone, or null when the hub has none or another kind of phone.
    static PhoneModel* of_hub();
    // The maker of a built-in app (null removes it).
    static void set_app_maker(const std::string& app_id, AppMaker maker);

    // --- apps ---
    bool register_app(const PhoneAppRef& app, int order);
    void unregister_app(const std::string& app_id);
    void attach(const PhoneAppRef& app);
    void register_defaults() override;
    // In registration order.
    std::vector<PhoneAppRef> apps() const;
    PhoneAppRef app(const std::string& app_id) const;
    std::vector<std::string> registration_order() const { return order_; }
    Context phone_ctx() const;
    std::vector<Tile> tiles(std::optional<Context> ctx = std::nullopt) const;
    void refresh_badges() override;
    int badge_of(const std::string& app_id) const;
    bool has_badge() const { return !badges_.empty(); }

    // --- state and navigation ---
    State state() const override { return state_; }
    bool keyboard_focus() const override { return keyboard_focus_; }
    const std::string& current_app() const { return current_; }
    const std::vector<std::string>& recents() const { return recents_; }
    const std::string& last_app() const { return last_app_; }
    std::string side = SIDE_RIGHT;
    // A page-level back step of the views (the shell's history page); true when it took it.
    std::function<bool()> page_back;

    void open(bool from_keyboard = false);
    void close() override;
    void toggle(bool from_keyboard = false);
    void go_home();
    bool open_app(const std::string& app_id, const Route& route = {}) override;
    bool previous_app();
    bool back() override;
    void open_link(const std::optional<PhoneNotification::Link>& link);
    void set_keyboard_focus(bool on);
    void send(const PhoneInput& input);
    std::vector<std::string> recents_for_home() const;
    // Inputs needed to open the app from its tile ("mouse", "touch", "keyboard", "gamepad");
    // -1 when it has no tile or the device is unknown.
    int open_cost(const std::string& app_id, const std::string& device) const;

    // --- state record ---
    // What the phone remembers beyond one screen, as JSON values: registration order, recents,
    // last app, stored badges, the ended notification history, the hub's message threads and
    // map state. Changes nothing.
    nlohmann::json export_state() const;
    // Restores a record of EXPORT_VERSION (false, nothing changed, for any other version);
    // apps that are not registered are skipped with a warning. Fires none of the model's
    // signals; the centre and the stores announce their own changes.
    bool import_state(const nlohmann::json& record);

    // --- signals ---
    kv::Signal<State>& state_changed() override { return state_changed_; }
    kv::Signal<>& apps_changed() override { return apps_changed_; }
    kv::Signal<std::string>& badge_changed() { return badge_changed_; }
    kv::Signal<std::string>& navigated() { return navigated_; }
    kv::Signal<std::string>& refused() override { return refused_; }
    kv::Signal<std::string>& redraw_requested() { return redraw_requested_; }
    kv::Signal<PhoneInput>& input_sent() { return input_sent_; }
    kv::Signal<>& backed() override { return backed_; }

    // The centre in use: the model's own, else the hub's; may be null.
    NotificationCenter* notification_center() const;

private:
    void set_state_(State s);
    void leave_app_();
    void touch_recent_(const std::string& app_id);

    NotificationCenter* own_center_ = nullptr;
    std::map<std::string, PhoneAppRef> apps_;
    std::vector<std::string> order_;
    std::map<std::string, int> badges_;
    State state_ = State::CLOSED;
    bool keyboard_focus_ = false;
    std::string current_;
    std::vector<std::string> recents_;
    std::string last_app_;
    kv::Lifetime life_;

    kv::Signal<State> state_changed_;
    kv::Signal<> apps_changed_;
    kv::Signal<std::string> badge_changed_;
    kv::Signal<std::string> navigated_;
    kv::Signal<std::string> refused_;
    kv::Signal<std::string> redraw_requested_;
    kv::Signal<PhoneInput> input_sent_;
    kv::Signal<> backed_;
};

} // namespace korvane
