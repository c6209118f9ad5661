/*
 * Answers the phone model's questions from public fields that a test sets, and turns the events
 * the model sends into lines in a vector the test owns. The const queries, such as badge() and
 * availability(), write no line, so the log shows events and not how often the model asked.
 * Several apps can share one vector, which then gives the order of calls between them as well.
 */
#pragma once
// A phone app for tests: what it answers is set from outside, and every call the model makes
// on it is written to a shared log as "id.call" ("courses.opened", "map.link(ride)").

#include <memory>
#include <string>
#include <vector>

#include "src/ui/phone/phone_app.h"

namespace korvane::test {

class ScriptedApp : public PhoneApp {
public:
    // The id is stored first because the title key is built from it: "map" gives "app.map.title".
    ScriptedApp(std::string app_id, std::vector<std::string>* log = nullptr) : log_(log) {
        id = std::move(app_id);
        title_key = "app." + id + ".title";
        icon_id = "app_courses";
    }

    Availability shows = Availability::AVAILABLE;
    std::string hint;
    int count = 0;
    bool takes_back = false;
    bool owns = false;

    Availability availability(const Context&) const override { return shows; }
    std::string locked_hint_key(const Context&) const override { return hint; }
    int badge(const Context&) const override { return count; }
    void on_opened() override { note("opened"); }
    void on_closed() override { note("closed"); }
    void on_focus(bool gained) override { note(gained ? "focus(on)" : "focus(off)"); }
    bool on_back() override {
        note("back");
        return takes_back;
    }
    void on_pinch(glm::vec2, float) override { note("pinch"); }
    void on_drag(glm::vec2, glm::vec2) override { note("drag"); }
    bool owns_touch(glm::vec2) const override { return owns; }
    void on_link(const Route& route) override {
        auto it = route.find("screen");
        note("link(" + (it != route.end() ? it->second : std::string()) + ")");
    }

private:
    void note(const std::string& what) {
        if (log_) log_->push_back(id + "." + what);
    }
    // Borrowed from the test, so the vector must outlive the app. Null turns logging off.
    std::vector<std::string>* log_;
};

inline std::shared_ptr<ScriptedApp> scripted(const std::string& id, std::vector<std::string>* log = nullptr) {
    return std::make_shared<ScriptedApp>(id, log);
}

} // namespace korvane::test
