/*
 * Runs each screen through staging, synthetic input, checks and reset, and turns the outcomes into
 * report lines and an exit code. setup() creates the screen set and defers main_(), which calls
 * run_all(); that makes one run() per input method, and run() hands each operable screen to
 * run_screen_(). Operations report through a reason string, where empty means success. They share
 * the sweep's members, among them steps, whose driver is valid only during a pass. After each
 * recipe the code checks halted() and unwinds without a report, since the screen set has then
 * already ended the run.
 */
#include "src/harness/ui_sweep.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/harness/touch_sim.h"
#include "src/harness/ui_scan.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/map/city_map.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_screen.h"
#include "src/ui/settings/settings_store.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

// Shared by all sweeps in the process and read once in setup(), so it must be set before that
// call.
bool g_manual_start = false;

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

// An empty list of ids keeps every screen.
bool kept(const std::vector<std::string>& ids, const std::string& id) {
    return ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

UiSweep::UiSweep() : kv::Node(NODE_NAME) {
    // The sweep backs out of a paused game and of a map that pauses the world.
    set_pause_mode(kv::PauseMode::ALWAYS);
    // Needed for _input() to be called and count the presses of "recover".
    set_process_input(true);
    // The three tables merge into one map, so an id present in two of them keeps the operation of
    // the later table.
    for (auto* table : {&drive_ops, &screen_ops, &phone_ops})
        for (auto& [id, ops] : (*table)())
            operations[id] = ops;
}

UiSweep::~UiSweep() = default;

void UiSweep::set_manual_start(bool manual) { g_manual_start = manual; }

void UiSweep::setup(HarnessEntry& entry) {
    entry_ = &entry;
    auto made = std::make_unique<UiScreenSet>();
    made->set_name(UiScreenSet::NODE_NAME);
    // add_child takes ownership; screens is a borrowed pointer that lives as long as this node
    // keeps the child.
    screens = static_cast<UiScreenSet*>(add_child(std::move(made)));
    screens->attach(entry);
    if (g_manual_start || tree() == nullptr) return;
    // Deferred, so the sweep starts after the current setup work has returned instead of in the
    // middle of it.
    tree()->call_deferred([this] { start(main_()); });
}

// --- what the operations share ---

Hud* UiSweep::hud() const {
    auto* world = entry_ != nullptr ? dynamic_cast<WorldRoot*>(entry_->world()) : nullptr;
    return world != nullptr ? dynamic_cast<Hud*>(world->hud) : nullptr;
}

CityMap* UiSweep::city_map() const {
    if (tree() == nullptr) return nullptr;
    for (kv::Node* n : tree()->nodes_in_group(CityMap::GROUP))
        if (auto* map = dynamic_cast<CityMap*>(n)) return map;
    return nullptr;
}

PhoneModel* UiSweep::phone() { return PhoneModel::of_hub(); }

kv::Node* UiSweep::phone_screen() {
    Ui* hub = Ui::instance();
    return hub != nullptr ? hub->phone_screen() : nullptr;
}

bool UiSweep::halted() const { return screens != nullptr && screens->has_failed(); }

kv::Node* UiSweep::menu_screen() const {
    kv::Node* layer = entry_ != nullptr ? entry_->ui_layer() : nullptr;
    kv::Node* menu = layer != nullptr ? layer->find_child("Menu") : nullptr;
    // A node queued for deletion can still be found until it is really freed, so it is treated as
    // already gone.
    return menu != nullptr && !menu->is_queued_for_deletion() ? menu : nullptr;
}

SettingsScreen* UiSweep::settings_screen() const {
    SettingsScreen* s = screens != nullptr ? screens->staged_settings_screen() : nullptr;
    return s != nullptr && s->is_inside_tree() && !s->is_queued_for_deletion() && s->visible() ? s : nullptr;
}

kv::Task UiSweep::frames(int n) { co_await tree()->frames(n); }

kv::Task UiSweep::wait_s(double seconds) { co_await tree()->real_seconds(seconds); }

void UiSweep::set_setting(const std::string& key, const std::string& value) {
    if (auto store = Keybindings::store()) store->set_value(key, SettingValue(value));
}

kv::Task UiSweep::show_buttons_for_mouse(InputDriver& driver) {
    if (driver.method != Method::MOUSE) co_return;
    set_setting(Ui::TOUCH_CONTROLS_SETTING, "always");
    co_await frames(SETTLE_FRAMES);
}

// The limit is inclusive: with n = 2, two inputs give "" and three give "3 inputs, at most 2".
std::string UiSweep::at_most(const InputDriver& driver, int n) {
    if (driver.events_sent <= n) return "";
    return kv::str_format("%d inputs, at most %d", driver.events_sent, n);
}

void UiSweep::_input(const kv::InputEvent& event) {
    // Releases and key repeats are skipped, so holding the key counts once. The press may come as
    // the action itself or as a key or button bound to it; one event adds one even if both tests
    // hold.
    if (event.echo || !event.pressed) return;
    const bool action = event.type == kv::InputEvent::Type::ACTION && event.action == "recover";
    if (action || kv::InputMap::instance().event_is_action_pressed(event, "recover")) ++recover_count;
}

// --- the run ---

std::vector<UiSweep::Spec> UiSweep::sweep_specs() const {
    std::vector<Spec> out;
    for (UiScreenSet::Recipe& recipe : UiScreenSet::specs()) {
        Spec spec;
        auto it = operations.find(recipe.id);
        // An entry without an operate function counts as no operation, and its expect and unwind
        // are left out too. The lookup needs the id, so it comes before the recipe is moved away
        // below.
        if (it != operations.end() && it->second.operate) {
            spec.operate = it->second.operate;
            spec.expect = it->second.expect;
            spec.unwind = it->second.unwind;
        }
        spec.recipe = std::move(recipe);
        out.push_back(std::move(spec));
    }
    return out;
}

std::vector<std::string> UiSweep::facts_missing() const {
    std::vector<std::string> all;
    // Texts of all screens are pooled, so a fact counts as seen whichever screen showed it.
    for (const auto& [id, texts] : texts_by_screen)
        all.insert(all.end(), texts.begin(), texts.end());
    return SweepFacts::missing(all);
}

kv::Task UiSweep::main_() {
    Summary summary;
    co_await run_all({}, std::vector<Method>(InputDriver::METHODS.begin(), InputDriver::METHODS.end()), &summary);
    // The screen set has already printed its line and ended the run; a summary here would report a
    // sweep cut short.
    if (halted()) co_return;
    kv::print_line(summary_line(summary));
    for (const std::string& line : missing_report(summary))
        kv::print_line(line);
    tree()->quit(exit_code(summary));
}

kv::Task UiSweep::run_all(std::vector<std::string> ids, std::vector<Method> methods, Summary* out) {
    *out = Summary();
    // Recorded as a failure rather than just returning, so that exit_code() cannot give 0 for a
    // run that never began.
    if (screens == nullptr || entry_ == nullptr || entry_->world() == nullptr) {
        out->fail = 1;
        out->failures.push_back({"-", "-", FAIL, "Boot has no world", 0});
        co_return;
    }
    co_await screens->prepare();
    if (!screens->prepared()) {
        out->fail = 1;
        out->failures.push_back({"-", "-", FAIL, "Boot has no world", 0});
        co_return;
    }
    results.clear();
    for (Method m : methods) {
        PassRecord pass;
        co_await run(m, ids, &pass);
        if (halted()) co_return;
        out->pass += pass.pass;
        out->fail += pass.fail;
        out->failures.insert(out->failures.end(), pass.failures.begin(), pass.failures.end());
        // Each pass finds the same screens without an operation, so an id found by four methods is
        // listed once.
        for (const std::string& id : pass.missing)
            if (std::find(out->missing.begin(), out->missing.end(), id) == out->missing.end())
                out->missing.push_back(id);
    }
    // Counts the full set of screens, even when ids narrowed the run.
    out->screens = int(UiScreenSet::specs().size());
    out->methods = int(methods.size());
    out->facts_missing = facts_missing();
}

kv::Task UiSweep::run(Method method, std::vector<std::string> ids, PassRecord* out) {
    *out = PassRecord();
    InputDriver driver(method);
    // The driver lives in this coroutine and steps only borrows it. The loop therefore leaves with
    // break when halted, so that the pointer is cleared at the end.
    steps.driver = &driver;
    for (const Spec& spec : sweep_specs()) {
        if (!kept(ids, spec.recipe.id)) continue;
        if (!spec.has_operation()) {
            out->missing.push_back(spec.recipe.id);
            // A screen without an operation is still staged for its texts, or facts shown only
            // there would be lost. Once is enough, so only the first method's pass does it.
            if (method == InputDriver::METHODS.front()) co_await stage_only_(spec);
            if (halted()) break;
            continue;
        }
        Outcome outcome;
        co_await run_screen_(spec, driver, &outcome);
        if (halted()) break;
        results.push_back(outcome);
        if (outcome.outcome == PASS) {
            ++out->pass;
        } else {
            ++out->fail;
            out->failures.push_back(outcome);
        }
    }
    steps.driver = nullptr;
}

kv::Task UiSweep::stage_only_(const Spec& spec) {
    co_await screens->run_recipe(spec.recipe.setup);
    if (halted()) co_return;
    co_await frames(SETTLE_FRAMES);
    texts_by_screen[spec.recipe.id] = screen_texts_();
    co_await screens->run_recipe(spec.recipe.leave);
    if (halted()) co_return;
    co_await reset_after_screen_();
}

void UiSweep::force_device_(Method method) {
    Ui* hub = Ui::instance();
    if (hub == nullptr) return;
    using Device = InputDeviceTracker::Device;
    // Keyboard and mouse are separate methods but one device to the interface.
    const Device d = method == Method::GAMEPAD ? Device::GAMEPAD
                     : method == Method::TOUCH ? Device::TOUCH
                                               : Device::KEYBOARD_MOUSE;
    hub->input_device.force(d);
}

kv::Task UiSweep::run_screen_(const Spec& spec, InputDriver& driver, Outcome* outcome) {
    const std::string& id = spec.recipe.id;
    const bool keyboard = driver.method == InputDriver::METHODS.front();
    *outcome = Outcome{id, driver.name(), PASS, "", 0};
    co_await screens->run_recipe(spec.recipe.setup);
    // A staging that fell short has ended the run with the screen set's own line.
    if (halted()) co_return;
    std::string reason;
    // The device is forced after staging, and the frames that follow let the interface adapt
    // before its texts are read.
    force_device_(driver.method);
    co_await frames(SETTLE_FRAMES);
    if (keyboard) texts_by_screen[id] = screen_texts_();
    co_await screens->wait_cards_settled();
    driver.set_hud(hud());
    // Zeroed after staging, so the count covers the operation and then the unwind. An operation
    // that checks at_most() sees only its own inputs.
    driver.events_sent = 0;
    SweepSteps::clear_notification_guard();
    co_await spec.operate(*this, driver, &reason);
    // Reads the texts again while whatever the operation opened is still up, before the unwind
    // closes it. Only texts not yet seen are added to those from before the operation.
    if (keyboard) {
        std::vector<std::string>& seen = texts_by_screen[id];
        for (std::string& t : screen_texts_())
            if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(std::move(t));
    }
    // The first failure decides: a failed operation skips the expectation, and either failure
    // skips the unwind. The leave recipe and the reset below still run, so the next screen does
    // not inherit this one's state.
    if (reason.empty()) {
        co_await frames(SETTLE_FRAMES);
        if (spec.expect) reason = spec.expect(*this);
    }
    if (reason.empty() && spec.unwind) co_await spec.unwind(*this, driver, &reason);
    if (!reason.empty()) {
        outcome->outcome = FAIL;
        outcome->reason = reason;
    }
    outcome->inputs = driver.events_sent;
    kv::log_info(kv::str_format("UiSweep: %s with the %s: %s%s%s", id.c_str(), driver.name(), outcome->outcome.c_str(),
                                reason.empty() ? "" : ", ", reason.c_str()));
    co_await screens->run_recipe(spec.recipe.leave);
    if (halted()) co_return;
    co_await reset_after_screen_();
}

kv::Task UiSweep::reset_after_screen_() {
    TouchSim::reset();
    // Closes what an operation or a failed unwind left open. The defaults go back into the store
    // before apply(), which would otherwise work from the operation's settings. The pause is
    // lifted after the map is closed, because an open map can pause the world.
    if (CityMap* map = city_map(); map != nullptr && map->is_open()) map->close();
    if (PhoneModel* p = phone()) p->close();
    if (auto store = Keybindings::store()) store->reset_defaults();
    Keybindings::apply();
    if (Ui* hub = Ui::instance()) hub->input_device.force(InputDeviceTracker::Device::NONE);
    if (GameState* game = GameState::instance()) game->set_paused(false);
    co_await frames(2);
}

std::vector<std::string> UiSweep::screen_texts_() const {
    std::vector<std::string> out;
    auto add = [&out](const kv::Node* n) {
        for (std::string& t : UiScan::visible_texts(n))
            out.push_back(std::move(t));
    };
    if (Hud* h = hud()) add(h);
    if (entry_ != nullptr && entry_->ui_layer() != nullptr) add(entry_->ui_layer());
    // The phone's texts count only while it is not closed; its screen is not read otherwise.
    if (PhoneModel* p = phone(); p != nullptr && p->state() != PhoneState::CLOSED) add(phone_screen());
    return out;
}

// --- the lines ---

std::string UiSweep::summary_line(const Summary& s) {
    return kv::str_format("SWEEP screens=%d methods=%d pass=%d fail=%d", s.screens, s.methods, s.pass, s.fail);
}

std::vector<std::string> UiSweep::missing_report(const Summary& s) {
    std::vector<std::string> out;
    if (!s.missing.empty()) out.push_back("SWEEP_MISSING " + joined(s.missing));
    for (const Outcome& f : s.failures)
        out.push_back(
            kv::str_format("SWEEP_FAIL id=%s method=%s %s", f.id.c_str(), f.method.c_str(), f.reason.c_str()));
    // Reached when the ids match no screen or no matching screen has an operation; without this
    // line such a run would print no failure.
    if (s.pass + s.fail == 0) out.push_back("SWEEP_FAIL id=- method=- no screen was operated");
    if (!s.facts_missing.empty()) out.push_back("SWEEP_FACTS_MISSING " + joined(s.facts_missing));
    return out;
}

int UiSweep::exit_code(const Summary& s) {
    // Requiring a pass keeps a run that operated nothing, and so has no failures, from ending with
    // 0.
    const bool clean = s.fail == 0 && s.pass > 0 && s.missing.empty() && s.facts_missing.empty();
    return clean ? 0 : EXIT_FAIL;
}

} // namespace korvane
