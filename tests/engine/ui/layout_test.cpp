// Layout: rectangles of containers and labels at given sizes, with the real fonts.

#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel.h"
#include "engine/ui/style_box.h"
#include "engine/ui/v_box.h"
#include "ui_test_shell.h"

namespace kv {
namespace {

class Layout : public UiTestShell {
protected:
    Control* block(Node* parent, const char* name, glm::vec2 min, int h_flags = SIZE_FILL, int v_flags = SIZE_FILL) {
        auto* c = parent->add_new_child<Control>(name);
        c->set_custom_minimum_size(min);
        c->set_h_size_flags(h_flags);
        c->set_v_size_flags(v_flags);
        return c;
    }
    Rect2 rect(const char* path) {
        auto r = gui_->rect_of(path);
        EXPECT_TRUE(r.has_value()) << path;
        return r.value_or(Rect2());
    }
};

TEST_F(Layout, AnchorsPlaceControlsAtTheFourCornersAndGrowInward) {
    struct Case {
        LayoutPreset preset;
        Rect2 expected;
    } cases[] = {
        {LayoutPreset::TOP_LEFT, Rect2(10, 10, 100, 40)},     {LayoutPreset::TOP_RIGHT, Rect2(1170, 10, 100, 40)},
        {LayoutPreset::BOTTOM_LEFT, Rect2(10, 670, 100, 40)}, {LayoutPreset::BOTTOM_RIGHT, Rect2(1170, 670, 100, 40)},
        {LayoutPreset::CENTER, Rect2(590, 340, 100, 40)},     {LayoutPreset::FULL_RECT, Rect2(10, 10, 1260, 700)},
        {LayoutPreset::TOP_WIDE, Rect2(10, 10, 1260, 40)},
    };
    for (const Case& c : cases) {
        auto* box = block(root(), "Box", {100, 40});
        box->set_anchors_and_offsets_preset(c.preset, 10.f);
        EXPECT_EQ(rect("Box"), c.expected) << int(c.preset);
        // A larger minimum grows the box away from the edges it is anchored to.
        box->set_custom_minimum_size({120, 50});
        gui_->layout();
        Rect2 r = box->global_rect();
        EXPECT_GE(r.size.x, 120.f);
        EXPECT_GE(r.position.x, 0.f);
        EXPECT_LE(r.end().x, 1280.f);
        EXPECT_LE(r.end().y, 720.f);
        root()->remove_child(box);
    }
    // After a window resize the corners follow.
    auto* corner = block(root(), "Corner", {100, 40});
    corner->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_RIGHT, 10.f);
    gui_->set_size({800, 600});
    EXPECT_EQ(rect("Corner"), Rect2(690, 550, 100, 40));
}

TEST_F(Layout, BoxesShareSpareRoomByStretchRatioAndKeepMinimums) {
    auto* row = root()->add_new_child<HBox>("Row");
    row->set_separation(10);
    row->set_anchors_and_offsets_preset(LayoutPreset::TOP_WIDE);
    block(row, "Fixed", {100, 20});
    block(row, "One", {0, 30}, SIZE_EXPAND_FILL);
    block(row, "Two", {0, 10}, SIZE_EXPAND_FILL)->set_stretch_ratio(2.f);
    Control* big = block(row, "Big", {600, 10}, SIZE_EXPAND_FILL);
    // room for the expanders: 1280 - 100 - 3 x 10 = 1150; Big's share (287.5) is below its
    // minimum, so it keeps 600 and One and Two share 550 by 1 : 2.
    EXPECT_EQ(rect("Row/Fixed"), Rect2(0, 0, 100, 30));
    EXPECT_EQ(rect("Row/One"), Rect2(110, 0, 183, 30));
    EXPECT_EQ(rect("Row/Two"), Rect2(303, 0, 367, 30));
    EXPECT_EQ(rect("Row/Big"), Rect2(680, 0, 600, 30));
    EXPECT_EQ(row->combined_minimum_size(), glm::vec2(100 + 600 + 30, 30));

    // A hidden child leaves the row and gives its room back.
    big->hide();
    frame();
    EXPECT_EQ(rect("Row/Two").end().x, 1280.f);

    // Without expanders a column sits at its alignment; shrink flags keep minimum widths.
    auto* col = root()->add_new_child<VBox>("Col");
    col->set_separation(4);
    col->set_alignment(BoxContainer::Alignment::CENTER);
    col->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    block(col, "A", {50, 100}, SIZE_SHRINK_CENTER);
    block(col, "B", {50, 100}, SIZE_SHRINK_END);
    EXPECT_EQ(rect("Col/A"), Rect2(615, 258, 50, 100));
    EXPECT_EQ(rect("Col/B"), Rect2(1230, 362, 50, 100));
}

TEST_F(Layout, MinimumSizesPropagateThroughNestedContainers) {
    auto* panel = root()->add_new_child<Panel>("Card");
    auto box = std::make_shared<StyleBox>();
    box->set_content_margin(12.f, 8.f);
    panel->set_stylebox_override(box);
    auto* margin = panel->add_new_child<MarginContainer>("Margin");
    margin->set_margin_all(5.f);
    auto* col = margin->add_new_child<VBox>("Col");
    col->set_separation(6);
    Control* a = block(col, "A", {80, 20});
    block(col, "B", {40, 30});
    frame();
    EXPECT_EQ(panel->size(), glm::vec2(80 + 10 + 24, 20 + 6 + 30 + 10 + 16));
    EXPECT_EQ(rect("Card/**/B"), Rect2(17, 13 + 20 + 6, 80, 30));

    // Growing a leaf grows every container up the chain, at the next layout.
    a->set_custom_minimum_size({200, 20});
    EXPECT_EQ(panel->size().x, 114.f); // nothing moves before the frame's layout
    frame();
    EXPECT_EQ(panel->size().x, 200.f + 10 + 24);

    // A centre container keeps its child at its minimum size in the middle.
    auto* center = root()->add_new_child<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    block(center, "Dot", {21, 21});
    EXPECT_EQ(rect("Center/Dot"), Rect2(629, 349, 21, 21));
}

TEST_F(Layout, LabelsEllipsizeAndWrapWithTheRealFont) {
    auto* col = root()->add_new_child<VBox>("Col");
    col->set_separation(0);
    col->set_anchors_and_offsets_preset(LayoutPreset::TOP_LEFT);
    col->set_custom_minimum_size({150, 0});
    const std::string street = "Boulevard de la Libert\u00e9, Akwa Nord";
    auto* cut = col->add_new_child<Label>("Cut", street);
    cut->set_ellipsis(true);
    auto* wrapped = col->add_new_child<Label>("Wrapped", street + " \u2014 course de 12\u00a0500\u00a0FCFA");
    wrapped->set_wrap(true);
    auto* two = col->add_new_child<Label>("Two", street + " " + street + " " + street);
    two->set_wrap(true);
    two->set_max_lines(2);
    two->set_ellipsis(true);
    frame();

    std::shared_ptr<Font> font = cut->font();
    ASSERT_NE(font, nullptr) << "run ./setup.sh to install the fonts";
    const int size = cut->font_size();
    const int line = font->metrics(size).line_height;

    ASSERT_EQ(cut->lines().size(), 1u);
    EXPECT_TRUE(cut->is_truncated());
    EXPECT_EQ(cut->lines()[0].substr(cut->lines()[0].size() - 3), "\u2026");
    EXPECT_LE(font->measure(cut->lines()[0], size), 150);
    EXPECT_EQ(rect("Col/Cut"), Rect2(0, 0, 150, float(line)));

    // Wrapped: every line fits, the amount never splits at its no-break spaces, and the
    // label is as tall as its lines, so the next label starts right below it.
    const auto& lines = wrapped->lines();
    ASSERT_GE(lines.size(), 3u);
    bool amount_whole = false;
    for (const std::string& l : lines) {
        EXPECT_LE(font->measure(l, size), 150) << l;
        amount_whole = amount_whole || l.find("12\u00a0500\u00a0FCFA") != std::string::npos;
    }
    EXPECT_TRUE(amount_whole);
    EXPECT_EQ(rect("Col/Wrapped"), Rect2(0, float(line), 150, float(line * int(lines.size()))));

    ASSERT_EQ(two->lines().size(), 2u);
    EXPECT_TRUE(two->is_truncated());
    EXPECT_NE(two->lines()[1].find("\u2026"), std::string::npos);
    EXPECT_EQ(rect("Col/Two").size.y, float(2 * line));

    // An unwrapped label asks for its text's width; a role with a size override measures
    // at that size.
    auto* plain = root()->add_new_child<Label>("Plain", "Akwa");
    plain->set_font_size_override(30);
    frame();
    EXPECT_EQ(plain->size(), glm::vec2(float(font->measure("Akwa", 30)), float(font->metrics(30).line_height)));
}

TEST_F(Layout, ChangesWaitForTheFramesLayoutAndFindMatchesAnyDepth) {
    auto* menu = root()->add_new_child<VBox>("Menu");
    auto* inner = menu->add_new_child<MarginContainer>("Inner");
    inner->set_margin_all(0.f);
    auto* label = inner->add_new_child<Label>("Title", "Pause");
    auto* play = menu->add_new_child<Control>("Play");
    play->set_custom_minimum_size({10, 10});
    frame();
    float y = play->position().y;
    label->set_text("Pause\nReprendre");
    EXPECT_EQ(play->position().y, y); // not before the layout of the frame
    frame();
    EXPECT_GT(play->position().y, y);

    EXPECT_EQ(Control::find(root(), "**/Play"), play);
    EXPECT_EQ(Control::find(root(), "Menu/**/Title"), label);
    EXPECT_EQ(Control::find(root(), "Menu/Inner/Title"), label);
    EXPECT_EQ(Control::find(root(), "Menu/Title"), nullptr);
    EXPECT_EQ(Control::find(menu, "../Menu/Play"), play);
    EXPECT_FALSE(gui_->rect_of("**/Missing").has_value());
}

// Without a layout at the end of every frame (a run that never draws), a change waits until
// something needs the geometry: a click lands on the button where it now stands, and an arrow
// key moves the focus by where the controls now stand.
TEST_F(Layout, WithoutFrameLayoutsInputStillMeetsControlsWhereTheyNowStand) {
    for (bool every_frame : {true, false}) {
        SCOPED_TRACE(every_frame ? "every frame" : "on demand");
        Gui::set_layout_every_frame(every_frame);
        auto* column = root()->add_new_child<VBox>("Column");
        column->set_rect(Rect2(0, 0, 200, 400));
        auto* top = column->add_new_child<Button>("Top", "Top");
        top->set_custom_minimum_size({200, 50});
        auto* below = column->add_new_child<Button>("Below", "Below");
        below->set_custom_minimum_size({200, 50});
        int presses = 0;
        below->pressed.connect([&presses] { ++presses; });
        frame();
        gui_->layout(); // what a caller needing the geometry does
        const float y0 = below->position().y;
        // Beside the top button before it grows (centre 25) and after (centre 75).
        auto* high = root()->add_new_child<Button>("High", "High");
        high->set_rect(Rect2(300, 0, 100, 50));
        auto* low = root()->add_new_child<Button>("Low", "Low");
        low->set_rect(Rect2(300, 75, 100, 50));

        top->set_custom_minimum_size({200, 150}); // the lower button moves 100 px down
        frame();
        EXPECT_EQ(below->position().y, every_frame ? y0 + 100.f : y0);
        click({100.f, y0 + 125.f});
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(below->position().y, y0 + 100.f);

        top->set_custom_minimum_size({200, 50}); // and back up
        frame();
        top->grab_focus();
        tap_key(KEY_RIGHT);
        EXPECT_EQ(gui_->focus_owner(), high);
        for (Node* n : std::vector<Node*>{column, high, low})
            root()->remove_child(n);
    }
    Gui::set_layout_every_frame(true);
}

} // namespace
} // namespace kv
