// The whole game as the program puts it together, driven by injected keys: from the main
// menu into a shift, the pause, the shift's end and its summary, a replay, back to the menu
// and out with code 0. A second run draws the menu, the pause overlay and the summary
// offscreen (set KORVANE_SHOT_DIR to keep the pictures).

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/input/input_event.h"
#include "engine/platform/gl_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/image.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/app/entry_script.h"
#include "src/app/game_assembly.h"
#include "src/core/game_state.h"
#include "src/ui/hub/ui.h"
#include "src/ui/menus/main_menu.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/ui/menus/summary_screen.h"

namespace korvane {
namespace {

constexpr int KEY_ENTER = 40;
constexpr int KEY_ESCAPE = 41;
constexpr int KEY_DOWN = 81;

// One run of the game: the engine with its options, the game put together as main does.
class GameRun {
public:
    explicit GameRun(std::vector<std::string> args) : app_(kv::EngineOptions::parse(args)) {
        const bool headless = app_.options().headless();
        GameState::set_headless_display(headless);
        CliFlags::set_user_args(app_.options().user_args());
        opened_ = app_.open();
        if (!opened_) return;
        if (!headless) renderer_ = kv::GlRenderer::create();
        gui_ = GameAssembly::assemble(app_.tree(), app_.options().resolution());
    }
    ~GameRun() {
        CliFlags::set_user_args({});
        GameState::set_headless_display(false);
    }

    bool opened() const { return opened_; }
    bool can_draw() const { return renderer_ != nullptr && app_.window() != nullptr; }
    kv::SceneTree& tree() { return app_.tree(); }
    GameState& game() { return *GameState::instance(); }
    EntryScript& entry() { return *tree().root()->find_child_as<EntryScript>(EntryScript::NODE_NAME); }
    kv::Gui& gui() { return *gui_; }

    // One frame of the loop; false once the game asked to quit.
    bool frame() { return app_.iterate(1.0 / 60.0); }
    // Frames until `done` holds (at most `max` frames); true when it did.
    bool run_until(const std::function<bool()>& done, int max = 3000) {
        for (int i = 0; i < max; ++i) {
            if (done()) return true;
            if (!frame()) return done();
        }
        return done();
    }
    // A key pressed and released, then two frames for the deferred focus and the screens.
    bool press(int key) {
        tree().dispatch_input(kv::InputEvent::key(key, true));
        tree().dispatch_input(kv::InputEvent::key(key, false));
        return frame() && frame();
    }
    std::string focused_name() {
        kv::Control* c = gui_->focus_owner();
        return c ? c->name() : "";
    }
    PauseOverlay* pause_overlay() {
        return dynamic_cast<PauseOverlay*>(tree().first_node_in_group(PauseOverlay::GROUP));
    }
    kv::Image shoot(const std::string& name) {
        gui_->layout();
        const glm::ivec2 size = app_.window()->drawable_size();
        gui_->set_size(glm::vec2(size));
        renderer_->render_frame(tree().root(), size, {&gui_->build_canvas()});
        kv::Image image = renderer_->read_screen(size);
        if (const char* dir = std::getenv("KORVANE_SHOT_DIR")) image.save_png(std::string(dir) + "/" + name + ".png");
        return image;
    }

private:
    kv::App app_;
    std::unique_ptr<kv::GlRenderer> renderer_;
    kv::Gui* gui_ = nullptr;
    bool opened_ = false;
};

MainMenu* menu_of(EntryScript& e) { return dynamic_cast<MainMenu*>(e.menu()); }
SummaryScreen* summary_of(EntryScript& e) { return dynamic_cast<SummaryScreen*>(e.summary()); }

TEST(GameFlow, KeysTakeThePlayerFromTheMenuThroughAShiftAndItsReplayBackToTheMenuAndOut) {
    GameRun run({"--headless", "--fixed-fps=60", "--district=grid", "--shift-seconds=2", "--settings=none"});
    ASSERT_TRUE(run.opened());
    EntryScript& entry = run.entry();
    ASSERT_TRUE(run.run_until([&] { return run.focused_name() == "Entry_start"; }, 10));
    ASSERT_NE(menu_of(entry), nullptr);

    // Enter on "Commencer le service": the menu goes, a timed shift runs in the world.
    ASSERT_TRUE(run.press(KEY_ENTER));
    EXPECT_EQ(entry.menu(), nullptr);
    ASSERT_NE(run.game().shift(), nullptr);
    EXPECT_EQ(run.game().mode(), GameState::Mode::SHIFT);
    ASSERT_NE(run.pause_overlay(), nullptr);

    // Escape pauses with "Reprendre" focused; Escape again resumes.
    ASSERT_TRUE(run.press(KEY_ESCAPE));
    EXPECT_TRUE(run.game().paused());
    EXPECT_TRUE(run.pause_overlay()->is_paused());
    EXPECT_EQ(run.focused_name(), "Entry_resume");
    ASSERT_TRUE(run.press(KEY_ESCAPE));
    EXPECT_FALSE(run.game().paused());

    // The shift runs out: the summary shows with "Rejouer" focused.
    ASSERT_TRUE(run.run_until([&] { return summary_of(entry) && run.focused_name() == "ReplayButton"; }, 400));
    EXPECT_EQ(run.game().shift()->phase, ShiftModel::Phase::ENDED);

    // Enter replays: one new shift, the summary gone.
    int started = 0;
    run.game().shift_started.connect([&](int64_t) { ++started; });
    ASSERT_TRUE(run.press(KEY_ENTER));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(entry.summary(), nullptr);
    ASSERT_NE(run.game().shift(), nullptr);
    EXPECT_EQ(run.game().shift()->phase, ShiftModel::Phase::RUNNING);

    // Escape, down twice to "Retour au menu", Enter: the menu is back a frame later.
    ASSERT_TRUE(run.press(KEY_ESCAPE));
    ASSERT_EQ(run.focused_name(), "Entry_resume");
    ASSERT_TRUE(run.press(KEY_DOWN));
    ASSERT_TRUE(run.press(KEY_DOWN));
    ASSERT_EQ(run.focused_name(), "Entry_menu");
    ASSERT_TRUE(run.press(KEY_ENTER));
    EXPECT_FALSE(run.game().paused());
    EXPECT_EQ(run.game().shift(), nullptr);
    ASSERT_TRUE(run.run_until([&] { return run.focused_name() == "Entry_start"; }, 10));
    ASSERT_NE(menu_of(entry), nullptr);

    // Down twice to "Quitter", Enter: the game ends with code 0.
    ASSERT_TRUE(run.press(KEY_DOWN));
    ASSERT_TRUE(run.press(KEY_DOWN));
    ASSERT_EQ(run.focused_name(), "Entry_quit");
    run.tree().dispatch_input(kv::InputEvent::key(KEY_ENTER, true));
    EXPECT_FALSE(run.frame());
    EXPECT_TRUE(run.tree().quit_requested());
    EXPECT_EQ(run.tree().exit_code(), 0);
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

// Mean brightness of a rectangle of the picture, 0 .. 1.
double brightness(const kv::Image& image, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; y += 4)
        for (int x = x0; x < x1; x += 4) {
            const glm::u8vec4 p = image.pixel(x, y);
            sum += (p.r + p.g + p.b) / (3.0 * 255.0);
            ++n;
        }
    return n > 0 ? sum / n : 0.0;
}

TEST(GameFlowPictures, MenuOverTheCityPauseAndSummaryAreDrawn) {
    GameRun run({"--resolution=1280x720", "--settings=none"});
    ASSERT_TRUE(run.opened());
    if (!run.can_draw()) GTEST_SKIP() << "no GL 3.3 context (needs SDL_VIDEODRIVER=offscreen and Mesa)";
    EntryScript& entry = run.entry();
    ASSERT_TRUE(run.run_until([&] { return run.focused_name() == "Entry_quick"; }, 600));
    ASSERT_NE(entry.world(), nullptr) << "the menu stands over the world's showcase";
    for (int i = 0; i < 30; ++i)
        run.frame();
    const kv::Image menu = run.shoot("menu");
    // The column's side is held under the scrim; the city shows on the right.
    EXPECT_LT(brightness(menu, 40, 400, 300, 700), brightness(menu, 900, 300, 1270, 700));

    // "Partie rapide", then "Service": a service runs; Escape shows the pause overlay.
    ASSERT_TRUE(run.press(KEY_ENTER));
    ASSERT_EQ(run.focused_name(), "Entry_service");
    ASSERT_TRUE(run.press(KEY_ENTER));
    ASSERT_EQ(run.game().mode(), GameState::Mode::SERVICE);
    for (int i = 0; i < 60; ++i)
        run.frame();
    ASSERT_TRUE(run.press(KEY_ESCAPE));
    ASSERT_TRUE(run.pause_overlay()->is_paused());
    for (int i = 0; i < 20; ++i)
        run.frame();
    const kv::Image pause = run.shoot("pause");
    EXPECT_LT(brightness(pause, 0, 0, 1280, 720), brightness(menu, 900, 300, 1270, 700));

    // "Terminer le service" with no ride under way: the summary.
    ASSERT_TRUE(run.press(KEY_DOWN));
    ASSERT_TRUE(run.press(KEY_DOWN));
    ASSERT_EQ(run.focused_name(), "Entry_end_service");
    ASSERT_TRUE(run.press(KEY_ENTER));
    ASSERT_TRUE(run.run_until([&] { return summary_of(entry) && run.focused_name() == "ReplayButton"; }, 20));
    EXPECT_FALSE(run.game().paused());
    for (int i = 0; i < 20; ++i)
        run.frame();
    run.shoot("summary");

    // The same screen with three rides, the best one and cancellation fees.
    auto staged = std::make_shared<ShiftSummary>();
    std::vector<std::shared_ptr<RideResult>> rides;
    for (auto [name, total, stars] : {std::tuple{"Aïcha", 1850, 5}, {"Brice", 2400, 4}, {"Mireille", 900, 2}}) {
        auto r = std::make_shared<RideResult>();
        r->passenger_name = name;
        r->total = total;
        r->stars = stars;
        r->route_len_m = 1800.0 + total;
        rides.push_back(r);
    }
    staged->rides = 3;
    staged->total_earnings = 5450;
    staged->cancel_fees = 300;
    staged->avg_rating = 3.74;
    staged->best_ride = rides[1];
    staged->duration_s = 754;
    staged->distance_m = 12345;
    staged->districts = {"akwa", "bonanjo"};
    summary_of(entry)->show_summary(staged, rides);
    for (int i = 0; i < 20; ++i)
        run.frame();
    run.shoot("summary_rides");
}

} // namespace
} // namespace korvane
