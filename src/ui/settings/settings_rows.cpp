// SettingsRows: the common frame, the factory, and the slider, options, toggle and
// information rows. Action and bindings rows are in settings_rows_actions.cpp.
#include "src/ui/settings/settings_rows.h"

#include <cmath>
#include <cstdio>

#include "engine/io/config_file.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/h_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/switch.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/settings/settings_store.h"

namespace korvane {

namespace {

// Hands the child over to `parent`, which owns it from then on, and returns a plain pointer of the
// child's own type for further setup.
template <class T> T* add(kv::Node* parent, std::unique_ptr<T> child) {
    return static_cast<T*>(parent->add_child(std::move(child)));
}

// Bools count as 1.0 and 0.0 so that the toggle row can test any value against zero; text counts
// as 0.0.
double as_number(const SettingValue& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    return 0.0;
}

std::string value_name(const SettingValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return kv::ConfigFile::value_to_text(v);
}

// Lets an integer match a decimal of the same value, such as 100 and 100.0, which plain equality
// of the variant refuses. Bools are kept out: `as_number` makes true 1.0, and it would otherwise
// match the number 1.
bool same_value(const SettingValue& a, const SettingValue& b) {
    if (a.index() == b.index()) return a == b;
    const bool numbers = !std::holds_alternative<std::string>(a) && !std::holds_alternative<std::string>(b) &&
                         !std::holds_alternative<bool>(a) && !std::holds_alternative<bool>(b);
    return numbers && as_number(a) == as_number(b);
}

int px(const Tokens& t, double share) { return static_cast<int>(std::lround(t.px(share))); }

} // namespace

// --- the common frame ---

SettingsRows::RowBase::RowBase(bool vertical) : kv::BoxContainer("Row", vertical) {}

// The default for rows with at most one control to focus; a row with several, like the options
// row, returns its own list.
std::vector<kv::Control*> SettingsRows::RowBase::focus_group() const {
    if (kv::Control* c = focus_control()) return {c};
    return {};
}

std::string SettingsRows::RowBase::_label_text() const {
    return entry.label_key.empty() ? std::string() : Strings::t(entry.label_key);
}

// The first of three steps: `_begin` sets the entry, store, tokens and `body`, then the row builds
// its controls from these, and `_finish` shows the stored value in them. Building earlier would
// leave the controls without a parent, and finishing earlier would call `_show` on controls that
// do not exist yet.
void SettingsRows::RowBase::_begin(const SettingsEntry& e, std::shared_ptr<SettingsStore> s, const Tokens* t,
                                   bool with_name, bool compact_form) {
    entry = e;
    store = std::move(s);
    // The caller's tokens win, then those of the running interface, then the theme's defaults, so
    // a row can also be built without a `Ui`.
    if (t != nullptr)
        tokens = *t;
    else if (Ui* ui = Ui::instance())
        tokens = ui->tokens();
    else
        tokens = BrandTheme::default_tokens(UiKit::brand());
    compact = compact_form;
    mouse_filter = kv::MouseFilter::IGNORE;
    set_h_size_flags(kv::SIZE_EXPAND_FILL);
    set_separation(static_cast<int>(std::lround(tokens.space(compact ? "sm" : "lg"))));
    set_custom_minimum_size({0.f, static_cast<float>(tokens.target_min_px())});
    // Without a separate box, the row itself is the parent of the controls; the compact form with
    // a name replaces this below.
    body = this;
    if (!with_name) return;
    name_label = add(this, UiKit::label(_label_text(), BrandTheme::LABEL_BODY, kv::HAlign::LEFT, true));
    name_label->set_name("Name");
    name_label->set_vertical_alignment(kv::VAlign::CENTER);
    // In the compact form the controls get a box of their own, so they stay together apart from
    // the name. In the wide form they follow a name with a fixed minimum width.
    if (compact) {
        name_label->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        body = add(this, UiKit::hbox(static_cast<int>(std::lround(tokens.space("sm")))));
        body->set_name("Body");
        body->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    } else {
        name_label->set_custom_minimum_size({float(px(tokens, UiTunables::SETTINGS_LABEL_WIDTH)), 0.f});
        name_label->set_h_size_flags(kv::SIZE_FILL);
    }
}

void SettingsRows::RowBase::_finish() {
    // Rows without a key or a store have no value to follow, so they neither listen nor load
    // anything.
    if (!store || entry.key.empty()) return;
    const std::string key = entry.key;
    // Tied to the row's lifetime, so the store, which may live longer, does not call into a
    // destroyed row. The signal reports every key, hence the comparison.
    store->changed.connect(lifetime(), [this, key](const std::string& changed_key, const SettingValue& value) {
        if (changed_key == key) _show(value);
    });
    // The first value takes the same path as later changes, so the controls need no separate setup
    // for it.
    if (std::optional<SettingValue> v = store->get_value(key)) _show(*v);
}

void SettingsRows::RowBase::_write(const SettingValue& value) {
    if (!store) return;
    if (store->set_value(entry.key, value)) return;
    // The store refused the value, so the control goes back to what is stored: with 0.5 stored and
    // 0.7 refused, a slider returns to 0.5.
    if (std::optional<SettingValue> v = store->get_value(entry.key)) _show(*v);
}

// Runs `fn` after the current call has ended. A row outside the scene tree has nothing to defer
// with and drops `fn`.
void SettingsRows::RowBase::_later(std::function<void()> fn) {
    kv::SceneTree* t = tree();
    if (t == nullptr) return;
    // The token is taken now and tested when the call runs, so `fn` is skipped if the row was
    // destroyed in between.
    t->call_deferred([fn = std::move(fn), token = lifetime().token()] {
        if (!token.expired()) fn();
    });
}

// --- factory ---

std::unique_ptr<SettingsRows::RowBase> SettingsRows::build(const SettingsEntry& entry,
                                                           std::shared_ptr<SettingsStore> store, const Tokens* tokens,
                                                           bool compact) {
    std::unique_ptr<RowBase> row;
    switch (entry.kind) {
    case SettingsEntry::Kind::SLIDER:
        row = slider_row(entry, std::move(store), tokens, compact);
        break;
    case SettingsEntry::Kind::OPTIONS:
        row = options_row(entry, std::move(store), tokens, compact);
        break;
    case SettingsEntry::Kind::TOGGLE:
        row = toggle_row(entry, std::move(store), tokens, compact);
        break;
    case SettingsEntry::Kind::ACTION:
        row = action_row(entry, std::move(store), tokens, compact);
        break;
    case SettingsEntry::Kind::INFO:
        row = info_row(entry, std::move(store), tokens, compact);
        break;
    case SettingsEntry::Kind::BINDINGS:
        row = bindings_row(entry, std::move(store), tokens, compact);
        break;
    }
    // Done after the switch because the row must already contain its controls. A kind matched by
    // no case leaves `row` null, and null is returned.
    if (row) UiKit::wire_sounds(row.get());
    return row;
}

kv::Control* SettingsRows::focus_control_of(const kv::Node* row) {
    // The cast gives null for a null pointer as well as for a node that is not a settings row, so
    // callers can pass any child of a page.
    const auto* r = dynamic_cast<const RowBase*>(row);
    return r ? r->focus_control() : nullptr;
}

std::vector<kv::Control*> SettingsRows::focus_group_of(const kv::Node* row) {
    const auto* r = dynamic_cast<const RowBase*>(row);
    return r ? r->focus_group() : std::vector<kv::Control*>{};
}

// --- slider ---

std::unique_ptr<SettingsRows::SliderRow> SettingsRows::slider_row(const SettingsEntry& entry,
                                                                  std::shared_ptr<SettingsStore> store,
                                                                  const Tokens* tokens, bool compact) {
    auto row = std::make_unique<SliderRow>(compact);
    row->_begin(entry, std::move(store), tokens, true, compact);
    row->build_();
    row->_finish();
    return row;
}

void SettingsRows::SliderRow::build_() {
    slider = body->add_new_child<kv::HSlider>("Slider");
    slider->set_range(entry.range_min, entry.range_max);
    slider->set_step(entry.step);
    slider->focus_mode = kv::FocusMode::ALL;
    slider->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    // The minimum width applies to the wide form only; a compact row may shrink with a narrow
    // page.
    const float wide = compact ? 0.f : float(px(tokens, UiTunables::SETTINGS_SLIDER_MIN));
    slider->set_custom_minimum_size({wide, float(tokens.target_min_px())});
    value_label = add(body, UiKit::label("", BrandTheme::LABEL_MUTED, kv::HAlign::RIGHT));
    value_label->set_name("Value");
    value_label->set_vertical_alignment(kv::VAlign::CENTER);
    value_label->set_custom_minimum_size({float(px(tokens, UiTunables::SETTINGS_VALUE_WIDTH)), 0.f});
    // The slider reports decimals, so the type to write comes from the default: with an integer
    // default of 100, a slider at 120.0 writes the integer 120.
    slider->value_changed.connect(slider->lifetime(), [this](double v) {
        // Set while `_show` moves the slider, so a value coming from the store is not written back
        // to it.
        if (quiet_) return;
        const bool whole = entry.default_value && std::holds_alternative<int64_t>(*entry.default_value);
        if (whole)
            _write(SettingValue(static_cast<int64_t>(std::llround(v))));
        else
            _write(SettingValue(v));
        // Comes after the write, because a refused value has moved the slider back by then and the
        // text must match its final position.
        update_text_();
    });
    // Gives the label a text even when no stored value follows, as in a row without a store.
    update_text_();
}

kv::Control* SettingsRows::SliderRow::focus_control() const { return slider; }

void SettingsRows::SliderRow::_show(const SettingValue& value) {
    quiet_ = true;
    slider->set_value(as_number(value));
    quiet_ = false;
    update_text_();
}

void SettingsRows::SliderRow::update_text_() { value_label->set_text(value_text(entry, slider->value())); }

std::string SettingsRows::SliderRow::value_text(const SettingsEntry& e, double value) {
    char text[64];
    // The no-break space keeps the number and the sign on one line, and the doubled sign prints as
    // one.
    const char* percent_format = "%lld\u00a0%%";
    // With the percent flag the value already is a percentage: 120 gives 120 %. Without it, a
    // range inside 0 to 1 is taken as a share, so 0.35 gives 35 %. Other ranges print the rounded
    // number alone, so 74.6 gives 75.
    if (e.percent)
        std::snprintf(text, sizeof text, percent_format, static_cast<long long>(std::llround(value)));
    else if (e.range_min >= 0.0 && e.range_max <= 1.0)
        std::snprintf(text, sizeof text, percent_format, static_cast<long long>(std::llround(value * 100.0)));
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::llround(value)));
    return text;
}

// --- options ---

std::unique_ptr<SettingsRows::OptionsRow> SettingsRows::options_row(const SettingsEntry& entry,
                                                                    std::shared_ptr<SettingsStore> store,
                                                                    const Tokens* tokens, bool compact) {
    auto row = std::make_unique<OptionsRow>(compact);
    row->_begin(entry, std::move(store), tokens, true, compact);
    row->build_();
    row->_finish();
    return row;
}

void SettingsRows::OptionsRow::build_() {
    choices = body->add_new_child<kv::FlowContainer>("Choices");
    const int gap = static_cast<int>(std::lround(tokens.space("sm")));
    choices->set_separation(gap, gap);
    choices->mouse_filter = kv::MouseFilter::IGNORE;
    choices->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    for (const SettingValue& option : entry.options) {
        auto* b = add(choices, UiKit::button(Strings::t(entry.option_label_key(option)), BrandTheme::BUTTON_GHOST));
        b->set_name("Option_" + value_name(option));
        // The value travels with its button, so `_show` and `active_segment` can match buttons by
        // value and not by position or label.
        b->set_meta(META_OPTION, option);
        b->focus_mode = kv::FocusMode::ALL;
        b->set_custom_minimum_size({0.f, float(tokens.target_min_px())});
        // The option is captured by copy. The press only writes; the highlight is left to `_show`,
        // so it follows the store and not the click.
        b->pressed.connect(b->lifetime(), [this, option] { _write(option); });
        segments.push_back(b);
    }
}

// Focus enters the row at the chosen option. If no value was shown yet or none of the options
// matches it, the first button stands in; null is returned only when the row has no options.
kv::Button* SettingsRows::OptionsRow::active_segment() const {
    if (segments.empty()) return nullptr;
    if (shown_)
        for (kv::Button* b : segments)
            if (const auto* v = b->meta_as<SettingValue>(META_OPTION); v && same_value(*v, *shown_)) return b;
    return segments.front();
}

kv::Control* SettingsRows::OptionsRow::focus_control() const { return active_segment(); }

std::vector<kv::Control*> SettingsRows::OptionsRow::focus_group() const {
    return std::vector<kv::Control*>(segments.begin(), segments.end());
}

void SettingsRows::OptionsRow::_show(const SettingValue& value) {
    // Remembered for `active_segment`, which is asked later, when focus moves to the row.
    shown_ = value;
    for (kv::Button* b : segments) {
        const auto* v = b->meta_as<SettingValue>(META_OPTION);
        const bool chosen = v != nullptr && same_value(*v, value);
        // Every button is set, not just the new choice, so the one chosen before loses its
        // highlight.
        b->set_theme_type_variation(chosen ? BrandTheme::BUTTON_PRIMARY : BrandTheme::BUTTON_GHOST);
    }
}

// --- toggle ---

std::unique_ptr<SettingsRows::ToggleRow> SettingsRows::toggle_row(const SettingsEntry& entry,
                                                                  std::shared_ptr<SettingsStore> store,
                                                                  const Tokens* tokens, bool compact) {
    auto row = std::make_unique<ToggleRow>(compact);
    row->_begin(entry, std::move(store), tokens, true, compact);
    row->build_();
    row->_finish();
    return row;
}

void SettingsRows::ToggleRow::build_() {
    check = body->add_new_child<kv::Switch>("Switch");
    check->focus_mode = kv::FocusMode::ALL;
    check->set_custom_minimum_size(
        {float(px(tokens, UiTunables::SETTINGS_VALUE_WIDTH)), float(tokens.target_min_px())});
    check->set_h_size_flags(compact ? kv::SIZE_EXPAND_FILL : kv::SIZE_FILL);
    check->toggled.connect(check->lifetime(), [this](bool on) {
        // The text follows the switch on every change, even a quiet one; only the write is held
        // back. If the store refuses the write, `_show` resets both switch and text.
        update_text_();
        if (!quiet_) _write(SettingValue(on));
    });
    update_text_();
}

kv::Control* SettingsRows::ToggleRow::focus_control() const { return check; }

void SettingsRows::ToggleRow::_show(const SettingValue& value) {
    quiet_ = true;
    // Any number other than zero turns the switch on, while text turns it off, since `as_number`
    // gives 0.0 for it.
    check->set_pressed(as_number(value) != 0.0);
    quiet_ = false;
    update_text_();
}

void SettingsRows::ToggleRow::update_text_() { check->set_text(Strings::t(check->is_pressed() ? "ui.on" : "ui.off")); }

// --- information ---

std::unique_ptr<SettingsRows::InfoRow> SettingsRows::info_row(const SettingsEntry& entry,
                                                              std::shared_ptr<SettingsStore> store,
                                                              const Tokens* tokens, bool compact) {
    auto row = std::make_unique<InfoRow>(compact);
    // The text is read once, while the row is built. There is no `_finish` here, so the row does
    // not follow the store; a changed text needs a new row.
    const std::string shown = entry.text ? entry.text() : std::string();
    // A name column is made only when there is both a label and a text to put beside it. With just
    // one of them, that one fills the whole row.
    const bool labelled = !entry.label_key.empty() && !shown.empty();
    row->_begin(entry, std::move(store), tokens, labelled, compact);
    // Undoes the minimum height set by `_begin`, since there is nothing to press in this row and
    // it may be as low as its text.
    row->set_custom_minimum_size({0.f, 0.f});
    if (labelled) {
        row->value_label = add(row->body, UiKit::label(shown, BrandTheme::LABEL_MUTED,
                                                       compact ? kv::HAlign::LEFT : kv::HAlign::RIGHT, true));
        row->value_label->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    } else {
        // The text wins over the label. A row with a label and no text, such as the version line
        // of the about page, shows its label here.
        const std::string text = shown.empty() ? row->_label_text() : shown;
        row->value_label =
            add(row->body, UiKit::label(text, entry.emphasis ? BrandTheme::LABEL_TITLE : BrandTheme::LABEL_BODY,
                                        kv::HAlign::LEFT, true));
        row->value_label->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    }
    row->value_label->set_name("Value");
    return row;
}

std::string SettingsRows::InfoRow::_label_text() const {
    if (entry.label_key.empty()) return "";
    // The arguments are asked for at the time of the call, so the label carries the values of that
    // moment; a row without them passes an empty set.
    return Strings::t(entry.label_key, entry.label_args ? entry.label_args() : Strings::Args{});
}

} // namespace korvane
