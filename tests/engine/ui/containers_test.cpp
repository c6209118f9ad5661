// Grid, flow and scroll containers; offscreen views as interface roots.

#include <gtest/gtest.h>

#include "engine/render/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/v_box.h"
#include "ui_test_shell.h"

namespace kv {
namespace {

// Checks container geometry with fixed-size blocks in a 1280 px wide interface, then scrolling,
// focus and input, and last views that carry their own Gui. Tests build a tree under root(), call
// frame() so layout runs, and compare rectangles looked up by node path with sums worked out by
// hand. Input sent through the fixture's helpers goes to the window's Gui, while a view's Gui gets
// its events through push_input() and handles them in the next frame().
class Containers : public UiTestShell {
protected:
    // Sets a minimum size rather than a rectangle, because the parent container decides the final
    // placement. Only the horizontal flags vary; the vertical ones keep their default, under which
    // grid cells take the full row height.
    Control* block(Node* parent, std::string name, glm::vec2 min, int h_flags = SIZE_FILL) {
        auto* c = parent->add_new_child<Control>(std::move(name));
        c->set_custom_minimum_size(min);
        c->set_h_size_flags(h_flags);
        return c;
    }
};

TEST_F(Containers, GridColumnsTakeTheirWidestCellAndExpandingColumnsShareTheRest) {
    auto* grid = root()->add_new_child<GridContainer>("Grid", 3);
    grid->set_separation(10, 5);
    grid->set_anchors_and_offsets_preset(LayoutPreset::TOP_WIDE);
    block(grid, "A", {50, 20});
    block(grid, "B", {80, 30}, SIZE_EXPAND_FILL);
    block(grid, "C", {40, 10});
    block(grid, "D", {70, 40});
    block(grid, "E", {30, 10}, SIZE_SHRINK_CENTER);
    frame();
    // The minimum counts the expanding column at its widest cell, 80, not at its stretched width:
    // 210 x 75 with two column gaps and one row gap.
    EXPECT_EQ(grid->combined_minimum_size(), glm::vec2(70 + 80 + 40 + 20, 30 + 40 + 5));
    // Column widths 70, 1280 - 70 - 40 - 20 = 1150, 40; rows 30 and 40.
    EXPECT_EQ(*gui_->rect_of("Grid/A"), Rect2(0, 0, 70, 30));
    EXPECT_EQ(*gui_->rect_of("Grid/B"), Rect2(80, 0, 1150, 30));
    EXPECT_EQ(*gui_->rect_of("Grid/C"), Rect2(1240, 0, 40, 30));
    EXPECT_EQ(*gui_->rect_of("Grid/D"), Rect2(0, 35, 70, 40));
    // E keeps its 30 px width, centred in the 1150 px column: (1150 - 30) / 2 = 560. Its height
    // still fills the 40 px row.
    EXPECT_EQ(*gui_->rect_of("Grid/E"), Rect2(80 + 560, 35, 30, 40));
}

TEST_F(Containers, FlowWrapsToNewLinesAndGrowsInHeight) {
    auto* flow = root()->add_new_child<FlowContainer>("Tags");
    flow->set_separation(4, 6);
    flow->set_anchors_and_offsets_preset(LayoutPreset::TOP_LEFT);
    // Gives the flow its wrapping width; the zero height leaves the lines to set it, 20 + 6 + 20 =
    // 46.
    flow->set_custom_minimum_size({200, 0});
    for (int i = 0; i < 5; ++i)
        block(flow, "T" + std::to_string(i), {60, 20});
    frame();
    // Three fit in 200 px (60 + 4 + 60 + 4 + 60 = 188), then a new line.
    EXPECT_EQ(*gui_->rect_of("Tags/T2"), Rect2(128, 0, 60, 20));
    EXPECT_EQ(*gui_->rect_of("Tags/T3"), Rect2(0, 26, 60, 20));
    EXPECT_EQ(flow->size(), glm::vec2(200, 46));
}

TEST_F(Containers, ScrollFollowsFocusAndTheWheelScrollsWithinBounds) {
    auto* scroll = root()->add_new_child<ScrollContainer>("Scroll");
    scroll->set_rect(Rect2(0, 0, 300, 100));
    auto* list = scroll->add_new_child<VBox>("List");
    list->set_separation(0);
    std::vector<Button*> rows;
    for (int i = 0; i < 10; ++i) {
        auto* b = list->add_new_child<Button>("Row" + std::to_string(i), "Row");
        b->set_custom_minimum_size({0, 40});
        rows.push_back(b);
    }
    frame();
    // Ten rows of 40 px make 400 px of content, less the 100 px window.
    EXPECT_EQ(scroll->max_scroll(), 300.f);
    rows[0]->grab_focus();
    for (int i = 0; i < 3; ++i)
        key(KEY_DOWN);
    EXPECT_EQ(gui_->focus_owner(), rows[3]);
    EXPECT_EQ(scroll->scroll(), 60.f); // row 3 (120..160) just fits at the bottom
    EXPECT_EQ(rows[3]->global_rect().end().y, 100.f);
    rows[9]->grab_focus();
    EXPECT_EQ(scroll->scroll(), 300.f);
    // Row 1 spans 40..80, above the visible 300..400, so the scroll goes back just far enough to
    // show its top edge.
    rows[1]->grab_focus();
    EXPECT_EQ(scroll->scroll(), 40.f); // back up: row 1 at the top

    // Button 5 is wheel down, and one notch moves 40 px here.
    const InputEvent& wheel = send(InputEvent::mouse_button(5, true, 50, 50));
    EXPECT_TRUE(wheel.consumed);
    EXPECT_EQ(scroll->scroll(), 80.f);
    // More notches up than the 80 px need, so the last ones must stop at zero instead of going
    // negative.
    for (int i = 0; i < 20; ++i)
        send(InputEvent::mouse_button(4, true, 50, 50));
    EXPECT_EQ(scroll->scroll(), 0.f);
    // The clip keeps rows scrolled out of view from taking the pointer.
    EXPECT_EQ(gui_->control_at({50, 150}), nullptr);
}

TEST_F(Containers, AnOffscreenViewIsARootWithItsOwnFocusAndInputQueue) {
    auto* main_button = root()->add_new_child<Button>("Main", "Main");
    main_button->set_rect(Rect2(0, 0, 100, 40));
    auto* view = root()->add_new_child<Viewport>("Phone", glm::ivec2(360, 640));
    // The Gui is a sibling of the view's controls, not their parent; find_for() still resolves App
    // to it.
    auto* phone_gui = view->add_new_child<Gui>();
    auto* app = view->add_new_child<Button>("App", "Carte");
    // Same rectangle as Main, so a window click at (50, 20) would hit App too if the two
    // interfaces shared input.
    app->set_rect(Rect2(0, 0, 100, 40));
    int app_presses = 0, main_presses = 0;
    app->pressed.connect([&] { app_presses++; });
    main_button->pressed.connect([&] { main_presses++; });
    frame();
    EXPECT_EQ(phone_gui->size(), glm::vec2(360, 640));
    EXPECT_EQ(Gui::find_for(app), phone_gui);
    EXPECT_EQ(Gui::find_for(main_button), gui_);

    main_button->grab_focus();
    app->grab_focus();
    EXPECT_EQ(gui_->focus_owner(), main_button); // two focus owners side by side
    EXPECT_EQ(phone_gui->focus_owner(), app);

    // Window input never reaches the view's controls (they are not in the window).
    click({50, 20});
    EXPECT_EQ(main_presses, 1);
    EXPECT_EQ(app_presses, 0);
    // The view's queue: handled at its next update, touch taps included.
    phone_gui->push_input(InputEvent::touch(0, true, 50, 20));
    phone_gui->push_input(InputEvent::touch(0, false, 50, 20));
    // Pushing only queues the events; nothing is pressed until frame() runs.
    EXPECT_EQ(app_presses, 0);
    frame();
    EXPECT_EQ(app_presses, 1);
    EXPECT_EQ(phone_gui->queued_input(), 0u);

    // The view draws its controls into its own canvas.
    Canvas canvas;
    phone_gui->draw(canvas);
    EXPECT_FALSE(canvas.commands().empty());
}

TEST_F(Containers, AViewWithItsOwn2DSizeLaysOutAtItAndStretchesToItsPixels) {
    auto* view = root()->add_new_child<Viewport>("Phone", glm::ivec2(180, 390));
    // Layout runs at 360 x 780 while the target has 180 x 390 pixels, a scale of one half on both
    // axes.
    view->size_2d_override = {360, 780};
    auto* view_gui = view->add_new_child<Gui>();
    auto* button = view->add_new_child<Button>("Tile", "Carte");
    button->set_rect(Rect2(200, 600, 100, 100));
    int presses = 0;
    button->pressed.connect([&] { presses++; });
    frame();
    EXPECT_EQ(view_gui->size(), glm::vec2(360, 780));
    // Input comes in the layout's own pixels.
    view_gui->push_input(InputEvent::mouse_button(1, true, 250, 650));
    view_gui->push_input(InputEvent::mouse_button(1, false, 250, 650));
    frame();
    EXPECT_EQ(presses, 1);
    // The picture is drawn at half the size.
    Canvas canvas;
    // Emits the view's own draw signal instead of calling the Gui's draw(), so the recorded
    // commands include the scaling to the target.
    view->draw_2d.emit(canvas);
    // Must stop the test when nothing was drawn, since front() on an empty list is undefined.
    ASSERT_FALSE(canvas.commands().empty());
    const Rect2 drawn = canvas.commands().front().rect;
    // The button at (200, 600), 100 px wide, halves to (100, 300) and 50 px.
    EXPECT_NEAR(drawn.position.x, 100.f, 0.5f);
    EXPECT_NEAR(drawn.position.y, 300.f, 0.5f);
    EXPECT_NEAR(drawn.size.x, 50.f, 0.5f);
}

} // namespace
} // namespace kv
