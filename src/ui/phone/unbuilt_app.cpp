/*
 * Fills in the identity fields inherited from PhoneApp and answers LOCKED whatever context it is
 * given.
 */
#include "src/ui/phone/unbuilt_app.h"

namespace korvane {

UnbuiltApp::UnbuiltApp(std::string app_id, std::string title, std::string icon) {
    id = std::move(app_id);
    title_key = std::move(title);
    icon_id = std::move(icon);
}

PhoneApp::Availability UnbuiltApp::availability(const Context&) const { return Availability::LOCKED; }

} // namespace korvane
