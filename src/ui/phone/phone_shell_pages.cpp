// PhoneShell: the home page (recents, tiles, the history button) and the history page.
#include <algorithm>
#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "src/audio/ui_sound.h"
#include "src/core/strings.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_icons.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/phone/phone_model.h"
#include "src/ui/phone/phone_shell.h"

namespace korvane {

namespace {

// Rounds to the nearest whole pixel, halves away from zero, so 12.5 gives 13 and 12.4 gives 12.
// Token spaces and radii pass through it to keep gaps and edges on whole pixels.
int px(double v) { return int(std::lround(v)); }

// Both pages start from this. The scroll takes no focus itself, so directional navigation lands on
// the buttons inside, and follow_focus keeps the focused one in view.
std::unique_ptr<kv::ScrollContainer> page_scroll(const char* name) {
    auto scroll = std::make_unique<kv::ScrollContainer>(name);
    scroll->follow_focus = true;
    scroll->focus_mode = kv::FocusMode::NONE;
    return scroll;
}

// The parent owns the margin and the returned pointer only borrows it. It ignores the mouse so
// that its empty border doesn't catch input meant for what lies around it.
kv::MarginContainer* add_margin(kv::Node* parent, const char* name, float m) {
    auto* margin = parent->add_new_child<kv::MarginContainer>(name);
    margin->set_margin_all(m);
    margin->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    margin->mouse_filter = kv::MouseFilter::IGNORE;
    return margin;
}

} // namespace

// Counts above BADGE_MAX_SHOWN collapse to one short text and negative ones are shown as zero: 12
// gives "9+", 9 gives "9", -3 gives "0".
std::string PhoneShell::badge_text(int count) {
    return count > BADGE_MAX_SHOWN ? std::to_string(BADGE_MAX_SHOWN) + "+" : std::to_string(std::max(count, 0));
}

// The usable width is the phone's logical width less one "lg" space on each side, the same space
// build_home_() gives its margin. Change the two together or the tiles no longer fit the column.
glm::vec2 PhoneShell::tile_size() const {
    const float w = float(UiTunables::PHONE_LOGICAL_WIDTH_PX - 2.0 * tokens_.space("lg"));
    if (list_layout()) return {w, float(tokens_.target_min_px())};
    const float g = float(px(tokens_.space("md")));
    // Two gaps are taken off because three columns have two gaps between them; another column
    // count would need another factor here. Rounding down keeps the row within w: with w = 341 and
    // g = 11, (341 - 22) / 3 is 106.33, so the side is 106 and the row takes 340.
    const float side = std::floor((w - 2.f * g) / float(UiTunables::PHONE_HOME_COLUMNS));
    return {side, side};
}

// The tiles' own state looks over the ghost style (its focus look stays).
std::shared_ptr<kv::Theme> PhoneShell::tile_theme_() {
    // The boxes are registered under BUTTON_GHOST, so they reach only buttons of that variation
    // below the node that holds this theme. build_tile_() must keep using it for these looks to
    // apply.
    auto theme = std::make_shared<kv::Theme>();
    static constexpr const char* STATES[] = {"normal", "hover", "pressed", "hover_pressed", "disabled"};
    for (const char* state : STATES) {
        auto box = std::make_shared<kv::StyleBox>();
        box->bg_color = tokens_.color("raised");
        // The view makes the comparisons below compare the text; two plain char pointers would be
        // compared by address.
        const std::string_view s = state;
        const bool strong = s == "hover" || s == "pressed" || s == "hover_pressed";
        box->border_color = tokens_.color(strong ? "outline" : "line");
        box->set_border_width_all(float(px(tokens_.line_hair)));
        box->set_corner_radius_all(float(px(tokens_.radius)));
        box->anti_aliased = true;
        theme->set_stylebox(BrandTheme::BUTTON_GHOST, state, box);
    }
    return theme;
}

// The select sound depends on open_app() returning true, so a refused press or an absent model
// makes no sound here.
void PhoneShell::press_app_(const std::string& id) {
    PhoneModel* m = model_();
    if (m != nullptr && m->open_app(id)) UiSound::fire("select");
}

std::unique_ptr<kv::Button> PhoneShell::build_tile_(const std::string& id, const std::string& title_key,
                                                    const std::string& icon, int badge, bool locked,
                                                    const std::string& hint_key) {
    const bool list = list_layout();
    auto tile = UiKit::button("", BrandTheme::BUTTON_GHOST);
    tile->set_name("Tile_" + id);
    tile->focus_mode = kv::FocusMode::ALL;
    tile->set_custom_minimum_size(tile_size());
    // Long titles and hints must not paint outside the fixed tile size, above all in the square
    // layout.
    tile->clip_contents = true;

    auto* content = tile->add_new_child<kv::MarginContainer>("TileContent");
    content->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    content->set_margin_all(float(px(tokens_.space(list ? "md" : "xs"))));
    // The content covers the whole tile, so it has to let the mouse through or the button beneath
    // would not get its hover and press.
    content->mouse_filter = kv::MouseFilter::IGNORE;
    const float icon_px = float(tokens_.icon("lg"));
    auto icon_rect = UiIcons::rect(icon, icon_px, tokens_.color(locked ? "muted" : "text"));
    icon_rect->set_name("TileIcon");
    icon_rect->set_h_size_flags(kv::SIZE_SHRINK_CENTER);
    icon_rect->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    auto title =
        UiKit::label(Strings::t(title_key), BrandTheme::LABEL_LABEL, list ? kv::HAlign::LEFT : kv::HAlign::CENTER);
    title->set_name("TileTitle");
    title->set_ellipsis(true);
    title->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    std::unique_ptr<kv::Label> hint;
    // The hint is translated first and then placed into the "phone.locked" sentence as its "hint"
    // argument. Without a key no label is made, and both layouts below test the pointer before
    // adding it.
    if (locked && !hint_key.empty()) {
        hint = UiKit::label(Strings::t("phone.locked", {{"hint", Strings::t(hint_key)}}), BrandTheme::LABEL_CAPTION,
                            list ? kv::HAlign::LEFT : kv::HAlign::CENTER, true);
        hint->set_name("TileHint");
        hint->set_max_lines(2);
        hint->set_ellipsis(true);
        hint->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    }
    // The list puts the icon beside a left-aligned text column that takes the remaining width; the
    // grid stacks icon, title and hint around the tile's centre.
    if (list) {
        auto* row = static_cast<kv::HBox*>(content->add_child(UiKit::hbox(px(tokens_.space("md")))));
        row->add_child(std::move(icon_rect));
        auto* texts = static_cast<kv::VBox*>(row->add_child(UiKit::vbox(px(tokens_.space("xs")))));
        texts->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        texts->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
        texts->add_child(std::move(title));
        if (hint) texts->add_child(std::move(hint));
    } else {
        auto* stack = static_cast<kv::VBox*>(content->add_child(UiKit::vbox(px(tokens_.space("xs")))));
        stack->set_alignment(kv::BoxContainer::Alignment::CENTER);
        stack->add_child(std::move(icon_rect));
        stack->add_child(std::move(title));
        if (hint) stack->add_child(std::move(hint));
    }
    // Locked wins over the badge: a locked tile with a count of 3 is only faded to LOCKED_ALPHA
    // and shows no number.
    if (locked) {
        tile->set_modulate({1.f, 1.f, 1.f, LOCKED_ALPHA});
    } else if (badge > 0) {
        auto* pill = tile->add_new_child<kv::Panel>("TileBadge");
        pill->mouse_filter = kv::MouseFilter::IGNORE;
        auto box = std::make_shared<kv::StyleBox>();
        box->bg_color = tokens_.color("accent");
        box->set_corner_radius_all(float(px(tokens_.radius_max)));
        const float sm = float(tokens_.space("sm")), xs = float(tokens_.space("xs"));
        box->content_margin = {sm, xs, sm, xs};
        box->anti_aliased = true;
        pill->set_stylebox_override(box);
        auto count = UiKit::label(badge_text(badge), BrandTheme::LABEL_CAPTION, kv::HAlign::CENTER);
        count->set_name("TileBadgeText");
        count->set_font_color_override(tokens_.color("on_accent"));
        pill->add_child(std::move(count));
        // Both side anchors sit on the tile's right edge with the same offset, so the pill starts
        // with no width and its content gives it one. Growing towards BEGIN extends it to the
        // left: on a tile 106 wide with xs = 4 the right end stays at 102, whether the text is "1"
        // or "9+".
        pill->set_anchor(kv::Side::LEFT, 1.f);
        pill->set_anchor(kv::Side::RIGHT, 1.f);
        pill->set_offset(kv::Side::LEFT, -xs);
        pill->set_offset(kv::Side::RIGHT, -xs);
        pill->set_offset(kv::Side::TOP, xs);
        pill->set_offset(kv::Side::BOTTOM, xs);
        pill->grow_horizontal = kv::GrowDirection::BEGIN;
    }
    // Locked tiles are connected too and are not disabled, so they keep focus and presses;
    // open_app() decides what happens. The id is copied because the press comes long after this
    // call has returned.
    tile->pressed.connect(tile->lifetime(), [this, id] { press_app_(id); });
    return tile;
}

std::unique_ptr<kv::Control> PhoneShell::build_home_() {
    // The model may be null. The page is then still complete, with the empty recents text, no
    // tiles and the history button, so callers need no check of their own.
    PhoneModel* m = model_();
    const bool list = list_layout();
    // Already rounded here, so the int casts below lose nothing.
    const float lg = float(px(tokens_.space("lg"))), sm = float(px(tokens_.space("sm")));
    auto scroll = page_scroll("HomeScroll");
    auto* margin = add_margin(scroll.get(), "HomeMargin", lg);
    auto* column = static_cast<kv::VBox*>(margin->add_child(UiKit::vbox(int(lg))));
    column->set_name("HomeColumn");
    column->set_h_size_flags(kv::SIZE_EXPAND_FILL);

    auto* recents = static_cast<kv::VBox*>(column->add_child(UiKit::vbox(int(sm))));
    recents->set_name("Recents");
    recents->add_child(UiKit::label(Strings::t("phone.recents"), BrandTheme::LABEL_CAPTION));
    const std::vector<std::string> ids = m != nullptr ? m->recents_for_home() : std::vector<std::string>{};
    if (ids.empty()) {
        recents->add_child(UiKit::label(Strings::t("phone.recents.empty"), BrandTheme::LABEL_MUTED));
    } else {
        // Held as a plain Control because the two layouts need different box types; all that
        // follows works on either. Rows stack in the list and share the width side by side in the
        // grid.
        std::unique_ptr<kv::Control> row;
        if (list)
            row = UiKit::vbox(int(sm));
        else
            row = UiKit::hbox(int(sm));
        row->set_name("RecentsRow");
        // Set on the row and not on the page, so the icon tint stays with the recent apps and
        // doesn't reach the history button, which uses the same ghost style.
        auto icon_theme = std::make_shared<kv::Theme>();
        icon_theme->set_color(BrandTheme::BUTTON_GHOST, "icon_color", tokens_.color("text"));
        row->set_theme(icon_theme);
        const float icon_px = float(tokens_.icon("sm"));
        for (const std::string& id : ids) {
            const PhoneAppRef app = m->app(id);
            auto b = UiKit::button(Strings::t(app->title_key), BrandTheme::BUTTON_GHOST);
            b->set_name("Recent_" + id);
            b->set_icon(UiIcons::texture(app->icon_id));
            b->set_icon_size({icon_px, icon_px});
            b->set_ellipsis(true);
            b->set_h_size_flags(kv::SIZE_EXPAND_FILL);
            if (list) b->set_custom_minimum_size({0.f, float(tokens_.target_min_px())});
            // The id is captured by value: the loop variable refers into ids, which is gone once
            // the page is built.
            b->pressed.connect(b->lifetime(), [this, id] { press_app_(id); });
            row->add_child(std::move(b));
        }
        UiKit::wire_sounds(row.get(), false);
        recents->add_child(std::move(row));
    }

    auto* tiles = column->add_new_child<kv::GridContainer>("Tiles", list ? 1 : UiTunables::PHONE_HOME_COLUMNS);
    const int g = px(tokens_.space("md"));
    // Must stay the same rounded "md" space that tile_size() subtracts, or three squares and their
    // gaps would no longer add up to the page's width.
    tiles->set_separation(g, g);
    tiles->mouse_filter = kv::MouseFilter::IGNORE;
    // One theme on the grid serves all the tiles, so the state boxes are built once per page and
    // not once per tile.
    tiles->set_theme(tile_theme_());
    if (m != nullptr)
        for (const PhoneModel::Tile& t : m->tiles())
            tiles->add_child(build_tile_(t.id, t.title_key, t.icon, t.badge, t.locked, t.hint_key));
    UiKit::wire_sounds(tiles, false);

    auto history = UiKit::button(Strings::t("phone.history"), BrandTheme::BUTTON_GHOST);
    history->set_name("HistoryButton");
    if (list) history->set_custom_minimum_size({0.f, float(tokens_.target_min_px())});
    history->pressed.connect(history->lifetime(), [this] { show_history_(); });
    column->add_child(std::move(history));
    return scroll;
}

std::unique_ptr<kv::Control> PhoneShell::build_history_() {
    NotificationCenter* c = centre_();
    const float lg = float(px(tokens_.space("lg"))), sm = float(px(tokens_.space("sm")));
    auto scroll = page_scroll("HistoryScroll");
    auto* margin = add_margin(scroll.get(), "HistoryMargin", lg);
    auto* column = static_cast<kv::VBox*>(margin->add_child(UiKit::vbox(int(sm))));
    column->set_name("HistoryColumn");
    column->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    column->add_child(UiKit::label(Strings::t("phone.history"), BrandTheme::LABEL_TITLE));
    std::vector<NotificationRef> entries = c != nullptr ? c->history() : std::vector<NotificationRef>{};
    // The list is turned round before it is cut, so the cut drops the entries that history()
    // returned first. With five entries 1 to 5 and a bound of 3, the page shows 5, 4, 3; cutting
    // first would leave 3, 2, 1.
    std::reverse(entries.begin(), entries.end());
    if (entries.size() > size_t(UiTunables::HISTORY_MAX)) entries.resize(size_t(UiTunables::HISTORY_MAX));
    // Past this return the centre is known to exist, since entries can only come from it. The loop
    // below relies on that when it uses c without a check.
    if (entries.empty()) {
        column->add_child(UiKit::label(Strings::t("phone.history.empty"), BrandTheme::LABEL_MUTED));
        return scroll;
    }
    // Shared by all the entries and keyed to the list button style that their titles use.
    auto icon_theme = std::make_shared<kv::Theme>();
    icon_theme->set_color(BrandTheme::BUTTON_LIST, "icon_color", tokens_.color("muted"));
    const float icon_px = float(tokens_.icon("sm"));
    for (const NotificationRef& n : entries) {
        // An empty reference is skipped but has already counted towards HISTORY_MAX, so the page
        // can show fewer entries than the bound.
        if (!n) continue;
        auto* entry = static_cast<kv::Panel*>(column->add_child(UiKit::panel(BrandTheme::PANEL_RAISED)));
        entry->set_name("HistoryEntry");
        auto* stack = static_cast<kv::VBox*>(entry->add_child(UiKit::vbox(0)));
        auto title = UiKit::button(n->title, BrandTheme::BUTTON_LIST);
        title->set_name("HistoryTitle");
        // Kinds without an icon of their own fall back to DEFAULT_ICON, so each title has an icon
        // id to look up.
        const std::string icon = c->kind_icon(n->kind).icon;
        title->set_icon(UiIcons::texture(icon.empty() ? NotificationCenter::DEFAULT_ICON : icon));
        title->set_icon_size({icon_px, icon_px});
        title->set_ellipsis(true);
        title->set_theme(icon_theme);
        // Only a link that names an app makes the title act. The others stay buttons for the same
        // look but leave the focus order, so keyboard and gamepad don't stop on an entry that does
        // nothing.
        if (n->link && !n->link->app_id.empty()) {
            // Copied so that the handler doesn't depend on the notification, which may be gone by
            // the time of the press.
            const PhoneNotification::Link link = *n->link;
            title->pressed.connect(title->lifetime(), [this, link] {
                // Model and centre are looked up at the press and not captured, and each is
                // checked on its own: without a model the app's notifications are still marked
                // read.
                if (PhoneModel* m = model_()) m->open_link(link);
                if (NotificationCenter* centre = centre_()) centre->mark_read(link.app_id);
            });
        } else {
            title->focus_mode = kv::FocusMode::NONE;
        }
        stack->add_child(std::move(title));
        // Each line gets its own label and is shortened with an ellipsis, so a long line doesn't
        // widen the page.
        for (const std::string& line : n->lines) {
            auto l = UiKit::label(line, BrandTheme::LABEL_MUTED);
            l->set_ellipsis(true);
            stack->add_child(std::move(l));
        }
    }
    return scroll;
}

} // namespace korvane
