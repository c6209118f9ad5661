// MapApp: availability, the screen and its teardown, the layer toggles and the sync of the
// controls from the map state.
#include "src/ui/phone/apps/map_app.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/h_box.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/theme.h"
#include "engine/ui/v_box.h"
#include "src/core/game_state.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/map/city_map.h"
#include "src/ui/map/map_layer_registry.h"
#include "src/ui/map/map_state.h"
#include "src/ui/map/map_view.h"
#include "src/world/route_guide.h"

namespace korvane {

namespace {

// Rounds to the nearest whole pixel, halves away from zero, so 7.5 gives 8.
int px(double v) { return int(std::lround(v)); }

// Asks for a redraw every `period` seconds of the frames it is processed in.
class RedrawTicker : public kv::Node {
public:
    // Sums of frame times drift a little, so a total that falls short of the period by less than
    // this still counts as a full period.
    static constexpr double TIME_EPSILON_S = 1e-6;

    RedrawTicker(double period, std::function<void()> tick)
        : kv::Node("Redraw"), period_(period), tick_(std::move(tick)) {
        set_process(true);
    }

protected:
    // Carries the remainder over so the rate holds on average. With a period of 0.5, a total of
    // 0.6 ticks and keeps 0.1. After a 3 second frame the remainder of 2.5 is cut to 0.5, so the
    // next frame ticks once more and the backlog is gone. The lower bound of 0 covers a tick let
    // through by the epsilon, where the subtraction goes slightly negative.
    void _process(double delta) override {
        elapsed_ += delta;
        if (elapsed_ + TIME_EPSILON_S < period_) return;
        // One tick per frame at most; a long frame does not queue more.
        elapsed_ = std::clamp(elapsed_ - period_, 0.0, period_);
        if (tick_) tick_();
    }

private:
    double period_;
    double elapsed_ = 0.0;
    std::function<void()> tick_;
};

// Sets the same colour for the normal, hover, pressed, hover-pressed and focus states, so a
// toggle's text colour depends on its layer being on or off and not on the pointer or focus.
std::shared_ptr<kv::Theme> text_colour_theme(const glm::vec4& colour) {
    auto theme = std::make_shared<kv::Theme>();
    for (const char* n :
         {"font_color", "font_hover_color", "font_pressed_color", "font_hover_pressed_color", "font_focus_color"})
        theme->set_color(BrandTheme::BUTTON_GHOST, n, colour);
    return theme;
}

// Falls back to SHIFT when there is no game state, so the toggles can still be listed.
GameState::Mode session_mode() {
    const GameState* gs = GameState::instance();
    return gs != nullptr ? gs->mode() : GameState::Mode::SHIFT;
}

} // namespace

MapApp::MapApp() {
    id = APP_ID;
    title_key = "app.map.title";
    icon_id = "app_map";
}

MapApp::~MapApp() = default;

PhoneApp::Availability MapApp::availability(const Context& ctx) const {
    return ctx.district_mode ? Availability::AVAILABLE : Availability::HIDDEN;
}

// Forgets any pinch left from the last time the app was shown, so its partial ratio cannot add to
// the first new gesture.
void MapApp::on_opened() {
    pinch_ratio_ = 1.0;
    last_pinch_msec_.reset();
}

void MapApp::on_closed() { teardown_(); }

// Like the other getters below, checks alive_() first: the raw node pointers dangle once the
// screen is destroyed, and only the expired life token tells.
MapView* MapApp::map_view() const { return alive_() ? view_ : nullptr; }

kv::Button* MapApp::toggle_button(const std::string& layer_id) const {
    if (!alive_()) return nullptr;
    auto it = toggles_.find(layer_id);
    return it != toggles_.end() ? it->second : nullptr;
}

kv::Button* MapApp::zoom_out_button() const { return alive_() ? zoom_out_ : nullptr; }
kv::Button* MapApp::zoom_in_button() const { return alive_() ? zoom_in_ : nullptr; }
kv::Button* MapApp::fullscreen_button() const { return alive_() ? fullscreen_ : nullptr; }

// Works without a built screen too: layers_ is set only between build_screen and teardown_, so
// outside that span the registry is taken from the hub. With neither, the list is empty.
std::vector<std::string> MapApp::toggle_ids() const {
    std::vector<std::string> ids;
    std::shared_ptr<MapLayerRegistry> registry = layers_;
    if (!registry)
        if (Ui* hub = Ui::instance()) registry = std::dynamic_pointer_cast<MapLayerRegistry>(hub->map_layers);
    if (!registry) return ids;
    for (const MapLayerRegistry::Layer& layer : registry->layers_for_mode(session_mode()))
        ids.push_back(layer.id);
    return ids;
}

// Detaches the app from its screen without freeing the nodes, which belong to whoever holds the
// root. Can be called repeatedly, or with no screen at all.
void MapApp::teardown_() {
    // Ends the state and registry listeners first, so no change signal reaches the controls while
    // they are being let go.
    listen_.end();
    // The nodes may be touched only while the root lives. They can outlast this call, hence the
    // ticker is stopped and the view ended explicitly.
    if (alive_()) {
        if (redraw_ != nullptr) redraw_->set_process(false);
        if (view_ != nullptr) view_->end_view();
    }
    root_ = nullptr;
    root_life_.reset();
    column_ = nullptr;
    view_ = nullptr;
    layer_row_ = nullptr;
    zoom_out_ = zoom_in_ = fullscreen_ = nullptr;
    redraw_ = nullptr;
    toggles_.clear();
    // An empty value makes the next sync_controls_ run in full instead of comparing with what an
    // earlier screen showed.
    applied_layers_.reset();
    state_.reset();
    layers_.reset();
}

// Builds the tree, then fills the toggles and syncs every control once. The caller owns the
// returned root; the app keeps raw pointers guarded by root_life_.
std::unique_ptr<kv::Control> MapApp::build_screen(glm::vec2 size, const Tokens& tokens) {
    // A screen can be rebuilt without on_closed in between, so the listeners and pointers of the
    // previous one are dropped here.
    teardown_();
    tokens_ = tokens;
    on_theme_ = text_colour_theme(tokens.color("text"));
    off_theme_ = text_colour_theme(tokens.color("muted"));
    Ui* hub = Ui::instance();
    if (hub != nullptr) {
        // Either cast may give null, also when there is no hub. The screen is still built, but
        // without a state the buttons do nothing, and without a registry there are no toggles.
        state_ = std::dynamic_pointer_cast<MapState>(hub->map_state);
        layers_ = std::dynamic_pointer_cast<MapLayerRegistry>(hub->map_layers);
    }
    const bool phone = tokens.profile_kind == UiProfile::Kind::PHONE;
    const float target = float(tokens.target_min_px());

    auto root = std::make_unique<kv::ScrollContainer>("MapScreen");
    root->follow_focus = true;
    root->focus_mode = kv::FocusMode::NONE;
    root->set_custom_minimum_size({size.x, 0.f});
    auto* column = static_cast<kv::VBox*>(root->add_child(UiKit::vbox(0)));
    column->set_name("MapColumn");
    column->set_h_size_flags(kv::SIZE_EXPAND_FILL);

    // The map: compact, full width, a share of the page's height by profile.
    auto made = std::make_unique<MapView>();
    made->set_name("Map");
    made->set_compact(true);
    if (state_) made->bind_state(state_);
    made->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    const double share = phone ? UiTunables::MAP_COMPACT_MIN_SHARE_PHONE : UiTunables::MAP_COMPACT_MIN_SHARE;
    // Only the height is fixed, as the width comes from the expand flag. For example, a page 601
    // high with a share of 0.5 gives 300, rounded down to a whole pixel.
    made->set_custom_minimum_size({0.f, float(std::floor(size.y * share))});
    kv::SceneTree* tree = hub != nullptr ? hub->tree() : nullptr;
    // The overrides win; the scene is searched only for the one that is missing. Both may still be
    // null when they reach setup.
    kv::Node3D* car = player_override;
    RouteGuide* guide = guide_override;
    if (tree != nullptr && car == nullptr)
        if (auto* city = dynamic_cast<CityMap*>(tree->first_node_in_group(Ui::CITY_MAP_GROUP))) car = city->player();
    if (tree != nullptr && guide == nullptr)
        guide = dynamic_cast<RouteGuide*>(tree->first_node_in_group(RouteGuide::GROUP));
    made->setup(car, guide);
    view_ = static_cast<MapView*>(column->add_child(std::move(made)));
    // Shown once it has entered the phone's tree and is ready, at the end of that frame.
    MapView* view = view_;
    view->ready.connect(view->lifetime(), [view] {
        // The view may be freed between ready and the deferred call, so the call holds a weak
        // token and tests it before using the raw pointer.
        std::weak_ptr<void> alive = view->lifetime().token();
        if (kv::SceneTree* t = view->tree())
            t->call_deferred([view, alive] {
                if (!alive.expired()) view->begin_view();
            });
    });

    // The controls.
    auto* controls = column->add_new_child<kv::MarginContainer>("Controls");
    controls->set_margin_all(float(tokens.space("lg")));
    controls->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    controls->mouse_filter = kv::MouseFilter::IGNORE;
    auto* stack = static_cast<kv::VBox*>(controls->add_child(UiKit::vbox(px(tokens.space("sm")))));
    stack->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    layer_row_ = stack->add_new_child<kv::FlowContainer>("Layers");
    layer_row_->set_separation(px(tokens.space("sm")), px(tokens.space("sm")));
    layer_row_->set_h_size_flags(kv::SIZE_EXPAND_FILL);

    auto* zoom_row = static_cast<kv::HBox*>(stack->add_child(UiKit::hbox(px(tokens.space("sm")))));
    zoom_row->set_name("ZoomRow");
    zoom_row->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    // Makes one zoom button. The step is a MapState member function, so a press changes only the
    // shared state, and the controls follow through its changed signal.
    auto zoom_button = [&](const char* name, const char* text, void (MapState::*step)()) {
        auto* b = static_cast<kv::Button*>(zoom_row->add_child(UiKit::button(text, BrandTheme::BUTTON_GHOST)));
        b->set_name(name);
        b->focus_mode = kv::FocusMode::ALL;
        b->set_custom_minimum_size({target, target});
        if (phone) b->set_h_size_flags(kv::SIZE_EXPAND_FILL);
        // state_ is tested at press time because teardown_ clears it while the button may still
        // exist.
        b->pressed.connect(b->lifetime(), [this, step] {
            if (state_) ((*state_).*step)();
        });
        UiKit::wire_sounds(b);
        return b;
    };
    zoom_out_ = zoom_button("ZoomOut", ZOOM_OUT_TEXT, &MapState::zoom_out);
    zoom_in_ = zoom_button("ZoomIn", ZOOM_IN_TEXT, &MapState::zoom_in);
    // On a phone the full-screen button gets a line of its own below the two zoom buttons, which
    // share the row's width; otherwise it sits in the zoom row and fills what they leave.
    kv::Node* full_parent = phone ? static_cast<kv::Node*>(stack) : static_cast<kv::Node*>(zoom_row);
    fullscreen_ = static_cast<kv::Button*>(
        full_parent->add_child(UiKit::button(Strings::t("app.map.fullscreen"), BrandTheme::BUTTON_PRIMARY)));
    fullscreen_->set_name("Fullscreen");
    fullscreen_->focus_mode = kv::FocusMode::ALL;
    fullscreen_->set_custom_minimum_size({0.f, target});
    fullscreen_->set_h_size_flags(kv::SIZE_EXPAND_FILL);
    fullscreen_->pressed.connect(fullscreen_->lifetime(), [this] { open_fullscreen(); });
    UiKit::wire_sounds(fullscreen_);

    // Being a child of the screen, the ticker is destroyed with it, so its captured pointer to the
    // app is used no longer than the screen lives or teardown_ allows.
    redraw_ = root->add_child(std::make_unique<RedrawTicker>(MapView::OVERLAY_PERIOD_S, [this] { request_redraw(); }));

    // The root and its token must be set before the sync below, since sync_controls_ returns at
    // once while alive_() is false.
    root_ = root.get();
    root_life_ = root->lifetime().token();
    column_ = column;
    build_toggles_();
    if (state_) state_->changed.connect(listen_, [this] { sync_controls_(); });
    if (layers_) layers_->changed.connect(listen_, [this] { on_layers_changed_(); });
    // The signals report only later changes, so the first state is applied by hand.
    sync_controls_();
    return root;
}

// Replaces all toggles with those of the session's mode. Old buttons are hidden now and freed
// later, so one whose handler is still running stays valid. Callers make sure the screen is alive
// or toggles_ is empty, because the old pointers are used unchecked.
void MapApp::build_toggles_() {
    for (auto& [layer, button] : toggles_) {
        button->hide();
        button->queue_free();
    }
    toggles_.clear();
    if (!layers_ || layer_row_ == nullptr) return;
    const float target = float(tokens_.target_min_px());
    for (const MapLayerRegistry::Layer& layer : layers_->layers_for_mode(session_mode())) {
        auto* b = static_cast<kv::Button*>(
            layer_row_->add_child(UiKit::button(Strings::t(layer.label_key), BrandTheme::BUTTON_GHOST)));
        b->set_name(TOGGLE_PREFIX + layer.id);
        b->set_toggle_mode(true);
        b->set_alignment(kv::HAlign::CENTER);
        b->focus_mode = kv::FocusMode::ALL;
        b->set_custom_minimum_size({0.f, target});
        const std::string layer_id = layer.id;
        // The button has already flipped when this runs, so its own pressed state is the wanted
        // layer state. The id is captured by value because the loop's layer reference does not
        // outlive the loop.
        b->pressed.connect(b->lifetime(), [this, b, layer_id] {
            if (state_) state_->set_layer(layer_id, b->is_pressed());
        });
        UiKit::wire_sounds(b);
        toggles_[layer.id] = b;
    }
}

void MapApp::on_layers_changed_() {
    if (!alive_()) return;
    build_toggles_();
    // The new buttons have no state or colour yet. Without this reset, unchanged layers and zoom
    // would make sync_controls_ return early and leave them so.
    applied_layers_.reset();
    sync_controls_();
}

// Copies the map state onto the controls, whichever view changed it.
void MapApp::sync_controls_() {
    if (!alive_() || !state_) return;
    // A change that touches neither the layers nor the zoom step ends here, without restyling
    // buttons or asking for a redraw.
    if (applied_layers_ && *applied_layers_ == state_->layers() && applied_zoom_ == state_->zoom_index()) return;
    // Recorded before the buttons are touched, so a nested call with the same state returns at
    // once.
    applied_layers_ = state_->layers();
    applied_zoom_ = state_->zoom_index();
    for (auto& [layer, button] : toggles_) {
        const bool on = state_->is_layer_on(layer);
        button->set_pressed(on);
        button->set_theme(on ? on_theme_ : off_theme_);
    }
    // Each zoom button is disabled at its end of the range: zooming out at index 0, zooming in at
    // ZOOM_MAX_INDEX.
    zoom_out_->set_disabled(applied_zoom_ <= 0);
    zoom_in_->set_disabled(applied_zoom_ >= MapState::ZOOM_MAX_INDEX);
    request_redraw();
}

} // namespace korvane
