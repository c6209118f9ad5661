/*
 * Lets tests run the interface hub without real screens, storage or phone. The model fakes write
 * their calls as text into one shared UiCalls log, so a test can check order across them, while
 * plain queries answer from public fields that the test sets. The screen fakes are scene nodes
 * that join a named group and keep simple flags instead of logging. FakeUiParts ties the models
 * together: its factories build them on demand, log the creation and keep handles for the test.
 * Signals are not raised by state changes in the models, so a test emits them itself.
 */
#pragma once
// Small stand-ins for the screens and models the interface hub talks to: each records what
// the hub asked of it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "src/core/game_state.h"
#include "src/ui/hub/ui_model_links.h"
#include "src/ui/hub/ui_parts.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/world/world_links.h"

namespace korvane::test {

// What the fakes were asked, in order ("settings.create_store", "phone.back").
struct UiCalls {
    std::vector<std::string> log;
    void add(std::string s) { log.push_back(std::move(s)); }
    // Matches whole entries, arguments included: "phone.open_app" does not count
    // "phone.open_app(courses,)".
    int count(const std::string& s) const {
        int n = 0;
        for (const auto& l : log)
            n += l == s ? 1 : 0;
        return n;
    }
};

// Holds the log by reference, like the other model fakes, so the UiCalls must outlive it.
class FakeSettings : public UiSettingsLink {
public:
    FakeSettings(UiCalls& calls, std::string notice) : calls_(calls), notice_(std::move(notice)) {}
    // Logs which kind of store was asked for and returns the notice given at construction, whether
    // or not that is empty.
    std::string create_store(bool ephemeral) override {
        calls_.add(ephemeral ? "settings.create_store(memory)" : "settings.create_store(file)");
        return notice_;
    }
    Display stored_display() const override { return display; }
    void create_registry() override { calls_.add("settings.create_registry"); }
    void apply_sound_settings() override { calls_.add("settings.apply_sound"); }
    void apply_key_bindings() override { calls_.add("settings.apply_key_bindings"); }
    // Ignores which setting is asked for: a non-empty touch_setting answers them all, otherwise
    // the caller's fallback comes back.
    std::string text_value(std::string_view, std::string_view fallback) const override {
        return touch_setting.empty() ? std::string(fallback) : touch_setting;
    }
    void flush() override { calls_.add("settings.flush"); }

    Display display;
    std::string touch_setting;

private:
    UiCalls& calls_;
    std::string notice_;
};

// The urgent and guard flags are set by the test and answered as they are; the time passed to
// guard_active has no effect.
class FakeNotifications : public NotificationLink {
public:
    explicit FakeNotifications(UiCalls& calls) : calls_(calls) {}
    // Counted instead of logged, so that frames do not fill the call log.
    void tick(double) override { ++ticks; }
    bool owns_accept_decline() const override { return urgent; }
    bool guard_active(int64_t) const override { return guard; }
    void post_notice(const std::string& title) override { calls_.add("notice:" + title); }
    // The signals belong to the fake and are handed out by reference, so a test can emit on the
    // same object the hub connected to.
    kv::Signal<>& changed() override { return changed_; }
    kv::Signal<NotificationRef>& posted() override { return posted_; }
    kv::Signal<NotificationRef, std::string>& answered() override { return answered_; }
    kv::Signal<NotificationRef>& expired() override { return expired_; }

    int ticks = 0;
    bool urgent = false;
    bool guard = false;

private:
    UiCalls& calls_;
    kv::Signal<> changed_;
    kv::Signal<NotificationRef> posted_;
    kv::Signal<NotificationRef, std::string> answered_;
    kv::Signal<NotificationRef> expired_;
};

// Keeps a real state, so that back() and close() have a lasting effect, but changes it without
// emitting state_changed.
class FakePhone : public PhoneLink {
public:
    explicit FakePhone(UiCalls& calls) : calls_(calls) {}
    PhoneState state() const override { return state_; }
    // Derived from the state, so the two cannot disagree.
    bool keyboard_focus() const override { return state_ == PhoneState::FOCUS; }
    // The call is logged even on a closed phone, where it returns false to say that nothing was
    // there to step back from.
    bool back() override {
        calls_.add("phone.back");
        if (state_ == PhoneState::CLOSED) return false;
        state_ = PhoneState::CLOSED;
        return true;
    }
    void close() override {
        calls_.add("phone.close");
        state_ = PhoneState::CLOSED;
    }
    // Logs the app and the screen entry of the route, ignoring its other entries: app courses with
    // screen detail gives "phone.open_app(courses,detail)", and without a screen
    // "phone.open_app(courses,)". The state stays as it was.
    bool open_app(const std::string& app_id, const std::map<std::string, std::string>& route) override {
        auto screen = route.find("screen");
        calls_.add("phone.open_app(" + app_id + "," + (screen == route.end() ? "" : screen->second) + ")");
        return true;
    }
    void refresh_badges() override { calls_.add("phone.refresh_badges"); }
    void register_defaults() override { calls_.add("phone.register_defaults"); }
    kv::Signal<>& apps_changed() override { return apps_changed_; }
    kv::Signal<PhoneState>& state_changed() override { return state_changed_; }
    kv::Signal<std::string>& refused() override { return refused_; }
    kv::Signal<>& backed() override { return backed_; }

    PhoneState state_ = PhoneState::CLOSED;

private:
    UiCalls& calls_;
    kv::Signal<> apps_changed_;
    kv::Signal<PhoneState> state_changed_;
    kv::Signal<std::string> refused_;
    kv::Signal<> backed_;
};

class FakeThreads : public ThreadsLink {
public:
    explicit FakeThreads(UiCalls& calls) : calls_(calls) {}
    void ensure_tips() override { calls_.add("threads.ensure_tips"); }
    // Sender and text go into a single entry, so a test compares the whole line.
    void add_line(const std::string& sender, const std::string& text) override {
        calls_.add("threads.add_line(" + sender + "," + text + ")");
    }
    kv::Signal<>& changed() override { return changed_; }

private:
    UiCalls& calls_;
    kv::Signal<> changed_;
};

// A settings screen: go_back closes the licence text first, then the screen itself.
class FakeSettingsScreen : public kv::Node, public SettingsScreenLink {
public:
    FakeSettingsScreen() : kv::Node("SettingsScreen") { add_to_group("settings_screen"); }
    // With the licence open the first call clears the flag and leaves the screen in place; the
    // second emits closed and then queues the node for freeing. Both return true, as both used up
    // the back step.
    bool go_back() override {
        if (licence_open) {
            licence_open = false;
            return true;
        }
        closed_.emit();
        queue_free();
        return true;
    }
    bool open_page(const std::string& page_id) override {
        page = page_id;
        return true;
    }
    kv::Signal<>& closed() override { return closed_; }

    bool licence_open = false;
    std::string page;

private:
    kv::Signal<> closed_;
};

// The pause overlay: it shows while the game is paused.
class FakePauseOverlay : public kv::Node, public PauseScreenLink, public PauseOverlayLink {
public:
    FakePauseOverlay() : kv::Node("PauseOverlay") { add_to_group("pause_overlay"); }
    // Reads the shared GameState instead of a flag of its own, and reports not paused when there
    // is no instance.
    bool is_paused() const override { return GameState::instance() != nullptr && GameState::instance()->paused(); }
    bool is_enabled() const override { return enabled_; }
    void set_enabled(bool enabled) override { enabled_ = enabled; }
    // The request is counted even if nothing is paused, so a test can tell a call that was ignored
    // from one that never came. An enabled overlay needs a live GameState here.
    void pause_for_background() override {
        ++background_pauses;
        if (enabled_ && !is_paused()) GameState::instance()->set_paused(true);
    }
    bool enabled_ = true;
    int background_pauses = 0;
};

class FakeCityMap : public kv::Node, public CityMapLink {
public:
    FakeCityMap() : kv::Node("CityMap") { add_to_group("city_map"); }
    bool is_open() const override { return open; }
    // Clears the flag only: the node stays in the tree and in its group.
    void close() override { open = false; }
    bool open = false;
};

class FakeMainMenu : public kv::Node, public MainMenuBackLink {
public:
    FakeMainMenu() : kv::Node("MainMenu") { add_to_group("main_menu"); }
    bool in_quick_list() const override { return quick_list; }
    // Accepts the back entry alone, and only while the quick list shows; a second call in a row
    // returns false.
    bool activate_entry(const std::string& id) override {
        if (id != BACK_ID || !quick_list) return false;
        quick_list = false;
        return true;
    }
    bool quick_list = false;
};

// Parts that build the fakes above and record their creation in start-up order.
struct FakeUiParts {
    // The fakes refer to this log, so the struct has to outlive them.
    UiCalls calls;
    std::string notice;
    FakeSettings* settings = nullptr;
    std::shared_ptr<FakeNotifications> notifications;
    std::shared_ptr<FakePhone> phone;

    // The factories capture this, so the struct must stay alive and in place for as long as the
    // returned parts can be called.
    UiParts make() {
        UiParts p;
        p.settings = [this](Ui&) {
            calls.add("make.settings");
            // The notice is copied when the factory runs, so a test has to set it before that.
            auto s = std::make_unique<FakeSettings>(calls, notice);
            // Ownership goes to the caller; this plain pointer is valid only while the caller
            // keeps the settings alive.
            settings = s.get();
            return s;
        };
        p.notifications = [this] {
            calls.add("make.notifications");
            notifications = std::make_shared<FakeNotifications>(calls);
            return notifications;
        };
        p.phone = [this](NotificationLink* centre) {
            // The entry shows whether the phone was given a notification centre, which tells a
            // test about the start-up order.
            calls.add(centre != nullptr ? "make.phone(centre)" : "make.phone");
            phone = std::make_shared<FakePhone>(calls);
            return phone;
        };
        p.threads = [this] {
            calls.add("make.threads");
            // No handle is kept for this one; a test sees it through its log entries.
            return std::make_shared<FakeThreads>(calls);
        };
        return p;
    }
};

} // namespace korvane::test
