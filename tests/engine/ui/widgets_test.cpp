// Sliders, option lists, check boxes, progress bars, rich labels and texture placement.

#include <gtest/gtest.h>

#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/option_list.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/rich_label.h"
#include "engine/ui/switch.h"
#include "engine/ui/texture_rect.h"
#include "ui_test_shell.h"

namespace kv {
namespace {

class Widgets : public UiTestShell {};

TEST_F(Widgets, SliderDragsReportStartChangesAndEnd) {
    auto* s = root()->add_new_child<HSlider>("Volume");
    s->set_rect(Rect2(100, 100, 216, 16)); // grabber radius 8: the track spans x 108..308
    s->set_range(0, 100);
    s->set_step(5);
    std::vector<std::string> log;
    s->drag_started.connect([&] { log.push_back("start"); });
    s->value_changed.connect([&](double v) { log.push_back(std::to_string(int(v))); });
    s->drag_ended.connect([&](bool changed) { log.push_back(changed ? "end changed" : "end same"); });
    frame();
    // (158 - 108) / 200 of the track is 0.25, so the value becomes 25, already a multiple of the
    // step.
    click({158, 108}, true);                  // a quarter along
    send(InputEvent::mouse_motion(600, 108)); // past the end: clamped
    click({600, 108}, false);
    // The release happens at the same clamped place as the last motion, so it adds no second
    // "100": value_changed fires on real changes only.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "25", "100", "end changed"}));
    EXPECT_TRUE(s->has_focus());
    // The drag left the focus on the slider, so the key reaches it and moves the value one step of
    // 5 down from 100.
    key(KEY_LEFT);
    EXPECT_EQ(s->value(), 95.0);
    // 42 / 5 is 8.4, which rounds to 8 steps and gives 40.
    s->set_value(42); // snapped to the step
    EXPECT_EQ(s->value(), 40.0);
    // NaN compares false with everything and would slip through a plain clamp, so it has to be
    // refused and the old value kept.
    s->set_value(std::nan(""));
    EXPECT_EQ(s->value(), 40.0);
}

TEST_F(Widgets, OptionListsCycleOrOpenAPopupAndReportThePlayersChoice) {
    auto* cycle = root()->add_new_child<OptionList>("Quality");
    for (const char* t : {"Basse", "Normale", "Haute"})
        cycle->add_item(t);
    cycle->set_rect(Rect2(0, 0, 200, 40));
    std::vector<int> picked;
    cycle->item_selected.connect([&](int i) { picked.push_back(i); });
    frame();
    EXPECT_EQ(cycle->text(), "Basse");
    // The click moves the selection from 0 to 1. The two left keys then go to 0 and wrap round to
    // the last item, 2, which gives {1, 0, 2}.
    click({20, 20});
    cycle->grab_focus();
    key(KEY_LEFT);
    key(KEY_LEFT);
    EXPECT_EQ(picked, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(cycle->text(), "Haute");
    // Lets code restore a stored setting without it being taken for a choice by the player.
    cycle->set_selected(1); // by code: no signal
    EXPECT_EQ(picked.size(), 3u);

    auto* pop = root()->add_new_child<OptionList>("Lang", OptionList::Mode::POPUP);
    for (const char* t : {"Fran\u00e7ais", "English"})
        pop->add_item(t);
    pop->set_rect(Rect2(300, 0, 200, 40));
    int chosen = -1;
    pop->item_selected.connect([&](int i) { chosen = i; });
    frame();
    click({320, 20});
    ASSERT_TRUE(pop->is_popup_open());
    // Opening moves the focus into the list, onto the first item. The keys below depend on that:
    // down goes to Item_1 and return picks it, hence chosen == 1.
    EXPECT_EQ(gui_->focus_owner(), gui_->find("OptionPopup/**/Item_0"));
    key(KEY_DOWN);
    key(KEY_RETURN);
    frame();
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(pop->is_popup_open());
    // Closing gives the focus back to the control that opened the list, so keyboard and pad users
    // keep their place.
    EXPECT_EQ(gui_->focus_owner(), pop);
    // Cancel and a click outside both close it without choosing.
    click({320, 20});
    ASSERT_TRUE(pop->is_popup_open());
    key(KEY_ESCAPE);
    EXPECT_FALSE(pop->is_popup_open());
    click({320, 20});
    // The point lies outside the button, which covers x 300..500 and y 0..40, so this click cannot
    // count as a second press on it.
    click({900, 600});
    EXPECT_FALSE(pop->is_popup_open());
    EXPECT_EQ(chosen, 1);
    // Freed while its list is open: the list goes at the end of the frame.
    click({320, 20});
    ASSERT_TRUE(pop->is_popup_open());
    // The popup is looked up under gui_, so freeing the list's own node is not enough by itself:
    // the popup has to be released as well, or it would stay open with no owner.
    pop->queue_free();
    frame();
    EXPECT_EQ(gui_->find("OptionPopup"), nullptr);
    // And a list left open when the whole tree goes is freed with it (the fixture's end).
    auto* last = root()->add_new_child<OptionList>("Last", OptionList::Mode::POPUP);
    // Reuses the rectangle of the list freed above, and is left open on purpose when the test
    // ends. TearDown also fails the test on any unexpected warning in the log.
    last->add_item("x");
    last->set_rect(Rect2(300, 0, 200, 40));
    frame();
    click({320, 20});
    EXPECT_TRUE(last->is_popup_open());
}

TEST_F(Widgets, CheckBoxesAndSwitchesToggleAndProgressBarsClamp) {
    auto* cb = root()->add_new_child<CheckBox>("Rain", "Pluie");
    auto* sw = root()->add_new_child<Switch>("Music", "Musique");
    // Moved down so that the switch does not lie over the check box and take its clicks.
    sw->set_position({0, 100});
    frame();
    EXPECT_GT(cb->size().x, cb->size().y); // room for the box and the text
    std::vector<bool> toggles;
    cb->toggled.connect([&](bool on) { toggles.push_back(on); });
    click(cb->global_rect().center());
    click(cb->global_rect().center());
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    click(sw->global_rect().center());
    EXPECT_TRUE(sw->is_pressed());

    // Built on the stack and never added to a tree: the range logic needs neither a Gui nor a
    // frame.
    ProgressBar bar;
    bar.set_range(0, 1);
    // A step of 0 turns snapping off, so 0.25 is kept as given within the range 0..1.
    bar.set_step(0);
    bar.set_value(1.7);
    EXPECT_EQ(bar.value(), 1.0);
    bar.set_value(0.25);
    EXPECT_DOUBLE_EQ(bar.ratio(), 0.25);
}

TEST(RichLabelMarkup, BoldColourAndBreaksBecomeSpansAndUnknownTagsStayText) {
    auto spans = RichLabel::parse("Course [b]termin\u00e9e[/b][br][color=#ff8000]+1\u00a0500[/color] [i]x[/i]");
    // The break is a span of its own. The text after [/color] and the unknown [i] tags merge into
    // one span, which makes five in all.
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[0].text, "Course ");
    EXPECT_FALSE(spans[0].bold);
    EXPECT_EQ(spans[1].text, "termin\u00e9e");
    EXPECT_TRUE(spans[1].bold);
    EXPECT_EQ(spans[2].text, "\n");
    EXPECT_EQ(spans[3].text, "+1\u00a0500");
    EXPECT_TRUE(spans[3].has_color);
    // The green byte of #ff8000 is 0x80, or 128 out of 255.
    EXPECT_NEAR(spans[3].color.g, 128.f / 255.f, 1e-6f);
    EXPECT_EQ(spans[4].text, " [i]x[/i]"); // not ours: shown as written
    EXPECT_FALSE(spans[4].has_color);
    // A colour that cannot be read makes its opening tag plain text too. No style changes
    // anywhere, so everything stays in a single span.
    auto rest = RichLabel::parse("a [i]x[/i] [color=oops]b");
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].text, "a [i]x[/i] [color=oops]b");
}

TEST(TextureRectPlacement, StretchModesPlaceThePictureAsNamed) {
    auto tex = std::make_shared<Texture>(Image(100, 50, {255, 255, 255, 255}));
    TextureRect r("Pic", tex);
    r.set_size({200, 200});
    // The uv rectangles hold position and size as fractions of the picture, here 100 x 50 in a 200
    // x 200 control. Centred: (200 - 100) / 2 = 50 and (200 - 50) / 2 = 75. Aspect centred scales
    // by the smaller factor 2, to 200 x 100, leaving 50 above. Covered scales by the larger factor
    // 4, to 400 x 200, so half the width shows, starting at a quarter. Tiled repeats 200 / 100 = 2
    // times across and 200 / 50 = 4 times down.
    struct Case {
        TextureRect::Stretch mode;
        Rect2 where, uv;
    } cases[] = {
        {TextureRect::Stretch::SCALE, Rect2(0, 0, 200, 200), Rect2(0, 0, 1, 1)},
        {TextureRect::Stretch::KEEP_CENTERED, Rect2(50, 75, 100, 50), Rect2(0, 0, 1, 1)},
        {TextureRect::Stretch::KEEP_ASPECT_CENTERED, Rect2(0, 50, 200, 100), Rect2(0, 0, 1, 1)},
        {TextureRect::Stretch::KEEP_ASPECT_COVERED, Rect2(0, 0, 200, 200), Rect2(0.25f, 0, 0.5f, 1)},
        {TextureRect::Stretch::TILE, Rect2(0, 0, 200, 200), Rect2(0, 0, 2, 4)},
    };
    for (const Case& c : cases) {
        r.set_stretch(c.mode);
        Rect2 where, uv;
        r.placement(where, uv);
        EXPECT_EQ(where, c.where) << int(c.mode);
        EXPECT_EQ(uv, c.uv) << int(c.mode);
    }
    // The minimum comes from the picture, not from the 200 x 200 the control was given.
    EXPECT_EQ(r.combined_minimum_size(), glm::vec2(100, 50));
}

} // namespace
} // namespace kv
