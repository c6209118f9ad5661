// The sweep's operations of the phone screens and the phone's shared steps.
#include <nlohmann/json.hpp>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "src/core/game_state.h"
#include "src/harness/ui_sweep.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/map/map_state.h"
#include "src/ui/phone/apps/courses_app.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/thread_store.h"
#include "src/ui/phone/unbuilt_app.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_rows.h"
#include "src/ui/settings/settings_store.h"

namespace korvane {

namespace {

// Shared by the row lookup and by both readings of the setting, so the switch pressed and the
// value compared are the same one.
constexpr const char* REDUCED_MOTION = "image/reduced_motion";

GameState* game() { return GameState::instance(); }

// A missing phone model counts as closed. Loops that wait for the close then end, while open_phone
// reports the same case as a failure to open.
bool phone_closed() {
    PhoneModel* p = UiSweep::phone();
    return p == nullptr || p->state() == PhoneState::CLOSED;
}

// The first control under the phone screen, depth first, visible, whose name begins with the
// prefix; null when it is not a button.
kv::Button* app_button(const std::string& prefix) {
    // A std::function, because a lambda held in auto cannot call itself by name. It captures
    // itself by reference, which is fine as it is used only within this call.
    std::function<kv::Control*(kv::Node*)> find = [&](kv::Node* n) -> kv::Control* {
        if (n == nullptr) return nullptr;
        for (const auto& child : n->children()) {
            auto* c = dynamic_cast<kv::Control*>(child.get());
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: "Open_" matches "Open_abc" but not "ReOpen_abc". A longer name with the same
            // beginning matches too, so prefixes must be distinct enough.
            if (c != nullptr && c->is_visible_in_tree() && c->name().rfind(prefix, 0) == 0) return c;
            // The children of a node that did not match are searched before its next sibling, so
            // the first match in tree order wins.
            if (kv::Control* deeper = find(child.get())) return deeper;
        }
        return nullptr;
    };
    return dynamic_cast<kv::Button*>(find(UiSweep::phone_screen()));
}

// Counts from the exported threads. No store, no such thread and a thread without a bubble array
// all give 0, so a caller cannot tell them apart; ex_phone_messages needs just growth over an
// earlier count.
int bubble_count(const std::string& thread_id) {
    ThreadStore* store = ThreadStore::of_hub();
    if (store == nullptr) return 0;
    for (const auto& t : store->export_threads())
        if (t.value("id", "") == thread_id && t.contains("bubbles") && t["bubbles"].is_array())
            return int(t["bubbles"].size());
    return 0;
}

// Searches depth first, testing a child before its own children. The key must match exactly, and a
// null root gives null, so the phone screen can be passed in unchecked.
SettingsRows::ToggleRow* toggle_row(kv::Node* under, const std::string& key) {
    if (under == nullptr) return nullptr;
    for (const auto& child : under->children()) {
        if (auto* row = dynamic_cast<SettingsRows::ToggleRow*>(child.get()); row != nullptr && row->entry.key == key)
            return row;
        if (auto* deeper = toggle_row(child.get(), key)) return deeper;
    }
    return nullptr;
}

// An unset key, a missing store and a value that is not a bool all read as off.
bool setting_on(const std::string& key) {
    auto store = Keybindings::store();
    auto v = store ? store->get_value(key) : std::nullopt;
    const bool* b = v ? std::get_if<bool>(&*v) : nullptr;
    return b != nullptr && *b;
}

// The app is registered with a class of its own (not a locked placeholder).
std::string app_built(const std::string& app_id) {
    PhoneModel* p = UiSweep::phone();
    // The reference is held in a local so the app object stays at hand for the cast on the next
    // line.
    PhoneAppRef app = p != nullptr ? p->app(app_id) : nullptr;
    if (app == nullptr || dynamic_cast<const UnbuiltApp*>(app.get()) != nullptr)
        return kv::str_format("the phone has no %s app yet", app_id.c_str());
    return "";
}

UiSweep::Op leave_phone_app(int depth) {
    // The depth is read through the closure while the task runs, so the Op in the table has to
    // outlive the task.
    return [depth](UiSweep& s, InputDriver& d, std::string* r) -> kv::Task { co_await s.close_phone(d, depth, r); };
}

// --- the screens ---

kv::Task op_phone_home(UiSweep& s, InputDriver& d, std::string* r) {
    co_await s.reach_phone(d, r);
    if (!r->empty()) co_return;
    PhoneModel* p = UiSweep::phone();
    // Checked before the input, because with no recent app there is nothing to switch to, and the
    // failure would be blamed on the driver.
    if (p == nullptr || p->recents_for_home().empty()) {
        *r = "Home has no recent app";
        co_return;
    }
    if (!d.recents()) {
        *r = kv::str_format("%s has no input that switches app", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_phone_home(UiSweep&) {
    // Any open app passes: which one is the most recent depends on what ran before.
    PhoneModel* p = UiSweep::phone();
    return p != nullptr && !p->current_app().empty() ? "" : "the recents input opened no app";
}

kv::Task op_phone_courses(UiSweep& s, InputDriver& d, std::string* r) {
    // Assigns and tests in one go: *r becomes empty when the app is there, or keeps the reason
    // when it is not. The other app operations below begin the same way.
    if ((*r = app_built("courses")) != "") co_return;
    // The offer is tested before the phone is opened, so a missing precondition costs no input.
    if (game() == nullptr || !game()->offer()) {
        *r = "there is no offer to accept";
        co_return;
    }
    co_await s.reach_phone(d, r);
    if (!r->empty()) co_return;
    // open_phone cleared the guard once, but the slide wait has passed since; it is cleared again
    // directly before the accept.
    SweepSteps::clear_notification_guard();
    if (!d.accept_offer()) {
        *r = kv::str_format("%s has no input that accepts", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    // Checked here because open_app comes next: a failed accept would otherwise show up only as a
    // wrong panel in Courses.
    if (game()->state_name() != "TO_PICKUP") {
        *r = kv::str_format("the offer was not accepted from the phone (state %s)", game()->state_name().c_str());
        co_return;
    }
    // Returns at once if the phone is already in Courses after the accept; otherwise the tile is
    // pressed.
    co_await s.open_app(d, "courses", r);
}

std::string ex_phone_courses(UiSweep&) {
    PhoneModel* p = UiSweep::phone();
    PhoneAppRef app = p != nullptr ? p->app(CoursesApp::APP_ID) : nullptr;
    const auto* courses = dynamic_cast<const CoursesApp*>(app.get());
    // The panel is tested before the app on screen, so the text names what Courses shows instead
    // of the ride, or "none" when the app is missing or of another class.
    if (courses == nullptr || courses->panel_name != CoursesApp::PANEL_RIDE)
        return kv::str_format("Courses does not show the ride (panel %s)",
                              courses != nullptr ? courses->panel_name.c_str() : "none");
    return UiSweep::expect_app("courses");
}

kv::Task op_phone_messages(UiSweep& s, InputDriver& d, std::string* r) {
    if ((*r = app_built("messages")) != "") co_return;
    co_await s.reach_app(d, "messages", r);
    if (!r->empty()) co_return;
    // The button's name is built from the thread's id, so the lookup does not depend on the label
    // the player sees.
    kv::Button* open = app_button(std::string("Open_") + ThreadStore::TIPS_ID);
    if (open == nullptr) {
        *r = "Messages lists no « Astuces » thread";
        co_return;
    }
    bool sent = false;
    co_await s.steps.press(open, &sent);
    if (!sent) {
        *r = kv::str_format("%s could not open the thread", d.name());
        co_return;
    }
    // The reply buttons are looked up after the thread has had time to open; before that the list
    // is still on screen.
    co_await s.frames(UiSweep::SETTLE_FRAMES);
    kv::Button* yes = app_button(std::string("Reply_") + ThreadStore::REPLY_YES);
    if (yes == nullptr) {
        *r = "the thread shows no « Oui » reply";
        co_return;
    }
    // Counted after the thread is open and right before the reply, so lines added by the opening
    // itself are not taken for the answer. If it holds 4 bubbles here, the expectation needs at
    // least 5.
    s.noted = bubble_count(ThreadStore::TIPS_ID);
    co_await s.steps.press(yes, &sent);
    if (!sent) {
        *r = kv::str_format("%s could not press « Oui »", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_phone_messages(UiSweep& s) {
    if (bubble_count(ThreadStore::TIPS_ID) <= int(s.noted)) return "the reply added no line to the thread";
    return UiSweep::expect_app("messages");
}

kv::Task op_phone_map(UiSweep& s, InputDriver& d, std::string* r) {
    if ((*r = app_built("map")) != "") co_return;
    co_await s.reach_app(d, "map", r);
    if (!r->empty()) co_return;
    // The map app gets a wait of its own on top of the settling in open_app, before its toggle is
    // searched for.
    co_await s.frames(UiSweep::MAP_APP_SETTLE_FRAMES);
    kv::Button* toggle = app_button("Layer_congestion");
    if (toggle == nullptr) {
        *r = "Carte shows no traffic toggle";
        co_return;
    }
    auto* state = Ui::instance() != nullptr ? dynamic_cast<MapState*>(Ui::instance()->map_state.get()) : nullptr;
    // The layer is noted as 1.0 or 0.0, values a double holds exactly, so the later comparison
    // with == is sound. A missing state is noted as 0.0, and the expectation fails on it by
    // itself.
    s.noted = state != nullptr && state->is_layer_on("congestion") ? 1.0 : 0.0;
    bool sent = false;
    co_await s.steps.press(toggle, &sent);
    if (!sent) {
        *r = kv::str_format("%s could not press the toggle", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
}

// No input is tried inside the app: arriving there through its tile is the whole test.
kv::Task op_phone_wallet(UiSweep& s, InputDriver& d, std::string* r) {
    if ((*r = app_built("wallet")) != "") co_return;
    co_await s.reach_app(d, "wallet", r);
}

kv::Task op_phone_settings(UiSweep& s, InputDriver& d, std::string* r) {
    if ((*r = app_built("settings")) != "") co_return;
    co_await s.reach_app(d, "settings", r);
    if (!r->empty()) co_return;
    SettingsRows::ToggleRow* row = toggle_row(UiSweep::phone_screen(), REDUCED_MOTION);
    // The row and its check box are both needed, since the press goes to the box and not to the
    // row.
    if (row == nullptr || row->check == nullptr) {
        *r = "Réglages shows no reduced-motion switch";
        co_return;
    }
    // Noted before the press, because the test asks for a change and not for a given value: it
    // works whether the setting starts on or off.
    s.noted = setting_on(REDUCED_MOTION) ? 1.0 : 0.0;
    bool sent = false;
    co_await s.steps.press(row->check, &sent);
    if (!sent) {
        *r = kv::str_format("%s could not press the switch", d.name());
        co_return;
    }
    co_await s.frames(UiSweep::SETTLE_FRAMES);
}

std::string ex_phone_settings(UiSweep& s) {
    if ((setting_on(REDUCED_MOTION) ? 1.0 : 0.0) == s.noted) return "the switch did not change the setting";
    return UiSweep::expect_app("settings");
}

} // namespace

// --- the phone's shared steps ---

kv::Task UiSweep::open_phone(InputDriver& d, std::string* r) {
    // The guard is cleared first, then the view is checked, so a phone that is already open is a
    // failure here; reach_phone is the way in from an unknown state.
    SweepSteps::clear_notification_guard();
    if (!SweepSteps::is_driving()) {
        *r = "the phone must open from the driving view, and something is open over it";
        co_return;
    }
    if (!d.open_phone(hud())) {
        *r = kv::str_format("%s has no input that opens the phone", d.name());
        co_return;
    }
    // Waits in seconds, not frames, for the phone's slide. The check after it rejects only the
    // CLOSED state, so a phone still on its way up passes.
    co_await wait_s(SLIDE_WAIT_S);
    if (phone_closed()) *r = kv::str_format("the phone stayed closed after the %s input", d.name());
}

kv::Task UiSweep::close_phone(InputDriver&, int depth, std::string* r) {
    // The driver argument is unused, as the steps object holds its own. The parameter keeps the
    // signature in line with the other shared steps.
    co_await steps.back_until(
        depth, [] { return phone_closed(); }, r);
}

kv::Task UiSweep::reach_phone(InputDriver& d, std::string* r) {
    // The close is done by code and costs no input. Both waits let it finish, so that open_phone
    // starts from a closed phone and the driver's input is what opens it.
    if (PhoneModel* p = phone()) p->close();
    co_await frames(SETTLE_FRAMES);
    co_await wait_s(SLIDE_WAIT_S);
    co_await open_phone(d, r);
}

kv::Task UiSweep::open_app(InputDriver& d, const std::string& app_id, std::string* r) {
    PhoneModel* p = phone();
    // Already in the wanted app: no press, no failure. Pressing on would fail, as the tiles are
    // looked for under Home.
    if (p != nullptr && p->current_app() == app_id) co_return;
    kv::Node* screen = phone_screen();
    // Tiles are found by name: "wallet" looks for "Tile_wallet". A node of that name that is not a
    // control counts as no tile.
    auto* tile = screen != nullptr ? dynamic_cast<kv::Control*>(screen->find_child("Tile_" + app_id, true)) : nullptr;
    if (tile == nullptr) {
        *r = kv::str_format("Home has no tile for %s", app_id.c_str());
        co_return;
    }
    bool sent = false;
    co_await steps.press(tile, &sent);
    if (!sent) {
        *r = kv::str_format("%s could not press the tile of %s", d.name(), app_id.c_str());
        co_return;
    }
    co_await frames(SETTLE_FRAMES);
    // Read again after the frames. A phone that is gone gives an empty name, which fails the
    // comparison and is shown as '' in the text.
    p = phone();
    const std::string now = p != nullptr ? p->current_app() : "";
    if (now != app_id)
        *r = kv::str_format("the %s input did not open %s (the phone shows '%s')", d.name(), app_id.c_str(),
                            now.c_str());
}

kv::Task UiSweep::reach_app(InputDriver& d, const std::string& app_id, std::string* r) {
    co_await reach_phone(d, r);
    // The app is tried only if the phone opened, so *r keeps the earlier and more telling failure.
    if (r->empty()) co_await open_app(d, app_id, r);
}

std::string UiSweep::expect_app(const std::string& app_id) {
    PhoneModel* p = phone();
    const std::string now = p != nullptr ? p->current_app() : "";
    if (now != app_id) return kv::str_format("the phone shows '%s', not %s", now.c_str(), app_id.c_str());
    return "";
}

std::string UiSweep::expect_home() {
    PhoneModel* p = phone();
    // Home is an open phone with no current app, so two things can be wrong and each has its own
    // text.
    if (p == nullptr || p->state() == PhoneState::CLOSED) return "the phone is closed";
    if (!p->current_app().empty())
        return kv::str_format("the phone is in the app %s, not at Home", p->current_app().c_str());
    return "";
}

std::map<std::string, UiSweep::Ops> UiSweep::phone_ops() {
    // The depth given to leave_phone_app covers the levels the operation went down: an app over
    // Home is 2, and phone_messages has 3 for the thread opened inside its app.
    return {
        {"phone_home", {op_phone_home, ex_phone_home, leave_phone_app(2)}},
        {"phone_courses", {op_phone_courses, ex_phone_courses, leave_phone_app(2)}},
        {"phone_messages", {op_phone_messages, ex_phone_messages, leave_phone_app(3)}},
        {"phone_map",
         {op_phone_map,
          [](UiSweep& s) -> std::string {
              // Looked up afresh instead of kept from the operation, where frames have passed.
              // Noted 1.0 and now 0.0 is a flip, and so is the reverse; equal values mean the
              // press did nothing.
              auto* state =
                  Ui::instance() != nullptr ? dynamic_cast<MapState*>(Ui::instance()->map_state.get()) : nullptr;
              if (state == nullptr || (state->is_layer_on("congestion") ? 1.0 : 0.0) == s.noted)
                  return "the layer did not flip";
              return expect_app("map");
          },
          [](UiSweep& s, InputDriver& d, std::string* r) -> kv::Task {
              // The layer is switched on by code before leaving, whichever way the press turned
              // it, so the steps after this one find it shown.
              if (Ui* hub = Ui::instance())
                  if (auto* state = dynamic_cast<MapState*>(hub->map_state.get())) state->set_layer("congestion", true);
              co_await s.close_phone(d, 2, r);
          }}},
        {"phone_wallet", {op_phone_wallet, [](UiSweep&) { return expect_app("wallet"); }, leave_phone_app(2)}},
        {"phone_settings", {op_phone_settings, ex_phone_settings, leave_phone_app(2)}},
    };
}

} // namespace korvane
