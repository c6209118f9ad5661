/*
 * Holds the defaults an app inherits when it overrides nothing, and passes its redraw and
 * notification requests to the functions given by bind_model.
 */
#include "src/ui/phone/phone_app.h"

#include "engine/ui/control.h"

namespace korvane {

PhoneApp::Availability PhoneApp::availability(const Context&) const { return Availability::AVAILABLE; }

std::string PhoneApp::locked_hint_key(const Context&) const { return {}; }

int PhoneApp::badge(const Context&) const { return 0; }

std::unique_ptr<kv::Control> PhoneApp::build_screen(glm::vec2 size, const Tokens&) {
    auto root = std::make_unique<kv::Control>("AppScreen");
    root->set_custom_minimum_size({size.x, 0.f});
    return root;
}

void PhoneApp::bind_model(Redraw redraw, Notify notify_to) {
    // Empty functions unbind the app: both callers test their target first, as calling an empty
    // std::function throws.
    redraw_ = std::move(redraw);
    notify_ = std::move(notify_to);
}

void PhoneApp::request_redraw() {
    if (redraw_) redraw_();
}

int64_t PhoneApp::notify(const NotificationRef& n) { return notify_ ? notify_(n) : 0; }

} // namespace korvane
