#pragma once
// UnbuiltApp: the stand-in the phone registers for a built-in app whose own class is not part
// of the game yet. It carries the app's id, title and icon and always reports LOCKED, so the
// home page shows the app's locked tile and no open reaches it. It builds no page.

#include "src/ui/phone/phone_app.h"

namespace korvane {

class UnbuiltApp : public PhoneApp {
public:
    UnbuiltApp(std::string app_id, std::string title, std::string icon);

    Availability availability(const Context& ctx) const override;
};

} // namespace korvane
