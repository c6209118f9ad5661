// Input phases and focus: injected key, pad, mouse and touch events reach the right
// control, focus moves by neighbours and by geometry, and consumed events never reach the game.

#include <map>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/button_group.h"
#include "engine/ui/canvas_layer.h"
#include "ui_test_shell.h"

namespace kv {
namespace {

class InputFocus : public UiTestShell {
protected:
    // A 3 x 3 pad of buttons "B<row><col>", 100 px cells, 20 px gaps, from (100, 100);
    // the middle of the bottom row is missing.
    void SetUp() override {
        UiTestShell::SetUp();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                if (r == 2 && c == 1) continue;
                std::string name = "B" + std::to_string(r) + std::to_string(c);
                auto* b = root()->add_new_child<Button>(name, name);
                b->set_rect(Rect2(100.f + 120.f * float(c), 100.f + 120.f * float(r), 100, 100));
                b->pressed.connect([this, name] { presses[name]++; });
                buttons[name] = b;
            }
        frame();
    }
    std::string focused() const {
        Control* f = gui_->focus_owner();
        return f ? f->name() : "-";
    }
    std::map<std::string, Button*> buttons;
    std::map<std::string, int> presses;
};

TEST_F(InputFocus, ArrowsMoveFocusByGeometryThenByExplicitNeighbours) {
    struct Step {
        const char* from;
        int key;
        const char* to;
    } steps[] = {
        {"B00", KEY_RIGHT, "B01"}, {"B01", KEY_DOWN, "B11"},  {"B11", KEY_LEFT, "B10"},
        {"B10", KEY_DOWN, "B20"},  {"B20", KEY_RIGHT, "B22"}, // in line beats the nearer diagonal
        {"B22", KEY_UP, "B12"},    {"B02", KEY_RIGHT, "B02"}, {"B00", KEY_UP, "B00"}, // edges stay
        {"B22", KEY_LEFT, "B20"},  {"B12", KEY_DOWN, "B22"},
    };
    for (const Step& s : steps) {
        buttons[s.from]->grab_focus();
        const InputEvent& e = key(s.key);
        EXPECT_EQ(focused(), s.to) << s.from << " key " << s.key;
        EXPECT_TRUE(e.consumed);
    }
    // An explicit neighbour wins over geometry, and a neighbour set to itself stays.
    buttons["B00"]->set_focus_neighbor(Side::RIGHT, buttons["B22"]);
    buttons["B00"]->set_focus_neighbor(Side::BOTTOM, buttons["B00"]);
    buttons["B00"]->grab_focus();
    key(KEY_DOWN);
    EXPECT_EQ(focused(), "B00");
    key(KEY_RIGHT);
    EXPECT_EQ(focused(), "B22");
    // Tab follows tree order; a disabled or hidden button takes no focus.
    buttons["B01"]->set_disabled(true);
    buttons["B02"]->hide();
    buttons["B00"]->grab_focus();
    tap_key(KEY_TAB);
    EXPECT_EQ(focused(), "B10");
    buttons["B11"]->grab_focus();
    key(KEY_UP);
    EXPECT_EQ(focused(), "B00"); // B01 is disabled: the nearest above that can take focus
    // Every arrow press moved focus (or met an edge) and was kept from the game.
    for (const InputEvent& e : game_->seen)
        EXPECT_FALSE(e.type == InputEvent::Type::KEY && e.pressed) << e.code;
}

TEST_F(InputFocus, AcceptPressesTheFocusedButtonAndOtherKeysReachTheGame) {
    buttons["B11"]->grab_focus();
    const InputEvent& accept = key(KEY_RETURN);
    EXPECT_TRUE(accept.consumed);
    EXPECT_EQ(presses["B11"], 1);
    key(KEY_RETURN, false);
    const InputEvent& cancel = key(KEY_ESCAPE);
    EXPECT_FALSE(cancel.consumed);
    ASSERT_FALSE(game_->seen.empty());
    EXPECT_EQ(game_->seen.back().code, KEY_ESCAPE);
    // A disabled button ignores accept; the event goes on to the game.
    buttons["B11"]->set_disabled(true);
    EXPECT_EQ(gui_->focus_owner(), nullptr); // disabling let go of the focus
    size_t seen = game_->seen.size();
    key(KEY_RETURN);
    EXPECT_EQ(presses["B11"], 1);
    EXPECT_EQ(game_->seen.size(), seen + 1);
}

TEST_F(InputFocus, MouseAndTouchPressButtonsAndStopAtTheirControls) {
    click({150, 150});
    EXPECT_EQ(presses["B00"], 1);
    EXPECT_EQ(focused(), "B00"); // a click takes focus
    // Press on one button and release on another presses neither.
    click({150, 150}, true);
    click({400, 150}, false);
    EXPECT_EQ(presses["B00"], 1);
    EXPECT_EQ(presses["B02"], 0);
    size_t seen = game_->seen.size();
    // A click on empty screen reaches the game; a click on a button does not.
    const InputEvent& empty = click({1000, 600}, true);
    EXPECT_FALSE(empty.consumed);
    EXPECT_EQ(game_->seen.size(), seen + 1);
    click({1000, 600}, false);

    // A tap comes as a touch, then as an emulated left click that presses the button.
    std::vector<InputEvent> got;
    buttons["B22"]->gui_input.connect([&](const InputEvent& e) { got.push_back(e); });
    seen = game_->seen.size();
    tap({350, 350});
    EXPECT_EQ(presses["B22"], 1);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].type, InputEvent::Type::TOUCH);
    EXPECT_EQ(got[1].type, InputEvent::Type::MOUSE_BUTTON);
    EXPECT_TRUE(got[1].emulated);
    EXPECT_FALSE(got[0].emulated);
    EXPECT_EQ(game_->seen.size(), seen); // all four consumed by the button
    // Emulated clicks change no input action (the touch itself is the device event).
    map_.add_action("click");
    map_.action_add_event("click", InputBinding::mouse(1));
    send(InputEvent::touch(0, true, 1000, 600));
    EXPECT_FALSE(map_.is_action_pressed("click"));
}

TEST_F(InputFocus, MouseFiltersPassBubbleAndIgnoreLetThePointerThrough) {
    auto* layer = root()->add_new_child<CanvasLayer>("Popups", 5);
    auto* sheet = layer->add_new_child<Control>("Sheet");
    sheet->set_rect(Rect2(80, 80, 400, 400));
    sheet->mouse_filter = MouseFilter::IGNORE;
    int sheet_events = 0;
    sheet->gui_input.connect([&](const InputEvent&) { sheet_events++; });
    frame();
    click({150, 150}); // through the ignoring sheet to the button below
    EXPECT_EQ(presses["B00"], 1);
    EXPECT_EQ(sheet_events, 0);

    // PASS: the child sees the event, then its parent, which stops it.
    sheet->mouse_filter = MouseFilter::STOP;
    auto* badge = sheet->add_new_child<Control>("Badge");
    badge->set_rect(Rect2(0, 0, 50, 50));
    badge->mouse_filter = MouseFilter::PASS;
    std::vector<std::string> order;
    badge->gui_input.connect([&](const InputEvent&) { order.push_back("badge"); });
    sheet->gui_input.connect([&](const InputEvent&) { order.push_back("sheet"); });
    frame();
    const InputEvent& e = click({100, 100}, true);
    EXPECT_TRUE(e.consumed);
    EXPECT_EQ(order, (std::vector<std::string>{"badge", "sheet"}));
    click({100, 100}, false);
    EXPECT_EQ(presses["B00"], 1); // the higher layer covered it

    // A hidden layer takes no pointer.
    layer->set_visible(false);
    click({150, 150});
    EXPECT_EQ(presses["B00"], 2);
}

TEST_F(InputFocus, PadDirectionsRepeatWhileHeldAndKeysByTheirEcho) {
    buttons["B00"]->grab_focus();
    send(InputEvent::pad_button(PAD_DPAD_DOWN, true));
    EXPECT_EQ(focused(), "B10");
    frame(0.3);
    EXPECT_EQ(focused(), "B10"); // before the repeat delay
    frame(0.2);                  // 0.5 s: past the 0.45 s delay
    EXPECT_EQ(focused(), "B20");
    send(InputEvent::pad_button(PAD_DPAD_DOWN, false));
    buttons["B00"]->grab_focus();
    frame(1.0);
    EXPECT_EQ(focused(), "B00"); // released: no more repeats

    // The stick sends a stream of values: one move, then the same repeat rule.
    send(InputEvent::pad_axis(AXIS_LEFT_Y, 0.7f));
    send(InputEvent::pad_axis(AXIS_LEFT_Y, 0.8f));
    send(InputEvent::pad_axis(AXIS_LEFT_Y, 0.9f));
    EXPECT_EQ(focused(), "B10");
    send(InputEvent::pad_axis(AXIS_LEFT_Y, 0.1f));
    frame(1.0);
    EXPECT_EQ(focused(), "B10");

    // Pad accept presses the focused button.
    send(InputEvent::pad_button(PAD_A, true));
    EXPECT_EQ(presses["B10"], 1);

    // Keys repeat by their echo events.
    buttons["B00"]->grab_focus();
    key(KEY_RIGHT);
    key(KEY_RIGHT, true, true);
    EXPECT_EQ(focused(), "B02");
}

TEST_F(InputFocus, ToggleGroupsKeepOnePressedAndFocusLeavesFreedControls) {
    auto group = std::make_shared<ButtonGroup>();
    for (const char* n : {"B00", "B01", "B02"})
        buttons[n]->set_button_group(group);
    std::vector<std::string> picked;
    group->pressed.connect([&](Button* b) { picked.push_back(b->name()); });
    click({150, 150});
    click({270, 150});
    click({270, 150}); // pressing the pressed one keeps it
    EXPECT_EQ(group->pressed_button(), buttons["B01"]);
    EXPECT_FALSE(buttons["B00"]->is_pressed());
    EXPECT_EQ(picked, (std::vector<std::string>{"B00", "B01"}));

    buttons["B12"]->grab_focus();
    buttons["B12"]->queue_free();
    frame();
    EXPECT_EQ(gui_->focus_owner(), nullptr);
    key(KEY_LEFT); // no focus owner: the game gets the arrow
    EXPECT_EQ(game_->seen.back().code, KEY_LEFT);
}

} // namespace
} // namespace kv
