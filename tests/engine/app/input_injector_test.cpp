// Injected input reaches the game the way a device's does: through the main loop's input
// entry (the input map, then the tree's phases), in the frame after it was pushed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/input/input_map.h"
#include "engine/platform/input_injector.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace {

struct Recorder : kv::Node {
    std::vector<std::string> seen;
    Recorder() : Node("Recorder") { set_process_input(true); }
    void _input(const kv::InputEvent& e) override {
        std::string s = e.type == kv::InputEvent::Type::KEY            ? "key"
                        : e.type == kv::InputEvent::Type::TOUCH        ? "touch"
                        : e.type == kv::InputEvent::Type::MOUSE_BUTTON ? "mouse"
                                                                       : "other";
        if (e.emulated) s += "(emulated)";
        if (e.synthetic) s += "(synthetic)";
        seen.push_back(s + (e.pressed ? "+" : "-"));
    }
};

constexpr int KEY_E = 8;

TEST(InputInjector, PushedInputArrivesWithTheNextFrameThroughTheDeviceEntry) {
    kv::App app(kv::EngineOptions::parse({"--headless", "--fixed-fps=60"}));
    kv::InputMap& map = kv::InputMap::instance();
    map.add_action("injected_accept");
    map.action_add_event("injected_accept", kv::InputBinding::key(KEY_E));
    auto* rec = app.tree().root()->add_new_child<Recorder>();
    std::vector<kv::WindowNotice> notices;
    app.tree().window_notice.connect(rec->lifetime(), [&](kv::WindowNotice n) { notices.push_back(n); });

    auto& injector = kv::InputInjector::instance();
    injector.push(kv::InputEvent::key(KEY_E, true));
    injector.push_notice(kv::WindowNotice::GO_BACK_REQUEST);
    EXPECT_TRUE(rec->seen.empty()); // buffered, as a device's queue is
    ASSERT_TRUE(app.iterate(1.0 / 60.0));
    EXPECT_EQ(rec->seen, std::vector<std::string>{"key+"});
    EXPECT_TRUE(map.is_action_pressed("injected_accept"));
    EXPECT_EQ(notices, std::vector<kv::WindowNotice>{kv::WindowNotice::GO_BACK_REQUEST});

    // A finger is a touch, then the left button the platform makes of it for the interface.
    injector.push(kv::InputEvent::key(KEY_E, false));
    injector.push(kv::InputEvent::touch(0, true, 10.f, 20.f));
    EXPECT_EQ(injector.deliver(), 2u);
    EXPECT_FALSE(map.is_action_pressed("injected_accept"));
    EXPECT_EQ(rec->seen, (std::vector<std::string>{"key+", "key-", "touch+", "mouse(emulated)+"}));
    map.erase_action("injected_accept");
}

TEST(InputInjector, AnEarlierOwnerCannotCutALaterConnection) {
    auto& injector = kv::InputInjector::instance();
    int first_seen = 0, second_seen = 0;
    const int first = injector.connect([&](const kv::InputEvent&) { ++first_seen; }, nullptr);
    const int second = injector.connect([&](const kv::InputEvent&) { ++second_seen; }, nullptr);
    injector.disconnect(first);
    injector.push(kv::InputEvent::key(KEY_E, true));
    EXPECT_EQ(injector.deliver(), 1u);
    EXPECT_EQ(first_seen, 0);
    EXPECT_EQ(second_seen, 1);
    injector.disconnect(second);
    injector.push(kv::InputEvent::key(KEY_E, true));
    EXPECT_EQ(injector.deliver(), 0u); // nowhere to go: dropped, not kept for a later owner
    EXPECT_EQ(injector.pending(), 0u);
}

} // namespace
