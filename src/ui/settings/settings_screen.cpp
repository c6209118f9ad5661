// SettingsScreen: the nodes, layout, the page list, showing a page, the focus grid, the
// registry and token changes, closing. The text view, the licence and input are in
// settings_screen_text.cpp.
#include "src/ui/settings/settings_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/button_group.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "src/audio/ui_sound.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/settings/settings_page.h"
#include "src/ui/settings/settings_registry.h"
#include "src/ui/settings/settings_rows.h"
#include "src/ui/settings/ui_settings.h"

namespace korvane {

namespace {

// The parent owns the child from here on; the typed pointer handed back is only borrowed.
template <class T> T* add(kv::Node* parent, std::unique_ptr<T> child) {
    return static_cast<T*>(parent->add_child(std::move(child)));
}

// Spacing goes to whole pixels, halves rounding up: a token of 7.5 gives a gap of 8.
int gap(const Tokens& t, const char* name) { return static_cast<int>(std::lround(t.space(name))); }

} // namespace

SettingsScreen::SettingsScreen() : kv::CanvasLayer(NODE_NAME, LAYER_NUMBER) { set_pause_mode(kv::PauseMode::ALWAYS); }

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::make_unique<SettingsScreen>(); });
}

// Null when there is no Ui or its settings object is not a UiSettings. The callers accept that:
// the page list stays empty and opening a page by id returns false.
SettingsRegistry* SettingsScreen::registry_() const {
    if (Ui* ui = Ui::instance())
        if (auto* s = dynamic_cast<UiSettings*>(ui->settings.get())) return s->registry();
    return nullptr;
}

// Holds the token values that need the rows made anew. on_tokens_changed_ compares it with
// `built_with_` to choose between a mere layout and a full rebuild.
SettingsScreen::Signature SettingsScreen::signature_() const {
    return {tokens_.reference_height, tokens_.text_scale, static_cast<int>(tokens_.profile_kind)};
}

kv::Button* SettingsScreen::page_button(const std::string& page_id) const {
    for (const auto& [id, b] : page_buttons)
        if (id == page_id) return b;
    return nullptr;
}

MotionRecord SettingsScreen::last_motion() const { return UiMotion::last(safe_frame_); }

// Defers `fn` through the tree's queue and drops it if the screen has died by then, so callers may
// capture `this`. Outside a tree nothing is queued.
void SettingsScreen::later_(std::function<void()> fn) {
    kv::SceneTree* t = tree();
    if (t == nullptr) return;
    t->call_deferred([fn = std::move(fn), token = lifetime().token()] {
        if (!token.expired()) fn();
    });
}

// A node leaves the tree now and is freed at the end of the frame: it may be the button
// whose press is being handled.
void SettingsScreen::retire_(kv::Node* node) {
    if (node == nullptr || node->parent() == nullptr) return;
    retired_.push_back(node->parent()->remove_child(node));
    // Only the first retired node queues the clearing; those that follow join the same batch.
    // Retiring five page buttons in a row queues one call, which frees all five.
    if (retired_.size() == 1) later_([this] { retired_.clear(); });
}

// --- opening ---

void SettingsScreen::_enter_tree() {
    kv::CanvasLayer::_enter_tree();
    add_to_group(GROUP);
    // Entering the tree a second time must not build the nodes or connect the signals again.
    if (built_) return;
    built_ = true;
    build_();
    layout_();
    // Taken after layout_(), which may have replaced `tokens_` with fresher ones; an earlier
    // signature could cause a needless rebuild at the next token change.
    built_with_ = signature_();
    if (Ui* ui = Ui::instance()) {
        ui->tokens_changed.connect(lifetime(), [this] { on_tokens_changed_(); });
        ui->insets_changed.connect(lifetime(), [this](Insets) {
            if (!closed_flag_) layout_();
        });
    }
    if (SettingsRegistry* r = registry_()) r->changed.connect(lifetime(), [this] { on_registry_changed_(); });
    set_process_input(true);
    fill_pages_();
    if (!page_buttons.empty()) open_page(page_buttons.front().first);
    later_([this] { focus_first(); });
    // The fade runs towards alpha 1, so the frame is first made fully transparent while its colour
    // is kept.
    glm::vec4 m = safe_frame_->modulate();
    m.a = 0.f;
    safe_frame_->set_modulate(m);
    UiMotion::fade(safe_frame_, 1.f, tokens_);
}

// Makes the fixed nodes once and leaves their sizes to layout_(). Page buttons come later from
// fill_pages_() and rows from show_page_(), since both are replaced while the screen lives.
void SettingsScreen::build_() {
    tokens_ = UiKit::tokens_of(this);

    backdrop_ = UiKit::add_backdrop(this, kv::MouseFilter::STOP);
    backdrop_->resized.connect(backdrop_->lifetime(), [this] {
        if (!closed_flag_) layout_();
    });

    safe_frame_ = UiKit::add_safe_frame(this);

    auto* center = safe_frame_->add_new_child<kv::CenterContainer>("Center");
    center->set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    center->mouse_filter = kv::MouseFilter::IGNORE;

    column_ = add(center, UiKit::vbox(gap(tokens_, "lg")));
    column_->set_name("Column");

    auto* header = add(column_, UiKit::hbox(0));
    header->set_name("Header");
    title_label = add(header, UiKit::label(Strings::t("settings.title"), BrandTheme::LABEL_TITLE));
    title_label->set_name("Title");

    body_ = add(column_, UiKit::hbox(gap(tokens_, "xl")));
    body_->set_name("Body");
    body_->set_v_size_flags(kv::SIZE_EXPAND_FILL);

    pages_scroll_ = body_->add_new_child<kv::ScrollContainer>("PagesScroll");
    pages_scroll_->follow_focus = true;
    pages_scroll_->mouse_filter = kv::MouseFilter::PASS;
    pages_ = add(pages_scroll_, UiKit::vbox(gap(tokens_, "sm")));
    pages_->set_name("Pages");

    // layout_() casts `content_` to kv::Panel without a check, so this node has to stay a panel.
    content_ = add(body_, UiKit::panel(BrandTheme::PANEL_SURFACE));
    content_->set_name("Content");
    content_->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    content_->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    content_->mouse_filter = kv::MouseFilter::PASS;

    scroll = content_->add_new_child<kv::ScrollContainer>("Scroll");
    scroll->follow_focus = true;
    scroll->mouse_filter = kv::MouseFilter::PASS;
    scroll->set_v_size_flags(kv::SIZE_EXPAND_FILL);
    scroll->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    rows = add(scroll, UiKit::vbox(gap(tokens_, "sm")));
    rows->set_name("Rows");

    auto* footer = add(column_, UiKit::hbox(0));
    footer->set_name("Footer");
    back_button = add(footer, UiKit::button(Strings::t("menu.back"), BrandTheme::BUTTON_GHOST));
    back_button->set_name("BackButton");
    back_button->focus_mode = kv::FocusMode::ALL;
    back_button->pressed.connect(back_button->lifetime(), [this] { close(); });
    UiKit::wire_sounds(back_button, false);
}

// May run any number of times: it only sets sizes, colours, theme and gaps on existing nodes. It
// also refreshes `tokens_`, which the rest of the screen reads.
void SettingsScreen::layout_() {
    if (!built_) return;
    Ui* ui = Ui::instance();
    if (ui) tokens_ = ui->tokens_for(this);
    const Tokens& t = tokens_;
    const kv::Gui* g = backdrop_->gui();
    const glm::vec2 screen = g ? g->size() : backdrop_->size();
    const glm::vec2 frame = UiKit::fit_safe_frame(safe_frame_, UiKit::insets_of(backdrop_), screen);

    // The column takes the wanted width but never more than the safe frame offers: 900 wanted in a
    // frame of 800 gives 800.
    const float width = std::min(frame.x, float(t.px(UiTunables::SETTINGS_WIDTH)));
    column_->set_custom_minimum_size({width, std::floor(frame.y * float(UiTunables::SETTINGS_HEIGHT_SHARE))});
    // The list may take at most 40% of the column, so that the rows keep the larger part: a column
    // of 500 limits it to 200.
    const float pages_w = std::round(std::min(float(t.px(UiTunables::SETTINGS_PAGES_WIDTH)), 0.4f * width));
    const float target = float(t.target_min_px());
    pages_scroll_->set_custom_minimum_size({pages_w, 0.f});
    back_button->set_custom_minimum_size({pages_w, target});
    for (const auto& [id, b] : page_buttons)
        b->set_custom_minimum_size({0.f, target});

    backdrop_->set_color(t.color("bg_scrim"));
    if (ui) safe_frame_->set_theme(ui->theme_for(this));
    // The panel's own margins in whole pixels, so that the rows' text sits on the pixel grid.
    auto* panel = static_cast<kv::Panel*>(content_);
    // The override of an earlier layout is removed first, so that the lookup below starts from the
    // theme's box and not from an already rounded copy. The theme itself was set just before for
    // the same reason.
    panel->set_stylebox_override(nullptr);
    if (std::shared_ptr<kv::StyleBox> base = panel->theme_stylebox("panel")) {
        // A copy is rounded, because the theme's box is shared and other panels may draw with it.
        auto box = std::make_shared<kv::StyleBox>(*base);
        for (float& m : box->content_margin)
            m = std::round(m);
        panel->set_stylebox_override(box);
    }
    column_->set_separation(gap(t, "lg"));
    body_->set_separation(gap(t, "xl"));
    pages_->set_separation(gap(t, "sm"));
    rows->set_separation(gap(t, "sm"));
}

// --- pages ---

void SettingsScreen::fill_pages_() {
    // The old buttons are retired, not destroyed, and the list is emptied before the registry is
    // asked, so that no pointer to a retired button stays in `page_buttons` even when there is no
    // registry.
    for (const auto& [id, b] : page_buttons)
        retire_(b);
    page_buttons.clear();
    page_group_ = std::make_shared<kv::ButtonGroup>();
    SettingsRegistry* r = registry_();
    if (r == nullptr) return;
    for (const auto& page : r->pages()) {
        auto* b = add(pages_, UiKit::list_entry(page->id, Strings::t(page->title_key), tokens_));
        b->set_name("PageButton");
        b->focus_mode = kv::FocusMode::ALL;
        b->set_toggle_mode(true);
        b->set_button_group(page_group_);
        b->set_custom_minimum_size({0.f, float(tokens_.target_min_px())});
        // The handler keeps its own copy of the id, as the page record may be gone from the
        // registry by the time the button is pressed.
        const std::string id = page->id;
        b->pressed.connect(b->lifetime(), [this, id] {
            // Pressing the current page's button may have flipped its toggle, so the marks are
            // restored without rebuilding the rows. While a direct page is shown, the button with
            // the same id does open the registry's own page.
            if (id == current_page_id && !direct_page_)
                mark_pages_();
            else
                open_page(id);
        });
        UiKit::wire_sounds(b);
        page_buttons.emplace_back(page->id, b);
    }
    // `current_page_id` outlives the refill, so the new button of the page on show is marked
    // again.
    mark_pages_();
}

void SettingsScreen::mark_pages_() {
    // A toggle only announces `toggled`: marking is no press.
    for (const auto& [id, b] : page_buttons)
        b->set_pressed(id == current_page_id);
}

bool SettingsScreen::open_page(const std::string& page_id) {
    SettingsRegistry* r = registry_();
    std::shared_ptr<SettingsPage> page = r ? r->page(page_id) : nullptr;
    if (!page) return false;
    // Dropped only once the page is found: a failed call leaves a direct page on show and still
    // remembered.
    direct_page_.reset();
    show_page_(page);
    return true;
}

bool SettingsScreen::open_career_page(const std::shared_ptr<SettingsPage>& page) {
    if (!page) return false;
    // Holding the record keeps it alive and tells on_registry_changed_() to show this very page
    // again instead of looking its id up.
    direct_page_ = page;
    show_page_(page);
    return true;
}

bool SettingsScreen::open_career_page(const std::string& page_id) {
    SettingsRegistry* r = registry_();
    std::shared_ptr<SettingsPage> page = r ? r->page(page_id) : nullptr;
    if (!page || !page->is_career()) return false;
    // This page comes from the registry, so it is followed there by id like any other and no
    // direct record is kept.
    direct_page_.reset();
    show_page_(page);
    return true;
}

std::shared_ptr<SettingsPage> SettingsScreen::current_view_() const {
    // Null as well when the registry has lost the page since it was shown.
    SettingsRegistry* r = registry_();
    return r && !current_page_id.empty() ? r->page(current_page_id) : nullptr;
}

void SettingsScreen::show_page_(const std::shared_ptr<SettingsPage>& page) {
    // Set before the marking, which reads it. A direct page whose id has no button leaves the
    // whole list unmarked.
    current_page_id = page->id;
    mark_pages_();

    // The entry that holds the focus is noted before its row is retired; afterwards the focus
    // owner would no longer be found under `rows`.
    std::string remembered;
    kv::Gui* g = rows->gui();
    if (kv::Control* f = g ? g->focus_owner() : nullptr; f && rows->is_ancestor_of(f))
        if (const auto* id = f->meta_as<std::string>(META_ENTRY)) remembered = *id;

    // retire_() takes the last child out of the box, so the count falls by one each turn and the
    // loop ends.
    while (!rows->children().empty())
        retire_(rows->children().back().get());
    // These are raw pointers into the rows just retired, so they have to go before anything wires
    // the focus again.
    groups_.clear();

    SettingsRegistry* r = registry_();
    std::shared_ptr<SettingsStore> store = r ? r->store_for(*page) : nullptr;
    kv::Control* refocus = nullptr;
    for (const SettingsEntry& e : page->entries) {
        std::unique_ptr<SettingsRows::RowBase> made = SettingsRows::build(e, store, &tokens_, false);
        if (!made) continue;
        auto* row = add(rows, std::move(made));
        std::vector<kv::Control*> group = row->focus_group();
        // Each control of the row carries the entry's id, so the row is recognised at the next
        // rebuild whichever of its controls had the focus.
        for (kv::Control* c : group)
            c->set_meta(META_ENTRY, e.id());
        // A row without focusable controls is still shown but stays out of the grid. wire_focus_()
        // relies on this when it calls front() on a group.
        if (group.empty()) continue;
        // The focus returns to the row's first control, even if it was on the third one before the
        // rebuild.
        if (!remembered.empty() && refocus == nullptr && e.id() == remembered) refocus = group.front();
        groups_.push_back(std::move(group));
    }
    wire_focus_();
    scroll->set_scroll(0.f);
    if (is_text_view_open()) close_text_view();
    if (refocus != nullptr) {
        // Another rebuild can come before the deferred call and free this control; the token is
        // tested before the raw pointer is touched.
        std::weak_ptr<void> alive = refocus->lifetime().token();
        later_([refocus, alive] {
            if (!alive.expired() && refocus->is_inside_tree()) refocus->grab_focus();
        });
    }
}

// --- focus ---

void SettingsScreen::focus_first() {
    if (!is_inside_tree()) return;
    // A direct page may have no button in the list; the first button then takes the focus.
    if (kv::Button* b = page_button(current_page_id)) {
        b->grab_focus();
    } else if (!page_buttons.empty()) {
        page_buttons.front().second->grab_focus();
    } else {
        back_button->grab_focus();
    }
}

// Sets the neighbours of the page buttons, the back button and each row control. It has to run
// again whenever the page list or the rows are replaced, or the remaining controls would lead to
// retired ones. A control named as its own neighbour marks an edge where the focus stays put.
void SettingsScreen::wire_focus_() {
    using kv::Side;
    kv::Control* first_row = groups_.empty() ? nullptr : groups_.front().front();
    kv::Control* current = page_button(current_page_id);
    for (size_t i = 0; i < page_buttons.size(); ++i) {
        kv::Button* b = page_buttons[i].second;
        b->set_focus_neighbor(Side::TOP, i == 0 ? b : page_buttons[i - 1].second);
        b->set_focus_neighbor(Side::BOTTOM, i + 1 == page_buttons.size() ? static_cast<kv::Control*>(back_button)
                                                                         : page_buttons[i + 1].second);
        b->set_focus_neighbor(Side::LEFT, b);
        b->set_focus_neighbor(Side::RIGHT, first_row ? first_row : b);
    }
    back_button->set_focus_neighbor(Side::TOP, page_buttons.empty() ? static_cast<kv::Control*>(back_button)
                                                                    : page_buttons.back().second);
    back_button->set_focus_neighbor(Side::BOTTOM, back_button);
    back_button->set_focus_neighbor(Side::LEFT, back_button);
    back_button->set_focus_neighbor(Side::RIGHT, first_row ? first_row : back_button);

    // Going up from the first row needs some page button, so it falls back to the first; going
    // left is meant for the current page only and has no such fallback.
    kv::Control* page_anchor = current ? current : (page_buttons.empty() ? nullptr : page_buttons.front().second);
    for (size_t j = 0; j < groups_.size(); ++j) {
        const std::vector<kv::Control*>& g = groups_[j];
        // Vertical moves go to the first control of the next group, whatever the column. With
        // groups of 2 and 1 controls, the second control of the first group leads down to the lone
        // control, left to its partner, right to itself and up to the page anchor.
        kv::Control* up = j > 0 ? groups_[j - 1].front() : (page_anchor ? page_anchor : g.front());
        kv::Control* down = j + 1 < groups_.size() ? groups_[j + 1].front() : back_button;
        for (size_t k = 0; k < g.size(); ++k) {
            g[k]->set_focus_neighbor(Side::TOP, up);
            g[k]->set_focus_neighbor(Side::BOTTOM, down);
            g[k]->set_focus_neighbor(Side::LEFT, k > 0 ? g[k - 1] : (current ? current : g[k]));
            g[k]->set_focus_neighbor(Side::RIGHT, k + 1 < g.size() ? g[k + 1] : g[k]);
        }
    }
}

// --- changes ---

void SettingsScreen::on_registry_changed_() {
    if (!is_inside_tree() || closed_flag_) return;
    // The buttons are replaced first, because showing a page marks them and wires them to the
    // rows.
    fill_pages_();
    if (direct_page_) {
        show_page_(direct_page_);
        wire_focus_();
        return;
    }
    if (std::shared_ptr<SettingsPage> view = current_view_()) {
        show_page_(view);
    } else if (!page_buttons.empty()) {
        // The page on show has left the registry, so the first one listed takes its place.
        open_page(page_buttons.front().first);
    } else {
        // With no button left, the back button must lead up to itself and no longer to a retired
        // one.
        wire_focus_();
    }
}

void SettingsScreen::on_tokens_changed_() {
    if (!is_inside_tree() || closed_flag_) return;
    // Has to come before the signature is read, since layout_() is what brings in the new tokens.
    layout_();
    const Signature now = signature_();
    // Colours, gaps and sizes are already applied by the layout; the rows are rebuilt only when
    // the reference height, text scale or profile differs.
    if (now == built_with_) return;
    built_with_ = now;
    on_registry_changed_();
}

// --- closing ---

void SettingsScreen::close() {
    if (closed_flag_) return;
    // Raised before anything else, so that a `closed` handler calling close() again returns at
    // once and the signal goes out once.
    closed_flag_ = true;
    // A row of this screen still waiting for a key would otherwise go on waiting behind a hidden
    // screen.
    if (SettingsRows::BindingsRow* w = SettingsRows::BindingsRow::waiting_row(); w && rows->is_ancestor_of(w))
        w->cancel_wait();
    set_visible(false);
    UiMotion::instant(safe_frame_, "exit");
    UiSound::fire("back");
    closed_.emit();
    // The handlers of `closed` have run by now and may have taken the screen out of the tree,
    // hence the second check.
    if (free_on_close && is_inside_tree()) queue_free();
}

bool SettingsScreen::go_back() {
    if (is_text_view_open())
        close_text_view();
    else
        close();
    return true;
}

} // namespace korvane
