#pragma once
// A headless interface shell for toolkit tests: a scene tree with a Gui of 1280 x 720 on its
// root, its own input map with the ui_* actions, injection through the tree's input entry
// (the path device events take) and a "game" node that records what reached the
// unhandled phase. Any warning or error logged during a test fails it unless the test
// expects it (expect_log).

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_actions.h"

namespace kv {

class UnhandledRecorder : public Node {
public:
    UnhandledRecorder() : Node("Game") { set_process_input(true); }
    std::vector<InputEvent> seen;

protected:
    void _unhandled_input(const InputEvent& e) override { seen.push_back(e); }
};

class UiTestShell : public ::testing::Test {
protected:
    static constexpr int KEY_RETURN = 40, KEY_ESCAPE = 41, KEY_TAB = 43, KEY_RIGHT = 79, KEY_LEFT = 80, KEY_DOWN = 81,
                         KEY_UP = 82;
    static constexpr int PAD_A = 0, PAD_DPAD_DOWN = 12, PAD_DPAD_RIGHT = 14, AXIS_LEFT_Y = 1;

    void SetUp() override {
        UiActions::ensure(map_);
        tree_.set_input_map(&map_);
        game_ = tree_.root()->add_new_child<UnhandledRecorder>();
        gui_ = tree_.root()->add_new_child<Gui>();
        gui_->set_input_map(&map_);
        gui_->set_size({1280.f, 720.f});
    }
    void TearDown() override {
        for (const auto& e : log_.entries())
            if (e.level != LogLevel::INFO && !expected(e.text)) ADD_FAILURE() << "unexpected log: " << e.text;
    }
    bool expected(const std::string& text) const {
        for (const std::string& s : expected_)
            if (text.find(s) != std::string::npos) return true;
        return false;
    }
    void expect_log(std::string part) { expected_.push_back(std::move(part)); }

    Node* root() { return tree_.root(); }
    // One frame of `dt` seconds (input already delivered, then process, then layout).
    void frame(double dt = 1.0 / 60.0) { tree_.process_frame(dt, dt); }
    const InputEvent& send(InputEvent e) {
        e.synthetic = true;
        sent_.push_back(e);
        tree_.dispatch_input(sent_.back());
        return sent_.back();
    }
    const InputEvent& key(int code, bool pressed = true, bool echo = false) {
        InputEvent e = InputEvent::key(code, pressed);
        e.echo = echo;
        return send(e);
    }
    void tap_key(int code) {
        key(code, true);
        key(code, false);
    }
    const InputEvent& click(glm::vec2 p, bool pressed) { return send(InputEvent::mouse_button(1, pressed, p.x, p.y)); }
    void click(glm::vec2 p) {
        click(p, true);
        click(p, false);
    }
    void tap(glm::vec2 p) {
        send(InputEvent::touch(0, true, p.x, p.y));
        send(InputEvent::touch(0, false, p.x, p.y));
    }

    LogCapture log_;
    std::vector<std::string> expected_;
    SceneTree tree_;
    InputMap map_;
    UnhandledRecorder* game_ = nullptr;
    Gui* gui_ = nullptr;
    std::deque<InputEvent> sent_;
};

} // namespace kv
