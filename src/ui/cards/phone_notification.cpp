/*
 * Builds notification records and their actions for the caller to complete: make() sets five
 * fields and leaves the others, such as id, countdown and follow, at their defaults.
 */
#include "src/ui/cards/phone_notification.h"

namespace korvane {

std::shared_ptr<PhoneNotification> PhoneNotification::make(const std::string& kind, const std::string& app,
                                                           Priority priority, const std::string& title,
                                                           std::vector<std::string> lines) {
    auto n = std::make_shared<PhoneNotification>();
    n->kind = kind;
    n->app_id = app;
    n->priority = priority;
    n->title = title;
    n->lines = std::move(lines);
    return n;
}

PhoneNotification::Action PhoneNotification::action(const std::string& id, const std::string& label,
                                                    const std::string& input_action, std::function<void()> callable) {
    // Moved in untested: calling an empty std::function throws std::bad_function_call.
    return Action{id, label, input_action, std::move(callable)};
}

} // namespace korvane
