// SettingsRows: the action row (with its confirmation) and the bindings row (waiting for a
// key or pad button, the conflict box and its swap).
#include <cmath>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/v_box.h"
#include "src/audio/ui_sound.h"
#include "src/core/strings.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/settings/keybindings.h"
#include "src/ui/settings/settings_rows.h"
#include "src/ui/settings/settings_screen.h"
#include "src/ui/settings/settings_store.h"

namespace korvane {

namespace {

// Ownership of the child moves to the parent. The returned pointer only borrows it, typed as T so
// callers can keep configuring the node, and it is valid as long as the parent keeps that child.
template <class T> T* add(kv::Node* parent, std::unique_ptr<T> child) {
    return static_cast<T*>(parent->add_child(std::move(child)));
}

// Rounds to the nearest pixel instead of truncating: a space of 7.6 gives 8, where a plain cast
// would give 7.
int gap(const Tokens& t, const char* name) { return static_cast<int>(std::lround(t.space(name))); }

// What an action runs against outside any settings screen (the phone): the static licence
// view, which opens a screen of its own.
class LooseScreen : public SettingsEntry::Screen {
public:
    void open_licence() override { SettingsScreen::show_licence(); }
};

// Finds the nearest screen by walking from the node itself up through its parents. The
// dynamic_cast crosses from the node type to the Screen interface, so an ancestor qualifies by
// implementing it. The result is never null.
SettingsEntry::Screen* screen_of(kv::Node* node) {
    for (kv::Node* n = node; n != nullptr; n = n->parent())
        if (auto* s = dynamic_cast<SettingsEntry::Screen*>(n)) return s;
    // One shared instance is enough, as it holds no state. Being static, it also outlives the row
    // that asked for it.
    static LooseScreen loose;
    return &loose;
}

// The text stays empty here because refresh() writes it. With no minimum width and the expand
// flag, the two slots share the width of their box.
kv::Button* slot_button(kv::Node* parent, const std::string& device, const Tokens& t) {
    auto* b = add(parent, UiKit::button("", BrandTheme::BUTTON_GHOST));
    b->set_name("Slot_" + device);
    b->focus_mode = kv::FocusMode::ALL;
    b->set_custom_minimum_size({0.f, float(t.target_min_px())});
    b->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    return b;
}

SettingsRows::BindingsRow* g_waiting = nullptr;

} // namespace

// --- action ---

std::unique_ptr<SettingsRows::ActionRow> SettingsRows::action_row(const SettingsEntry& entry,
                                                                  std::shared_ptr<SettingsStore> store,
                                                                  const Tokens* tokens, bool compact) {
    auto row = std::make_unique<ActionRow>(compact);
    // _begin must run before build_, which reads the entry, the tokens and the compact flag. The
    // name label is left out because the button itself carries the entry's label.
    row->_begin(entry, std::move(store), tokens, false, compact);
    row->build_();
    return row;
}

void SettingsRows::ActionRow::build_() {
    const float target = float(tokens.target_min_px());
    // In a compact row (the phone's page) the buttons keep small sides and cut a text still
    // too long with "…", so that no row is wider than the phone.
    const char* look = compact ? BrandTheme::BUTTON_GHOST_TIGHT : BrandTheme::BUTTON_GHOST;
    button = add(this, UiKit::button(Strings::t(entry.label_key), look));
    button->set_ellipsis(compact);
    button->set_name("Action");
    button->focus_mode = kv::FocusMode::ALL;
    button->set_custom_minimum_size({0.f, target});
    button->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    button->pressed.connect(button->lifetime(), [this] { press_(); });
    // The check waits for the end of the frame because, while the focus moves from this button to
    // the cancel button, the new owner may not have it yet. Checking at once could disarm the row
    // in the middle of that move.
    button->focus_exited.connect(button->lifetime(), [this] { _later([this] { check_focus_(); }); });
    if (!entry.confirm) return;
    cancel_button = add(this, UiKit::button(Strings::t("ui.cancel"), look));
    cancel_button->set_ellipsis(compact);
    cancel_button->set_name("Cancel");
    cancel_button->focus_mode = kv::FocusMode::ALL;
    cancel_button->set_custom_minimum_size({0.f, target});
    cancel_button->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    cancel_button->hide();
    cancel_button->pressed.connect(cancel_button->lifetime(), [this] {
        // Disarming comes first, so the focus check queued when the focus leaves this button finds
        // the row unarmed and does nothing.
        set_armed_(false);
        button->grab_focus();
    });
    cancel_button->focus_exited.connect(cancel_button->lifetime(), [this] { _later([this] { check_focus_(); }); });
}

kv::Control* SettingsRows::ActionRow::focus_control() const { return button; }

std::vector<kv::Control*> SettingsRows::ActionRow::focus_group() const {
    std::vector<kv::Control*> group{button};
    if (cancel_button) group.push_back(cancel_button);
    return group;
}

// A confirmed action takes two presses: the first arms the row and returns, the second runs the
// handler. An unconfirmed action skips the arming and runs on the first press.
void SettingsRows::ActionRow::press_() {
    if (entry.confirm && !armed_) {
        set_armed_(true);
        return;
    }
    // Disarms while the row surely still exists. The handler is then copied into a local before it
    // is called, so the callable itself survives even if the call destroys the row and its entry.
    set_armed_(false);
    // The handler may rebuild the page and free this row: nothing of it is used after.
    if (auto run = entry.on_activate) run(screen_of(this));
}

// Also runs for unconfirmed actions, through press_, hence the null test on the cancel button.
void SettingsRows::ActionRow::set_armed_(bool armed) {
    armed_ = armed;
    button->set_theme_type_variation(armed ? BrandTheme::BUTTON_PRIMARY : BrandTheme::BUTTON_GHOST);
    if (cancel_button) cancel_button->set_visible(armed);
}

// Takes back a pending confirmation once the focus has left both buttons, so a later single press
// cannot run the action. Moving between the two buttons keeps the row armed.
void SettingsRows::ActionRow::check_focus_() {
    if (!armed_ || !is_inside_tree()) return;
    if (button->has_focus() || (cancel_button && cancel_button->has_focus())) return;
    set_armed_(false);
}

// --- bindings ---

std::unique_ptr<SettingsRows::BindingsRow> SettingsRows::bindings_row(const SettingsEntry& entry,
                                                                      std::shared_ptr<SettingsStore> store,
                                                                      const Tokens* tokens, bool compact) {
    auto row = std::make_unique<BindingsRow>(compact);
    row->_begin(entry, std::move(store), tokens, true, compact);
    row->build_();
    return row;
}

// Covers a row destroyed without leaving the tree first, for instance one never added to it.
// Without this, waiting_row() would return a dangling pointer.
SettingsRows::BindingsRow::~BindingsRow() {
    if (g_waiting == this) g_waiting = nullptr;
}

SettingsRows::BindingsRow* SettingsRows::BindingsRow::waiting_row() { return g_waiting; }

void SettingsRows::BindingsRow::build_() {
    action = entry.action_id;
    set_name("Row_" + action);
    if (!compact) {
        // Gives the name the height of a slot and pins it to the top, so it stays level with the
        // slots when the conflict box or the note makes the column taller. The width already set
        // is kept.
        name_label->set_custom_minimum_size({name_label->custom_minimum_size().x, float(tokens.target_min_px())});
        name_label->set_v_size_flags(kv::SIZE_SHRINK_BEGIN);
    }
    auto* column = add(body, UiKit::vbox(gap(tokens, "xs")));
    column->set_name("Column");
    column->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    auto* slots = add(column, UiKit::hbox(gap(tokens, "sm")));
    slots->set_name("Slots");
    key_button = slot_button(slots, Keybindings::DEVICE_KEY, tokens);
    pad_button = slot_button(slots, Keybindings::DEVICE_PAD, tokens);
    key_button->pressed.connect(key_button->lifetime(), [this] { slot_pressed_(Keybindings::DEVICE_KEY); });
    pad_button->pressed.connect(pad_button->lifetime(), [this] { slot_pressed_(Keybindings::DEVICE_PAD); });
    // A disabled pad slot is also left out of focus_group().
    pad_button->set_disabled(!Keybindings::rebindable_on(action, Keybindings::DEVICE_PAD));

    confirm_box = add(column, UiKit::vbox(gap(tokens, "xs")));
    confirm_box->set_name("Confirm");
    confirm_box->hide();
    confirm_label = add(confirm_box, UiKit::label("", BrandTheme::LABEL_BODY, kv::HAlign::LEFT, true));
    confirm_label->set_name("ConflictText");
    auto* choices = add(confirm_box, UiKit::hbox(gap(tokens, "sm")));
    choices->set_name("Choices");
    swap_button = add(choices, UiKit::button(Strings::t("controls.swap"), BrandTheme::BUTTON_PRIMARY));
    swap_button->set_name("Swap");
    cancel_button = add(choices, UiKit::button(Strings::t("controls.cancel"), BrandTheme::BUTTON_GHOST));
    cancel_button->set_name("Cancel");
    for (kv::Button* b : {swap_button, cancel_button}) {
        b->focus_mode = kv::FocusMode::ALL;
        b->set_custom_minimum_size({0.f, float(tokens.target_min_px())});
        b->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    }
    swap_button->pressed.connect(swap_button->lifetime(), [this] {
        // Copied before clear_box_ resets pending_, since the swap still needs the device, the
        // other action and the pressed code.
        const std::optional<Pending> p = pending_;
        clear_box_();
        if (p && !p->device.empty() && !p->conflict.empty()) Keybindings::swap(action, p->conflict, p->device, p->code);
        refresh();
        focus_key_later_();
    });
    cancel_button->pressed.connect(cancel_button->lifetime(), [this] {
        clear_box_();
        focus_key_later_();
    });

    note_label =
        add(column, UiKit::label(Strings::t("controls.esc_fixed"), BrandTheme::LABEL_MUTED, kv::HAlign::LEFT, true));
    note_label->set_name("EscNote");
    note_label->hide();

    if (store) {
        // The test accepts the binding keys of other actions too, so this row also follows a
        // change made from another row. Other settings leave it alone.
        store->changed.connect(lifetime(), [this](const std::string& key, const SettingValue&) {
            if (Keybindings::is_setting_key(key)) refresh();
        });
    }
    refresh();
}

// Both slots are rewritten from waiting_device_ and Keybindings. While the pad slot waits, it
// shows the press prompt in the primary style and the key slot shows its current binding; when
// nothing waits, both show their bindings.
void SettingsRows::BindingsRow::refresh() {
    const auto slot_text = [this](const char* device, const char* name_key) {
        const std::string value =
            waiting_device_ == device ? Strings::t("controls.press") : Keybindings::slot_label(action, device);
        return Strings::t(name_key) + UiKit::NO_BREAK_SPACE + ": " + value;
    };
    key_button->set_text(slot_text(Keybindings::DEVICE_KEY, "controls.keyboard"));
    pad_button->set_text(slot_text(Keybindings::DEVICE_PAD, "controls.pad"));
    key_button->set_theme_type_variation(waiting_device_ == Keybindings::DEVICE_KEY ? BrandTheme::BUTTON_PRIMARY
                                                                                    : BrandTheme::BUTTON_GHOST);
    pad_button->set_theme_type_variation(waiting_device_ == Keybindings::DEVICE_PAD ? BrandTheme::BUTTON_PRIMARY
                                                                                    : BrandTheme::BUTTON_GHOST);
}

kv::Control* SettingsRows::BindingsRow::focus_control() const { return key_button; }

std::vector<kv::Control*> SettingsRows::BindingsRow::focus_group() const {
    std::vector<kv::Control*> group{key_button};
    if (!pad_button->disabled()) group.push_back(pad_button);
    return group;
}

// A second press on the waiting slot cancels the wait. A press on the other slot moves the wait
// there, after dropping any open conflict.
void SettingsRows::BindingsRow::slot_pressed_(const std::string& device) {
    if (waiting_device_ == device) {
        cancel_wait();
        return;
    }
    clear_box_();
    begin_wait(device);
}

void SettingsRows::BindingsRow::begin_wait(const std::string& device) {
    // The other row is cancelled before g_waiting is overwritten, so it clears its own state and
    // prompt. Switching device within the same row skips this.
    if (g_waiting != nullptr && g_waiting != this) g_waiting->cancel_wait();
    g_waiting = this;
    waiting_device_ = device;
    note_label->hide();
    set_process_input(true);
    refresh();
}

void SettingsRows::BindingsRow::cancel_wait() {
    if (is_waiting()) end_wait_();
}

void SettingsRows::BindingsRow::end_wait_() {
    waiting_device_.clear();
    if (g_waiting == this) g_waiting = nullptr;
    set_process_input(false);
    // Must follow the clearing of waiting_device_, or the slot would keep showing the prompt.
    refresh();
}

void SettingsRows::BindingsRow::_input(const kv::InputEvent& e) {
    if (!is_waiting()) return;
    if (e.type == kv::InputEvent::Type::KEY) {
        e.consumed = true;
        // Releases and auto-repeats are swallowed but never offered, so a key held down since
        // before the wait cannot bind itself by repeating.
        if (!e.pressed || e.echo) return;
        if (e.code == Keybindings::FIXED_KEY) {
            // Applies to a pad wait as well. The note stays visible until the next wait begins.
            cancel_wait();
            note_label->show();
            return;
        }
        if (waiting_device_ == Keybindings::DEVICE_KEY) offer_(e);
    } else if (e.type == kv::InputEvent::Type::PAD_BUTTON) {
        // Consumed even during a key wait, so a pad button cannot move the focus or press
        // something meanwhile.
        e.consumed = true;
        if (e.pressed && waiting_device_ == Keybindings::DEVICE_PAD) offer_(e);
    }
}

void SettingsRows::BindingsRow::try_rebind(const kv::InputEvent& event) {
    if (!is_waiting()) {
        UiSound::fire("refuse");
        return;
    }
    offer_(event);
}

void SettingsRows::BindingsRow::offer_(const kv::InputEvent& e) {
    // Copied because end_wait_ clears waiting_device_, while the conflict still needs the device.
    // Ending the wait after the rebind lets its refresh show the new binding.
    const std::string device = waiting_device_;
    const Keybindings::RebindResult result = Keybindings::rebind(action, device, &e);
    end_wait_();
    if (result.ok) {
        note_label->hide();
        return;
    }
    UiSound::fire("refuse");
    // A refusal without a conflicting action has nothing to swap, so the sound is the only answer
    // and the old binding stays.
    if (result.conflict.empty()) return;
    pending_ = Pending{device, result.conflict, e.code};
    confirm_label->set_text(
        Strings::t("controls.conflict", {{"action", Strings::t("controls.action." + result.conflict)}}));
    confirm_box->show();
    _later([this] { swap_button->grab_focus(); });
}

void SettingsRows::BindingsRow::clear_box_() {
    pending_.reset();
    confirm_box->hide();
}

void SettingsRows::BindingsRow::focus_key_later_() {
    _later([this] { key_button->grab_focus(); });
}

// Resets the wait by hand rather than through end_wait_, which would also refresh the buttons of a
// row that is leaving. A row out of the tree must not remain the waiting one.
void SettingsRows::BindingsRow::_exit_tree() {
    if (g_waiting == this) {
        g_waiting = nullptr;
        waiting_device_.clear();
        set_process_input(false);
    }
    RowBase::_exit_tree();
}

} // namespace korvane
