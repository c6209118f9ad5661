// The files and the line of one capture: where they go (never outside docs/screens), their
// names, the rectangle file read back, the clipped-text rule at its half-pixel limit, the
// UI_SCREEN line, and a whole capture written and refused.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/io/file_io.h"
#include "engine/io/paths.h"
#include "engine/render/image.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "src/core/launch_options.h"
#include "src/harness/ui_screen_set.h"
#include "tests/engine/io/temp_dir.h"

namespace korvane {
namespace {

// The game folder is a fresh temporary one for the test.
class ScreenFiles : public ::testing::Test {
protected:
    // The capture paths are resolved against the resource root, so moving it to the temporary
    // folder keeps the tests from writing into the real docs/screens.
    void SetUp() override { kv::set_resource_root(game_.path()); }
    // The root is shared by the whole process; without this, later tests would inherit the folder
    // of this one.
    void TearDown() override { kv::set_resource_root(""); }
    // Spelled out here rather than asked of UiScreenSet, so the expected paths do not rest on the
    // code under test.
    std::string screens() const { return game_.path() + "/docs/screens"; }

    kv_test::TempDir game_;
};

// No value and a blank one both mean the default "ui" folder. Others are trimmed, then relative
// ones are taken from docs/screens, and absolute ones are accepted only if they already lie inside
// it.
TEST_F(ScreenFiles, TheOutputFolderStaysInsideDocsScreens) {
    std::string problem;
    EXPECT_EQ(UiScreenSet::resolve_out_dir(std::nullopt, &problem), screens() + "/ui");
    EXPECT_EQ(UiScreenSet::resolve_out_dir("  ", &problem), screens() + "/ui");
    EXPECT_EQ(UiScreenSet::resolve_out_dir(" out/ui\n", &problem), screens() + "/out/ui");
    EXPECT_EQ(UiScreenSet::resolve_out_dir(screens() + "/abs", &problem), screens() + "/abs");
    EXPECT_TRUE(problem.empty()) << problem;
    // The last path starts inside but climbs out: docs/screens/ui/../../x is docs/x. It is refused
    // only if the dots are resolved before the comparison.
    for (const char* bad : {"../out", "/tmp/ui", "ui/../../x"}) {
        // Cleared on each pass, so a message left by the previous path cannot satisfy the check
        // for this one.
        problem.clear();
        EXPECT_EQ(UiScreenSet::resolve_out_dir(bad, &problem), std::nullopt) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
}

// Sizes are cut to whole pixels, not rounded: 1280.9 gives 1280. The number is padded to two
// digits, which keeps the files in screen order when sorted by name.
TEST_F(ScreenFiles, NamesFollowTheScreenNumberAndIdAndRefuseSeparators) {
    EXPECT_EQ(UiScreenSet::resolution_text({1280.f, 720.f}), "1280x720");
    EXPECT_EQ(UiScreenSet::resolution_text({1280.9f, 720.2f}), "1280x720");
    EXPECT_EQ(UiScreenSet::file_stem(5, "hud_ride_b"), "05_hud_ride_b");
    EXPECT_EQ(UiScreenSet::shot_path("/s/ui", {2400.f, 1080.f}, 26, "touch_hud_b", "json"),
              "/s/ui/2400x1080/26_touch_hud_b.json");
    // The id becomes part of a file name, so a separator could move the file to another folder;
    // such ids and the empty one give no path at all.
    for (const char* id : {"../up", "a/b", ""})
        EXPECT_EQ(UiScreenSet::shot_path("/s/ui", {1280.f, 720.f}, 1, id, "png"), std::nullopt) << id;
}

TEST_F(ScreenFiles, TheRectangleFileHasSortedKeysTabIndentsAndReadsBack) {
    LayoutItem a;
    a.id = "Hud/SpeedBlock";
    // 600.5 has an exact binary form, so the value read back can be compared for equality.
    a.rect = kv::Rect2(1100.f, 600.5f, 160.f, 100.f);
    a.kind = "hud";
    a.group = "speed";
    a.text_px = 40.0;
    a.radius = 8.0;
    const std::string text = UiScreenSet::items_json({a, LayoutItem{}});
    // "group" comes first although the id was set first: the keys are sorted, which keeps the file
    // stable from run to run.
    EXPECT_EQ(text.rfind("[\n\t{\n\t\t\"group\": \"speed\",\n\t\t\"id\": ", 0), 0u) << text;
    nlohmann::json back = nlohmann::json::parse(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]["id"], "Hud/SpeedBlock");
    EXPECT_EQ(back[0]["kind"], "hud");
    EXPECT_EQ(back[0]["rect"], nlohmann::json::array({1100.0, 600.5, 160.0, 100.0}));
    EXPECT_EQ(back[0]["text_px"], 40.0);
    EXPECT_EQ(back[0]["radius"], 8.0);
    // An optional size that was never set is left out, not written as null or zero.
    EXPECT_FALSE(back[0].contains("full_size"));
    EXPECT_EQ(UiScreenSet::items_json({}), "[]\n");
}

TEST_F(ScreenFiles, ALabelLeavingItsParentByMoreThanHalfAPixelIsClipped) {
    kv::SceneTree tree;
    auto* gui = tree.root()->add_new_child<kv::Gui>();
    gui->set_size({1280.f, 720.f});
    auto* card = tree.root()->add_new_child<kv::Control>("Card"); // places no child of its own
    card->set_rect(kv::Rect2(100, 100, 300, 80));
    struct Case {
        const char* name;
        float right_overhang;
        bool wrap;
        bool clipped;
    };
    // The card is 300 wide and the label spans 200 to 300, so it ends exactly on the edge. An
    // overhang of 0.4 ends at 300.4, within the half pixel allowed; 0.6 ends at 300.6 and counts.
    // Wrapping does not excuse a label whose own rectangle leaves the card.
    const Case cases[] = {
        {"inside", 0.f, false, false},
        {"0.4 px beyond", 0.4f, false, false},
        {"0.6 px beyond", 0.6f, false, true},
        {"0.6 px beyond while wrapping", 0.6f, true, true},
    };
    for (const Case& c : cases) {
        auto* label = card->add_new_child<kv::Label>("Title", "Aller");
        label->set_wrap(c.wrap);
        label->set_rect(kv::Rect2(200.f + c.right_overhang, 10.f, 100.f, 30.f));
        // The frame lets the new label and its rectangle settle before they are measured.
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        EXPECT_EQ(UiScreenSet::count_clipped_text(tree.root()), c.clipped ? 1 : 0) << c.name;
        if (c.clipped) {
            // The entry is the node path followed by the text in quotes, enough to find the label
            // in the tree.
            EXPECT_EQ(UiScreenSet::clipped_text_paths(tree.root())[0], "/root/Card/Title 'Aller'");
        }
        label->hide();
        tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
        EXPECT_EQ(UiScreenSet::count_clipped_text(tree.root()), 0) << c.name << ", hidden";
        // Removing the label leaves the name "Title" free and the count at zero for the next row,
        // whose expected path is the same.
        card->remove_child(label);
    }
}

// The clipped count (2) and the smallest target (40) are passed in; the other measures come from
// the report, where lists are printed as their lengths.
TEST_F(ScreenFiles, TheLineCarriesTheMeasuresAndTheVerdict) {
    LayoutReport r;
    r.overlaps.push_back({"A", "B", kv::Rect2(0, 0, 2, 2)});
    // The HUD share adds the hud and notification areas, 0.05 + 0.02 = 0.0700, and leaves out the
    // panel's 0.5.
    r.area_share = {{"hud", 0.05}, {"notification", 0.02}, {"panel", 0.5}};
    r.text_min_share = 0.0194444;
    r.text_max_hud_share = 0.0305;
    r.small_targets.push_back({"Entry_start", {60.f, 40.f}});
    r.ok = false;
    EXPECT_EQ(UiScreenSet::format_line("hud_offer", {1280.f, 720.f}, &r, 2, 40),
              "UI_SCREEN id=hud_offer res=1280x720 overlaps=1 road_zone=0 outside_safe=0 clipped_text=2 "
              "hud_share=0.0700 worst_text_share=0.0194 min_target_px=40 radius_over=0 ok=0 small_targets=1 "
              "text_max_hud_share=0.0305");
    // A null report still gives a line, and its verdict is a failure, so a screen that was not
    // measured cannot pass.
    EXPECT_NE(UiScreenSet::format_line("x", {1.f, 1.f}, nullptr, 0, 0).find(" ok=0 "), std::string::npos);
}

// With a full size present, the smaller side is min(300, 80.7), cut to 80; the visible rectangle
// would have given 40. The panel's 10 is ignored because it is no target, and with no targets the
// answer is 0.
TEST_F(ScreenFiles, MinTargetIsTakenFromTheSameUncutSidesAsTheReport) {
    LayoutItem row;
    row.kind = "target";
    row.rect = kv::Rect2(0, 0, 300, 40.f); // half scrolled out
    row.full_size = glm::vec2(300.f, 80.7f);
    LayoutItem panel;
    panel.rect = kv::Rect2(0, 0, 10, 10);
    EXPECT_EQ(UiScreenSet::min_target_px({row, panel}), 80);
    EXPECT_EQ(UiScreenSet::min_target_px({panel}), 0);
}

TEST_F(ScreenFiles, ACaptureWritesItsImageRectanglesAndLineOrSaysWhyNot) {
    kv::SceneTree tree;
    auto* gui = tree.root()->add_new_child<kv::Gui>();
    gui->set_size({1280.f, 720.f});
    auto* screen = tree.root()->add_new_child<kv::Control>("Menu");
    screen->set_rect(kv::Rect2(0, 0, 1280, 720));
    auto* entry = screen->add_new_child<kv::Panel>("Entry_start");
    entry->set_rect(kv::Rect2(100, 100, 300, 60));
    tree.process_frame(1.0 / 60.0, 1.0 / 60.0);
    const std::string folder = *UiScreenSet::resolve_out_dir(std::nullopt, nullptr);
    // write_capture does not create the folder for a resolution, so the caller must; the last
    // check below relies on this.
    ASSERT_TRUE(kv::make_dirs(folder + "/1280x720"));
    const kv::Image image(1280, 720, {20, 30, 40, 255});
    const LaunchOptions options;

    UiScreenSet::Capture shot =
        UiScreenSet::write_capture(image, {tree.root()}, folder, {1280.f, 720.f}, 21, "menu_main", "menu", options);
    ASSERT_EQ(shot.failure, "");
    EXPECT_TRUE(std::filesystem::exists(folder + "/1280x720/21_menu_main.png"));
    nlohmann::json back = nlohmann::json::parse(*kv::read_file(folder + "/1280x720/21_menu_main.json"));
    // Two items, the menu as backdrop and its entry as target, parent first. The ids are paths
    // below the root, which itself adds no item.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1]["id"], "Menu/Entry_start");
    EXPECT_EQ(back[1]["kind"], "target");
    EXPECT_EQ(back[0]["kind"], "backdrop");
    EXPECT_EQ(shot.line.rfind("UI_SCREEN id=menu_main res=1280x720 overlaps=0 road_zone=0 outside_safe=0 "
                              "clipped_text=0 ",
                              0),
              0u)
        << shot.line;
    EXPECT_NE(shot.line.find(" min_target_px=60 "), std::string::npos) << shot.line;

    // An empty image is refused with a message naming the file that would have been written,
    // including its padded number.
    EXPECT_EQ(UiScreenSet::write_capture(kv::Image(), {tree.root()}, folder, {1280.f, 720.f}, 1, "hud_service", "hud",
                                         options)
                  .failure,
              "could not read the viewport for 01_hud_service.png");
    EXPECT_NE(UiScreenSet::write_capture(image, {tree.root()}, folder, {1024.f, 768.f}, 2, "hud_free", "hud", options)
                  .failure.find("could not save"),
              std::string::npos); // no resolution folder for that size
}

} // namespace
} // namespace korvane
