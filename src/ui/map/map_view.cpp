/*
 * Runs the life of the district map control: it builds the nodes, listens to the shared state, and
 * decides how much to redraw after each change. begin_view takes the session's district, resets
 * the state and input, and runs full_sequence_ before showing the view; end_view hides it and
 * stops its processing. While active, changes to MapState arrive through on_state_changed_, which
 * rebuilds the static picture for a new zoom step and otherwise moves the pane. Layout, overlay
 * and input steps are called from here in a fixed order.
 */
#include "src/ui/map/map_view.h"

#include <algorithm>

#include "engine/render/viewport.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/theme.h"
#include "src/core/strings.h"
#include "src/district/district_data.h"
#include "src/district/district_graph.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_fonts.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/map/map_layer_registry.h"
#include "src/ui/map/map_state.h"
#include "src/world/route_guide.h"

namespace korvane {

// The role is compared as a string on each draw, and a role outside the five known ones draws
// nothing. The view is held as a plain pointer, without ownership.
MapView::Painter::Painter(std::string name, MapView* view, std::string r)
    : kv::Control(std::move(name)), map(view), role(std::move(r)) {
    mouse_filter = kv::MouseFilter::IGNORE;
}

void MapView::Painter::_draw(kv::Canvas& canvas) {
    if (!map) return;
    if (role == "overlay")
        map->paint_overlay(canvas);
    else if (role == "cursor")
        map->paint_cursor(canvas);
    else if (role == "background")
        map->paint_background(canvas);
    else if (role == "caption")
        map->paint_caption(canvas);
    else if (role == "static")
        map->paint_static(canvas);
}

MapView::MapView() : kv::Control("MapView") {
    set_pause_mode(kv::PauseMode::ALWAYS);
    mouse_filter = kv::MouseFilter::IGNORE;
    if (Ui* ui = Ui::instance()) {
        state_ = std::dynamic_pointer_cast<MapState>(ui->map_state);
        layers_ = std::dynamic_pointer_cast<MapLayerRegistry>(ui->map_layers);
        // A quality setting of 0 or less becomes 1, the same floor set_max_texture_px keeps.
        max_texture_px_ = std::max(ui->quality.map_texture_px, 1);
    }
    // Falls back to a private state, so state_ is not null from here on. The later replacements in
    // bind_state and _enter_tree are null-checked as well, and the other methods use state_
    // without a test.
    if (!state_) state_ = std::make_shared<MapState>();
}

MapView::~MapView() = default;

// --- collaborators ---

void MapView::setup(kv::Node3D* player, RouteGuide* guide) {
    player_ = player;
    // The weak token is what player() tests before it hands out the raw pointer, so a destroyed
    // node reads as null. The guide is held in the same way.
    player_life_ = player ? player->lifetime().token() : std::weak_ptr<void>();
    guide_ = guide;
    guide_life_ = guide ? guide->lifetime().token() : std::weak_ptr<void>();
}

kv::Node3D* MapView::player() const { return player_ && !player_life_.expired() ? player_ : nullptr; }

RouteGuide* MapView::guide() const { return guide_ && !guide_life_.expired() ? guide_ : nullptr; }

void MapView::bind_state(std::shared_ptr<MapState> other) {
    if (!other || other == state_) return;
    state_ = std::move(other);
    // Marks the state as chosen by the caller, so that _enter_tree does not swap it for the one
    // held by Ui.
    state_bound_ = true;
    // Outside the tree no listeners are attached yet, and _enter_tree connects them later. Inside
    // it they must move from the old state to the new one.
    if (is_inside_tree()) connect_();
    if (active_) on_state_changed_();
}

void MapView::set_compact(bool on) {
    if (on == compact_) return;
    compact_ = on;
    mouse_filter = compact_ ? kv::MouseFilter::STOP : kv::MouseFilter::IGNORE;
    focus_mode = compact_ ? kv::FocusMode::ALL : kv::FocusMode::NONE;
    // Before the nodes exist only the flags change; build_nodes_ later builds the caption for
    // whichever form is set by then.
    if (!built_) return;
    build_caption_();
    if (active_) {
        full_sequence_();
        if (cursor_plane_) cursor_plane_->set_visible(is_free_fullscreen_());
    }
}

// Without a game the session counts as a SHIFT, which also keeps the free-driving cursor hidden.
GameState::Mode MapView::mode_() const {
    GameState* game = GameState::instance();
    return game ? game->mode() : GameState::Mode::SHIFT;
}

bool MapView::is_free_fullscreen_() const { return !compact_ && mode_() == GameState::Mode::FREE; }

// --- tree ---

void MapView::_enter_tree() {
    kv::Control::_enter_tree();
    // Looks again because Ui may not have existed, or may have held no map state, at construction.
    // This must come before connect_, which attaches to whatever state_ and layers_ hold at that
    // moment.
    if (!state_bound_)
        if (Ui* ui = Ui::instance())
            if (auto shared = std::dynamic_pointer_cast<MapState>(ui->map_state)) state_ = shared;
    if (Ui* ui = Ui::instance(); ui && !layers_) layers_ = std::dynamic_pointer_cast<MapLayerRegistry>(ui->map_layers);
    connect_();
}

void MapView::_exit_tree() {
    if (active_) end_view();
    disconnect_();
    kv::Control::_exit_tree();
}

void MapView::_ready() {
    if (!built_) build_nodes_();
    set_visible(false);
    set_process(false);
}

void MapView::connect_() {
    // Drops the earlier connections first, so calling this again after a rebind does not leave two
    // handlers or one on the old state.
    listen_.end();
    state_->changed.connect(listen_, [this] { on_state_changed_(); });
    if (layers_)
        layers_->changed.connect(listen_, [this] {
            state_->ensure_layers(*layers_);
            if (active_) refresh_overlays();
        });
    if (Ui* ui = Ui::instance()) {
        // The static picture is painted with the token colours, so new tokens need the full
        // sequence and not just a repaint of the overlays.
        ui->tokens_changed.connect(listen_, [this] {
            apply_tokens_();
            if (active_) full_sequence_();
        });
        ui->insets_changed.connect(listen_, [this](Insets) {
            if (active_ && !compact_) full_sequence_();
        });
    }
}

void MapView::disconnect_() { listen_.end(); }

void MapView::_resized() {
    // Only the compact form follows its own size here. The comparison with laid_out_ skips a
    // notification for a size that is already laid out.
    if (active_ && compact_ && size() != laid_out_) full_sequence_();
}

void MapView::build_nodes_() {
    built_ = true;
    auto view = std::make_unique<kv::Viewport>("StaticViewport", glm::ivec2(16));
    view->use_3d = false;
    view->transparent_background = false;
    // Updates start disabled, so the offscreen view does not redraw by itself each frame; the
    // static picture changes only when a rebuild asks for it.
    view->update_mode = kv::ViewportUpdate::DISABLED;
    static_view_ = static_cast<kv::Viewport*>(add_child(std::move(view)));
    static_view_->draw_2d.connect(lifetime(), [this](kv::Canvas& canvas) {
        const glm::vec2 px(static_view_->size());
        // Painting works in static_size_ units while the texture may be smaller. A static width of
        // 8192 on a 4096 px texture gives an x scale of 0.5. The test avoids dividing by zero
        // before a size is set.
        if (static_size_.x > 0.f && static_size_.y > 0.f)
            canvas.set_transform(
                glm::mat3(px.x / static_size_.x, 0.f, 0.f, 0.f, px.y / static_size_.y, 0.f, 0.f, 0.f, 1.f));
        paint_static(canvas);
        canvas.set_transform(glm::mat3(1.f));
    });
    background_ = add_new_child<Painter>("Backdrop", this, "background");
    frame_node_ = add_new_child<kv::Control>("Frame");
    frame_node_->clip_contents = true;
    frame_node_->mouse_filter = kv::MouseFilter::IGNORE;
    // The static texture and the overlays are both children of the pane, so moving the pane
    // carries them together, and the frame clips whatever reaches beyond it.
    pane_ = frame_node_->add_new_child<kv::Control>("Pane");
    pane_->mouse_filter = kv::MouseFilter::IGNORE;
    texture_ = pane_->add_new_child<kv::TextureRect>("StaticTexture");
    texture_->mouse_filter = kv::MouseFilter::IGNORE;
    // The texture's pixel size may differ from the size it is shown at, so the rect keeps its own
    // size and scales the picture to fit.
    texture_->set_ignore_texture_size(true);
    texture_->set_stretch(kv::TextureRect::Stretch::SCALE);
    texture_->set_tint(glm::vec4(1.f, 1.f, 1.f, BG_ALPHA));
    overlays_ = pane_->add_new_child<Painter>("Overlays", this, "overlay");
    build_caption_();
}

// Rebuilds everything that differs between the compact and full-screen forms. The cursor, title,
// hint and toast exist only in full-screen, so their pointers stay null in compact and users of
// them must test first.
void MapView::build_caption_() {
    auto drop = [this](auto*& node) {
        if (node) frame_node_->remove_child(node);
        node = nullptr;
    };
    drop(cursor_plane_);
    drop(caption_);
    drop(toast_);
    // The labels were children of the planes just removed, so their pointers would dangle if kept.
    title_ = hint_ = attribution_ = toast_label_ = nullptr;
    if (!compact_) {
        cursor_plane_ = frame_node_->add_new_child<Painter>("Cursor", this, "cursor");
        cursor_plane_->set_visible(false);
    }
    caption_ = frame_node_->add_new_child<Painter>("Caption", this, "caption");
    caption_->clip_contents = true;
    auto add_label = [this](const char* name, const std::string& text) {
        auto l = UiKit::label(text, BrandTheme::LABEL_CAPTION);
        l->set_name(name);
        l->set_ellipsis(true);
        return static_cast<kv::Label*>(caption_->add_child(std::move(l)));
    };
    if (!compact_) {
        title_ = add_label("Title", Strings::t("map.title"));
        hint_ = add_label("Hint", "");
    }
    attribution_ = add_label("Attribution", Strings::t("credits.map_data"));
    // Unlike the title and hint, the map data credit is not shortened with an ellipsis.
    attribution_->set_ellipsis(false);
    if (!compact_) {
        auto toast = UiKit::panel(BrandTheme::PANEL_TAG);
        toast->set_name("Toast");
        toast_ = static_cast<kv::Panel*>(frame_node_->add_child(std::move(toast)));
        auto label = UiKit::label("", BrandTheme::LABEL_ACCENT, kv::HAlign::CENTER);
        label->set_name("Label");
        toast_label_ = static_cast<kv::Label*>(toast_->add_child(std::move(label)));
        toast_->set_visible(false);
    }
    // The new labels have no caption font size until the tokens are applied.
    apply_tokens_();
}

// Can run before build_nodes_, because the tokens signal is connected on entering the tree, hence
// the null checks on the nodes.
void MapView::apply_tokens_() {
    tokens_ = UiKit::tokens_of(this);
    has_tokens_ = true;
    brand_ = UiKit::brand();
    colors_.ink = tokens_.color("text");
    colors_.dark = tokens_.color("surface_solid");
    colors_.accent = tokens_.color("accent");
    colors_.positive = tokens_.color("positive");
    // Takes only the colour of the surface token and forces alpha to 1, so the static picture has
    // an opaque ground.
    colors_.background = glm::vec4(glm::vec3(colors_.dark), 1.f);
    font_ = UiFonts::for_role("label");
    if (!font_) font_ = kv::Theme::engine_default_font();
    if (static_view_) static_view_->clear_color = colors_.background;
    if (caption_) caption_->queue_redraw();
    for (kv::Label* l : {title_, hint_, attribution_})
        if (l) l->set_font_size_override(tokens_.font_size("caption"));
}

// --- showing ---

bool MapView::take_district_() {
    GameState* game = GameState::instance();
    auto graph = std::dynamic_pointer_cast<const DistrictGraph>(game ? game->road_graph() : nullptr);
    if (!graph || !graph->district) return false;
    // The same graph keeps the extent and the built zoom step; only a new graph recomputes them.
    if (graph == graph_) return true;
    graph_ = graph;
    data_ = graph->district;
    // The bounds start inverted, so the first point sets both. If there are no points they stay
    // inverted, and the test below switches to the fallback square of 500 m each way.
    glm::dvec2 lo(std::numeric_limits<double>::infinity()), hi(-std::numeric_limits<double>::infinity());
    for (const glm::vec2& p : data_->outline) {
        lo = glm::min(lo, glm::dvec2(p));
        hi = glm::max(hi, glm::dvec2(p));
    }
    for (const glm::vec3& p : data_->node_positions) {
        lo = glm::min(lo, glm::dvec2(p.x, p.z));
        hi = glm::max(hi, glm::dvec2(p.x, p.z));
    }
    if (!(lo.x <= hi.x && lo.y <= hi.y)) {
        lo = glm::dvec2(-FALLBACK_HALF_M);
        hi = glm::dvec2(FALLBACK_HALF_M);
    }
    // The padding widens each side by 120 m: x from -300 to 900 becomes -420 to 1020.
    extent_lo_ = lo - EXTENT_PAD_M;
    extent_hi_ = hi + EXTENT_PAD_M;
    // No zoom step has index -1, so the static picture counts as not built for this district.
    built_zoom_ = -1;
    return true;
}

bool MapView::begin_view() {
    if (!take_district_()) return false;
    if (!built_) build_nodes_();
    // In a view not yet active, changes raised by these calls are ignored by on_state_changed_,
    // and the single full_sequence_ below covers them.
    if (layers_) state_->ensure_layers(*layers_);
    state_->recenter();
    reset_input_();
    // The title and hint are created together, so testing the title covers both.
    if (title_) {
        title_->set_text(!data_->display_name.empty() ? data_->display_name : Strings::t("map.title"));
        const bool touch = Ui::instance() && Ui::instance()->touch_controls_visible();
        const bool free = mode_() == GameState::Mode::FREE;
        hint_->set_text(Strings::t(free ? (touch ? "map.hint.free_touch" : "map.hint.free")
                                        : (touch ? "map.hint.service_touch" : "map.hint.service")));
    }
    apply_tokens_();
    active_ = true;
    full_sequence_();
    // Reads the frame only after full_sequence_ has laid the view out, so the cursor starts at the
    // middle of the current frame.
    cursor_ = frame_.size * 0.5f;
    set_visible(true);
    set_process(true);
    if (cursor_plane_) cursor_plane_->set_visible(is_free_fullscreen_());
    return true;
}

void MapView::end_view() {
    // Makes a second call harmless, such as _exit_tree after the view was already ended.
    if (!active_) return;
    active_ = false;
    set_process(false);
    set_visible(false);
    reset_input_();
    hide_toast_();
}

// The layout comes first because the later steps work from its frame and scale. The centre is
// synced on both sides of the static rebuild, in the same order as for a zoom change in
// on_state_changed_.
void MapView::full_sequence_() {
    layout_();
    sync_center_();
    rebuild_static_();
    sync_center_();
    update_pane_();
    refresh_overlays();
}

void MapView::on_state_changed_() {
    if (!active_ || syncing_) return;
    // Picks the cheapest redraw. A new zoom step repaints the static picture, a pan only moves the
    // pane, and the overlays are refreshed at once only if the layer switches differ from those
    // last seen.
    if (state_->zoom_index() != built_zoom_) {
        sync_center_();
        rebuild_static_();
        sync_center_();
        update_pane_();
        refresh_overlays();
        return;
    }
    sync_center_();
    update_pane_();
    if (state_->layers() != seen_layers_) refresh_overlays();
}

// --- zoom ---

void MapView::zoom_in() { state_->zoom_in(); }
// Zoom calls write only to the state; the redraw follows from its changed signal, so other views
// sharing that state follow too.
void MapView::zoom_out() { state_->zoom_out(); }
void MapView::set_zoom_index(int index) { state_->set_zoom(index); }
int MapView::zoom_index() const { return state_->zoom_index(); }
// Clamping keeps an index outside 0..4 within the table: 7 reads the last step, 4.0. Index 2 gives
// 2.25, which at a fit scale of 0.1 makes 0.225 px per metre.
double MapView::zoom_level() const { return ZOOM_LEVELS[size_t(std::clamp(state_->zoom_index(), 0, 4))]; }
bool MapView::is_following() const { return state_->follow(); }

std::vector<std::string> MapView::static_texts() const {
    std::vector<std::string> out;
    for (const MapStaticPlan::Text& t : plan_.texts())
        out.push_back(t.text);
    return out;
}

glm::ivec2 MapView::static_texture_size() const { return static_view_ ? static_view_->size() : glm::ivec2(0); }

std::string MapView::attribution_text() const { return attribution_ ? attribution_->text() : ""; }
std::string MapView::title_text() const { return title_ ? title_->text() : ""; }
std::string MapView::hint_text() const { return hint_ ? hint_->text() : ""; }

// Takes the minimum over the static texts, the overlay labels and the caption labels that are
// visible and not empty. Sizes of 14, 12 and 13 give 12, and with no text at all the result stays
// NO_TEXT_PX.
int MapView::smallest_text_px() const {
    int px = NO_TEXT_PX;
    for (const MapStaticPlan::Text& t : plan_.texts())
        px = std::min(px, t.px);
    for (const MapLabelPlacer::Placed& l : labels_)
        px = std::min(px, l.px);
    for (const kv::Label* l : {title_, hint_, attribution_})
        if (l && l->is_visible_in_tree() && !l->text().empty()) px = std::min(px, tokens_.font_size("caption"));
    return px;
}

} // namespace korvane
