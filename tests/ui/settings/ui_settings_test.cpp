// The hub with the game's own settings: what start-up takes from the file and the command
// line, what a change does at once, and when the file is written.

#include "src/ui/settings/ui_settings.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/io/file_io.h"
#include "src/app/cli_flags.h"
#include "src/core/input_setup.h"
#include "src/ui/hub/ui.h"
#include "tests/engine/io/temp_dir.h"
#include "tests/fixtures/session_harness.h"

using namespace korvane;

namespace {

// Each test works on its own temporary file and builds its session through start(). A test that
// starts twice calls stop() in between: start() makes the new session before the assignment
// destroys the old one, so without stop() both would exist at once.
class UiSettingsTest : public testing::Test {
protected:
    // The session goes first, while the temporary folder still exists. The flags and the input map
    // are shared by the whole test program, so stored keys such as horn on J would otherwise stay
    // bound in later tests.
    void TearDown() override {
        session.reset();
        CliFlags::set_test_args({});
        InputSetup::register_actions();
    }

    Ui& start(std::vector<std::string> args) {
        CliFlags::set_test_args(std::move(args));
        session = std::make_unique<test::SessionHarness>();
        auto hub = std::make_unique<Ui>();
        hub->parts.settings = [](Ui& owner) { return std::make_unique<UiSettings>(owner); };
        ui = static_cast<Ui*>(session->tree().root()->add_child(std::move(hub)));
        // Connected once the hub is in the tree, so signals sent while it is being added are not
        // counted and a test can expect exactly 1 after one change. The counter is not reset by a
        // second start().
        ui->tokens_changed.connect([this] { ++token_rebuilds; });
        return *ui;
    }
    // The hub leaves the tree with the rest of the session.
    void stop() {
        session.reset();
        ui = nullptr;
    }
    // Valid only between start() and stop(). The unchecked cast holds because start() installs a
    // factory that makes a UiSettings.
    SettingsStore& store() { return *static_cast<UiSettings&>(*ui->settings).store(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            session->tree().process_frame(1.0 / 60.0, 1.0 / 60.0);
    }
    std::string file() const { return kv::read_file(path).value_or("<missing>"); }
    // Returns the first keyboard binding in the map's order, skipping other kinds, or -1 when the
    // action has no key.
    int first_key(const std::string& action) const {
        for (const kv::InputBinding& b : kv::InputMap::instance().action_get_events(action))
            if (b.kind == kv::InputBinding::Kind::KEY) return b.code;
        return -1;
    }

    // Declared before path, whose initialiser uses it.
    kv_test::TempDir dir;
    std::string path = dir.file("settings.cfg");
    std::unique_ptr<test::SessionHarness> session;
    Ui* ui = nullptr;
    int token_rebuilds = 0;
};

TEST_F(UiSettingsTest, CommandLineWinsAtStartUpOnlyAndStoredBindingsApply) {
    // Key 13 is SDL_SCANCODE_J. The stored scale of 100 differs from the 120 on the command line,
    // so the checks can tell which one won.
    ASSERT_TRUE(kv::write_file_atomic(
        path, "[controls]\nhorn.key=13\n[image]\nui_scale=100\ntext_size=\"grand\"\nreduced_motion=true\n"));
    Ui& hub = start({"--settings=" + path, "--ui-scale=120"});
    EXPECT_EQ(hub.ui_scale_percent(), 120);
    EXPECT_DOUBLE_EQ(hub.text_scale(), 1.15);
    EXPECT_TRUE(hub.reduced_motion());
    EXPECT_EQ(first_key("horn"), SDL_SCANCODE_J);
    EXPECT_EQ(hub.pending_notice, "");

    // The player's choice applies at once and is written half a second later.
    ASSERT_TRUE(store().set_value("image/ui_scale", int64_t(90)));
    EXPECT_EQ(hub.ui_scale_percent(), 90);
    EXPECT_EQ(token_rebuilds, 1);
    // 25 frames are about 0.42 s, still short of the delay; the 10 that follow bring it to about
    // 0.58 s, past it.
    frames(25);
    EXPECT_EQ(file().find("ui_scale=90"), std::string::npos);
    frames(10);
    EXPECT_NE(file().find("ui_scale=90"), std::string::npos);
    stop();

    // The switch wins again at the next start.
    EXPECT_EQ(start({"--settings=" + path, "--ui-scale=120"}).ui_scale_percent(), 120);
    stop();
    // Without the switch the stored 90 comes back, so the 120 of the previous run never reached
    // the file.
    EXPECT_EQ(start({"--settings=" + path}).ui_scale_percent(), 90);
}

TEST_F(UiSettingsTest, ChangesAreWrittenDuringThePauseAndWhenTheGameEnds) {
    start({"--settings=" + path});
    session->game().set_paused(true);
    ASSERT_TRUE(store().set_value("touch/size", int64_t(120)));
    frames(35);
    EXPECT_NE(file().find("size=120"), std::string::npos);

    ASSERT_TRUE(store().set_value("touch/size", int64_t(110)));
    // Six frames are 0.1 s, too short for the delayed write, so it is the end of the session that
    // must put 110 in the file.
    frames(6);
    stop();
    EXPECT_NE(file().find("size=110"), std::string::npos);
}

TEST_F(UiSettingsTest, ScriptedRunsApplyChangesButWriteNothing) {
    Ui& hub = start({"--autopilot", "--settings=" + path});
    EXPECT_TRUE(hub.ephemeral_settings);
    ASSERT_TRUE(store().set_value("image/text_size", std::string("tres_grand")));
    ASSERT_TRUE(store().set_value("controls/camera.key", int64_t(SDL_SCANCODE_K)));
    EXPECT_DOUBLE_EQ(hub.text_scale(), 1.3);
    EXPECT_EQ(first_key("camera"), SDL_SCANCODE_K);
    // A full second outlasts the delay, and stop() adds the write at the end of a session: neither
    // may create the file.
    frames(60);
    stop();
    EXPECT_FALSE(kv::file_exists(path));
}

TEST_F(UiSettingsTest, AFileThatCannotBeReadIsKeptAndTheRunSaysSo) {
    const std::string text = "[image]\nui_scale=85\n";
    ASSERT_TRUE(kv::write_file_atomic(path, text));
    // Made before start(), so that warnings logged during start-up are counted.
    kv::LogCapture log;
    Ui& hub = start({"--settings=" + path});
    EXPECT_EQ(hub.pending_notice, "Réglages remis à zéro\u00a0: le fichier était illisible.");
    EXPECT_EQ(hub.ui_scale_percent(), 100);
    ASSERT_TRUE(store().set_value("image/ui_scale", int64_t(110)));
    frames(60);
    stop();
    // The whole text is compared: neither the default 100 nor the 110 chosen during the run may
    // replace it, even after the delay and the end of the session.
    EXPECT_EQ(file(), text);
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 1);
}

} // namespace
