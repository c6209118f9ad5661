#pragma once
// UiSweep ("UiSweep", made for "--ui-sweep"): works every screen of the interface contract
// with every input method. For each method (keyboard, mouse, gamepad, touch) and each of the 26
// screens it stages the screen with the screen set's recipe, forces the method's input device,
// operates one control of the screen with synthetic input, checks what must have followed,
// backs out with the same method within the screen's budget of back inputs, and puts the game
// back (the recipe's leave step, then a reset). The keyboard pass also gathers every visible
// text, over which fourteen facts are checked at the end. It prints
//   SWEEP screens=%d methods=%d pass=%d fail=%d
//   SWEEP_MISSING <ids>               (screens without an operation)
//   SWEEP_FAIL id=%s method=%s <why>  (one per failure, in run order)
//   SWEEP_FACTS_MISSING <names>       (facts no text showed)
// and quits with 0 when every screen passed and every fact was seen, else 6: a screen without
// its operation, a fact not found or a sweep that ran no operation is a failure too. A staging
// of the screen set that falls short (no menu to show, an app the phone lacks) ends the whole
// run at once with the screen set's own "UI_SCREENS_FAIL" line and 6.
//
// Index of the implementation:
//   ui_sweep.cpp          the run: passes, one screen, the reset, texts, lines
//   ui_sweep_drive.cpp    the operations of the driving screens, the city map and touch
//   ui_sweep_screens.cpp  the operations of the menus, pause, summary and settings screens
//   ui_sweep_phone.cpp    the operations of the phone screens

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/task.h"
#include "src/harness/harness_component.h"
#include "src/harness/input_driver.h"
#include "src/harness/sweep_facts.h"
#include "src/harness/sweep_steps.h"
#include "src/harness/ui_screen_set.h"

namespace kv {
class Control;
}

namespace korvane {

class CityMap;
class Hud;
class PhoneModel;
class SettingsScreen;

class UiSweep : public kv::Node, public HarnessComponent {
public:
    static constexpr const char* NODE_NAME = "UiSweep";
    static constexpr const char* PASS = "pass";
    static constexpr const char* FAIL = "fail";
    static constexpr int SETTLE_FRAMES = 3;
    static constexpr int FOCUS_MOVES_MAX = SweepSteps::FOCUS_MOVES_MAX;
    static constexpr double SLIDE_WAIT_S = 0.35;
    static constexpr int MAP_APP_SETTLE_FRAMES = 24;
    static constexpr int EXIT_FAIL = 6;
    static constexpr int RESULT_GRACE_FRAMES = 120;

    using Method = InputDriver::Method;
    // An operation or an unwind: works the screen with the driver, may wait, writes "" or why.
    using Op = std::function<kv::Task(UiSweep&, InputDriver&, std::string*)>;
    // An expectation: answers at once with "" or why.
    using Expect = std::function<std::string(UiSweep&)>;
    struct Ops {
        Op operate;
        Expect expect;
        Op unwind;
    };
    // A screen of the contract with the sweep's own operation, expectation and unwind (none
    // when the sweep has no operation for it).
    struct Spec {
        UiScreenSet::Recipe recipe;
        Op operate;
        Expect expect;
        Op unwind;
        bool has_operation() const { return static_cast<bool>(operate); }
    };
    struct Outcome {
        std::string id;
        std::string method;
        std::string outcome = PASS;
        std::string reason;
        int inputs = 0;
    };
    struct PassRecord {
        int pass = 0;
        int fail = 0;
        std::vector<std::string> missing;
        std::vector<Outcome> failures;
    };
    struct Summary {
        int screens = 0;
        int methods = 0;
        int pass = 0;
        int fail = 0;
        std::vector<std::string> missing;
        std::vector<Outcome> failures;
        std::vector<std::string> facts_missing;
    };

    UiSweep();
    ~UiSweep() override;

    // A caller outside the game (a test) runs the sweep itself: setup() then starts nothing.
    static void set_manual_start(bool manual);

    // --- HarnessComponent ---
    void setup(HarnessEntry& entry) override;

    // --- the run ---
    // Every method (or those given) over every screen (or the ids given).
    kv::Task run_all(std::vector<std::string> ids, std::vector<Method> methods, Summary* out);
    kv::Task run(Method method, std::vector<std::string> ids, PassRecord* out);
    std::vector<Spec> sweep_specs() const;
    // The operations by screen id; a test may change one before running.
    std::map<std::string, Ops> operations;
    std::vector<std::pair<std::string, SweepFacts::Check>> fact_checks() const { return SweepFacts::checks(); }
    std::vector<std::string> facts_missing() const;
    static std::string summary_line(const Summary& summary);
    static std::vector<std::string> missing_report(const Summary& summary);
    // 0 when the summary shows no failure, no missing screen and no missing fact, else 6.
    static int exit_code(const Summary& summary);

    std::vector<Outcome> results;
    std::map<std::string, std::vector<std::string>> texts_by_screen;
    int focus_fallbacks() const { return steps.focus_fallbacks; }

    // --- what the operations share ---
    UiScreenSet* screens = nullptr;
    SweepSteps steps{this};
    HarnessEntry* entry() const { return entry_; }
    // The main menu the entry script shows (its interface layer's "Menu"), or null.
    kv::Node* menu_screen() const;
    // A staging of the screen set fell short: it has ended the run with its own line.
    bool halted() const;
    Hud* hud() const;
    CityMap* city_map() const;
    static PhoneModel* phone();
    // The phone screen's node (the offscreen view), or null.
    static kv::Node* phone_screen();
    SettingsScreen* settings_screen() const;
    // Presses of the action "recover" seen since it was last set to 0.
    int recover_count = 0;
    // One value noted by an operation for its expectation.
    double noted = 0.0;
    std::string noted_text;
    kv::Control* noted_control = nullptr;
    std::weak_ptr<void> noted_alive; // noted_control's life

    kv::Task frames(int n);
    kv::Task wait_s(double seconds);
    // Mouse only: the touch buttons always show (the reset brings "auto" back).
    kv::Task show_buttons_for_mouse(InputDriver& driver);
    // The phone's steps (ui_sweep_phone.cpp).
    kv::Task open_phone(InputDriver& driver, std::string* reason);
    kv::Task close_phone(InputDriver& driver, int depth, std::string* reason);
    kv::Task reach_phone(InputDriver& driver, std::string* reason);
    kv::Task open_app(InputDriver& driver, const std::string& app_id, std::string* reason);
    kv::Task reach_app(InputDriver& driver, const std::string& app_id, std::string* reason);
    static std::string expect_app(const std::string& app_id);
    static std::string expect_home();
    // The city map's steps (ui_sweep_drive.cpp).
    kv::Task open_map(InputDriver& driver, std::string* reason);
    kv::Task close_map(InputDriver& driver, std::string* reason);
    kv::Task toggle_element(const std::string& id, std::string* reason);
    static std::string at_most(const InputDriver& driver, int n);
    void set_setting(const std::string& key, const std::string& value);

    static std::map<std::string, Ops> drive_ops();
    static std::map<std::string, Ops> screen_ops();
    static std::map<std::string, Ops> phone_ops();

protected:
    void _input(const kv::InputEvent& event) override;

private:
    kv::Task main_();
    kv::Task run_screen_(const Spec& spec, InputDriver& driver, Outcome* outcome);
    kv::Task stage_only_(const Spec& spec);
    kv::Task reset_after_screen_();
    std::vector<std::string> screen_texts_() const;
    void force_device_(Method method);

    HarnessEntry* entry_ = nullptr;
};

} // namespace korvane
