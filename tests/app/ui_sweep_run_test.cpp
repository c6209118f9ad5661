// The interface sweep over the real game, drawn on the software rasteriser: the screens it
// works with every input method, and a screen whose operation is broken on purpose failing
// with its reason while the others pass.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/platform/gl_window.h"
#include "engine/render/gl_renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "src/app/cli_flags.h"
#include "src/app/entry_script.h"
#include "src/app/game_assembly.h"
#include "src/core/game_state.h"
#include "src/harness/ui_sweep.h"

namespace korvane {
namespace {

using Method = InputDriver::Method;

// The game as main.cpp puts it together, with a window drawn each frame, started with
// "--ui-sweep" and the sweep left for the test to run.
class SweepRun {
public:
    SweepRun() : app_(kv::EngineOptions::parse({"--fixed-fps=60", "--resolution=640x360"})) {
        UiSweep::set_manual_start(true);
        CliFlags::set_test_args({"--ui-sweep", "--settings=none"});
        if (!app_.open()) return;
        renderer_ = kv::GlRenderer::create();
        gui_ = GameAssembly::assemble(app_.tree(), app_.options().resolution());
        if (renderer_)
            app_.set_draw_callback([this] {
                kv::GlWindow* window = app_.window();
                if (!window || !gui_) return;
                gui_->set_size(glm::vec2(window->drawable_size()));
                renderer_->render_frame(app_.tree().root(), window->drawable_size(), {&gui_->build_canvas()});
            });
        for (int i = 0; i < 5 && sweep() == nullptr; ++i)
            app_.iterate(1.0 / 60.0);
    }
    ~SweepRun() {
        app_.set_draw_callback(nullptr);
        CliFlags::set_test_args({});
        UiSweep::set_manual_start(false);
    }

    UiSweep* sweep() {
        auto* entry = app_.tree().root()->find_child_as<EntryScript>(EntryScript::NODE_NAME);
        return entry != nullptr ? entry->find_child_as<UiSweep>(UiSweep::NODE_NAME) : nullptr;
    }
    // Runs the sweep over those screens and methods to its end.
    UiSweep::Summary run(std::vector<std::string> ids, std::vector<Method> methods) {
        UiSweep::Summary summary;
        bool done = false;
        UiSweep* s = sweep();
        s->start([](UiSweep* self, std::vector<std::string> i, std::vector<Method> m, UiSweep::Summary* out,
                    bool* finished) -> kv::Task {
            co_await self->run_all(std::move(i), std::move(m), out);
            *finished = true;
        }(s, std::move(ids), std::move(methods), &summary, &done));
        for (int i = 0; i < 60 * 60 * 10 && !done; ++i)
            if (!app_.iterate(1.0 / 60.0)) break;
        EXPECT_TRUE(done) << "the sweep did not end";
        return summary;
    }
    bool drawn() const { return renderer_ != nullptr && app_.window() != nullptr; }

private:
    kv::App app_;
    std::unique_ptr<kv::GlRenderer> renderer_;
    kv::Gui* gui_ = nullptr;
};

std::string failures_of(const UiSweep::Summary& s) {
    std::string out;
    for (const std::string& line : UiSweep::missing_report(s))
        out += line + "\n";
    return out;
}

// The screens every method works today: the whole contract.
const std::vector<std::string> PASSING = {
    "hud_service",    "hud_free",   "hud_shift_urgent", "hud_offer",      "hud_ride",       "hud_waiting",
    "hud_cash",       "hud_result", "hud_toasts",       "hud_minimal",    "phone_home",     "phone_courses",
    "phone_messages", "phone_map",  "phone_wallet",     "phone_settings", "map_full",       "menu_main",
    "menu_quick",     "pause",      "summary",          "settings_image", "settings_sound", "settings_controls",
    "settings_about", "touch_hud",
};

// One method a test, so that the four run side by side.
class UiSweepMethod : public ::testing::TestWithParam<Method> {};

TEST_P(UiSweepMethod, WorksTheScreensItCovers) {
    SweepRun run;
    ASSERT_TRUE(run.drawn());
    ASSERT_NE(run.sweep(), nullptr);
    const UiSweep::Summary s = run.run(PASSING, {GetParam()});
    EXPECT_EQ(s.screens, 26);
    EXPECT_EQ(s.methods, 1);
    EXPECT_EQ(s.fail, 0) << failures_of(s);
    EXPECT_EQ(s.pass, int(PASSING.size())) << failures_of(s);
    EXPECT_TRUE(s.missing.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, UiSweepMethod, ::testing::ValuesIn(InputDriver::METHODS),
                         [](const ::testing::TestParamInfo<Method>& p) {
                             return std::string(InputDriver::method_name(p.param));
                         });

TEST(UiSweepRun, AScreenWhoseOperationIsBrokenFailsWithItsReasonAndTheRunGoesOn) {
    SweepRun run;
    ASSERT_NE(run.sweep(), nullptr);
    // The pause screen's operation "forgets" to send the pause.
    run.sweep()->operations["hud_shift_urgent"].operate = [](UiSweep& s, InputDriver&, std::string*) -> kv::Task {
        co_await s.frames(UiSweep::SETTLE_FRAMES);
    };
    const UiSweep::Summary s = run.run({"hud_shift_urgent", "hud_service"}, {Method::KEYBOARD});
    EXPECT_EQ(s.pass, 1) << failures_of(s);
    ASSERT_EQ(s.fail, 1);
    EXPECT_EQ(s.failures[0].id, "hud_shift_urgent");
    EXPECT_EQ(s.failures[0].method, "keyboard");
    EXPECT_EQ(s.failures[0].reason, "the game is not paused");
    EXPECT_EQ(UiSweep::exit_code(s), UiSweep::EXIT_FAIL);
    EXPECT_EQ(UiSweep::missing_report(s).front(),
              "SWEEP_FAIL id=hud_shift_urgent method=keyboard the game is not paused");
    // The reset after the failed screen left no pause behind for the next one.
    EXPECT_FALSE(GameState::instance()->paused());
    // The service screen stands on a named street, so the street fact was seen on it.
    EXPECT_EQ(std::count(s.facts_missing.begin(), s.facts_missing.end(), "street"), 0);
}

} // namespace
} // namespace korvane
