#pragma once
// PhoneApp: the base of every phone app. An app sets its id, title key and icon before it is
// registered with the phone model; the model asks it whether it shows (availability), for its
// badge and for its page, and tells it when it is opened, closed, focused, sent back, linked
// to a route, pinched or dragged. Every operation has a do-nothing default.
//
// The model binds two operations at registration (bind_model): request_redraw() makes the
// model announce redraw_requested with the app's id, notify() posts a notification on the
// app's behalf. Both do nothing while the app is not registered.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "src/core/game_state.h"
#include "src/ui/cards/phone_notification.h"

namespace kv {
class Control;
}

namespace korvane {

class Tokens;

class PhoneApp {
public:
    enum class Availability { HIDDEN = 0, LOCKED = 1, AVAILABLE = 2 };
    // What the phone knows of the session when it asks an app.
    struct Context {
        GameState::Mode mode = GameState::Mode::SHIFT;
        bool district_mode = false;
        bool in_session = false;
    };
    // A notification link's route ({"screen": "ride"}).
    using Route = std::map<std::string, std::string>;
    using Redraw = std::function<void()>;
    using Notify = std::function<int64_t(const NotificationRef&)>;

    virtual ~PhoneApp() = default;

    std::string id;
    std::string title_key;
    std::string icon_id;
    int order = 0; // written by register_app

    virtual Availability availability(const Context& ctx) const;
    virtual std::string locked_hint_key(const Context& ctx) const;
    virtual int badge(const Context& ctx) const;
    // The app's page for an area of `size` logical phone pixels.
    virtual std::unique_ptr<kv::Control> build_screen(glm::vec2 size, const Tokens& tokens);
    virtual void on_opened() {}
    virtual void on_closed() {}
    virtual void on_focus(bool /*gained*/) {}
    // True when the app took the back step itself and stays open.
    virtual bool on_back() { return false; }
    virtual void on_pinch(glm::vec2 /*center*/, float /*factor*/) {}
    virtual void on_drag(glm::vec2 /*pos*/, glm::vec2 /*delta*/) {}
    // Whether the app handles touches at that point itself (no scrolling, no swipe-back).
    virtual bool owns_touch(glm::vec2 /*pos*/) const { return false; }
    virtual void on_link(const Route& /*route*/) {}

    void bind_model(Redraw redraw, Notify notify_to);
    void request_redraw();
    // The centre's id of the posted notification, 0 when nothing was posted.
    int64_t notify(const NotificationRef& n);

private:
    Redraw redraw_;
    Notify notify_;
};

using PhoneAppRef = std::shared_ptr<PhoneApp>;

} // namespace korvane
