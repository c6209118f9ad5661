/*
 * Keeps one navigation leg at a time and turns it into an arrow angle, a distance and a line of
 * text. begin_pickup, begin_destination and begin_marker pass through begin_leg_, which sets mode
 * and target, shows the strip and turns on per-frame processing; clear undoes that. Each refresh
 * takes a reference position from the car or a camera, picks the aim point, then sets the cue
 * before the line, since the line is measured in the label's current style. The car and the route
 * guide are borrowed pointers, checked through lifetime tokens before use.
 */
#include "src/ui/hud/guidance.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera_3d.h"
#include "engine/render/font.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_box.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/style_box.h"
#include "src/core/ride.h"
#include "src/core/road_graph.h"
#include "src/core/strings.h"
#include "src/core/tunables.h"
#include "src/ui/hub/ui.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/direction_arrow.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/world/route_guide.h"

namespace korvane {

namespace {

// Infinity stands for "no position" in this class, so a finite test on the three axes decides
// whether a point can be used as a target.
bool finite3(const glm::vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The first current camera under `node`, depth first.
kv::Node3D* find_camera(kv::Node* node) {
    if (!node) return nullptr;
    if (auto* cam = dynamic_cast<kv::Camera3D*>(node); cam && cam->current) return cam;
    for (const auto& child : node->children())
        if (kv::Node3D* found = find_camera(child.get())) return found;
    return nullptr;
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that itself contains the
    // searched text is not replaced again without end.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

Guidance::Guidance() : kv::Control("Guidance") {
    mouse_filter = kv::MouseFilter::IGNORE;
    set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    // The parent owns the added child; strip_, row_, arrow_ and nav_label_ are plain pointers into
    // this control's own subtree.
    strip_ = static_cast<kv::Panel*>(add_child(UiKit::panel(BrandTheme::PANEL_SURFACE)));
    strip_->set_name("GuidanceStrip");
    strip_->set_anchors_preset(kv::LayoutPreset::CENTER_TOP);
    // Growing to both sides from the top-centre anchor keeps the strip centred when its text gets
    // longer or shorter.
    strip_->grow_horizontal = kv::GrowDirection::BOTH;
    row_ = static_cast<kv::HBox*>(strip_->add_child(UiKit::hbox()));
    row_->set_name("Row");
    arrow_ = row_->add_new_child<DirectionArrow>("DirectionArrow");
    arrow_->set_v_size_flags(kv::SIZE_SHRINK_CENTER);
    auto line = UiKit::label("", BrandTheme::LABEL_LABEL);
    line->set_name("NavLine");
    line->set_ellipsis(true);
    nav_label_ = static_cast<kv::Label*>(row_->add_child(std::move(line)));
    strip_->hide();
}

Guidance::~Guidance() = default;

void Guidance::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::unique_ptr<kv::Node>(new Guidance()); });
}

void Guidance::_enter_tree() {
    kv::Control::_enter_tree();
    // The theme and the signal connections are set up on the first entry alone. Connecting again
    // on a later entry would run restyle and the marker handler twice per signal.
    if (!styled_once_) {
        styled_once_ = true;
        if (Ui* hub = Ui::instance()) set_theme(hub->theme_for(this));
        UiKit::on_tokens_changed(this, [this] { restyle(); });
        if (GameState* game = GameState::instance())
            game->free_marker_changed.connect(lifetime(), [this](FreeMarker m) { on_marker_changed_(m); });
    }
    restyle();
}

void Guidance::restyle() {
    const Tokens tokens = UiKit::tokens_of(this);
    // The badge colour has to be settled first, because the setup call on the next line passes
    // arrow_->badge_color back in.
    color_arrow_();
    arrow_->setup(float(tokens.icon("md")), arrow_->badge_color, tokens.color("on_accent"));
    row_->set_separation(int(std::lround(tokens.space("sm"))));
    if (auto base = strip_->theme_stylebox("panel")) {
        // The margins are changed on a copy, so the box that came from the theme keeps its own
        // values for other panels.
        auto box = std::make_shared<kv::StyleBox>(*base);
        const float md = float(tokens.space("md")), xs = float(tokens.space("xs"));
        box->content_margin = {md, xs, md, xs};
        strip_->set_stylebox_override(box);
    }
    fit_strip_();
}

void Guidance::color_arrow_() {
    const Tokens tokens = UiKit::tokens_of(this);
    arrow_->badge_color = tokens.color(pickup_style_ ? "positive" : "accent");
    arrow_->arrow_color = tokens.color("on_accent");
    arrow_->queue_redraw();
}

// --- collaborators ---

void Guidance::set_player(kv::Node3D* car) {
    car_ = car;
    // The token expires with the car, so reference_ can tell that car_ dangles without touching
    // it. A null car gives an empty token, which counts as expired.
    car_alive_ = car ? car->lifetime().token() : std::weak_ptr<void>();
}

void Guidance::set_route_guide(RouteGuide* guide) {
    guide_ = guide;
    guide_alive_ = guide ? guide->lifetime().token() : std::weak_ptr<void>();
}

RouteGuide* Guidance::route_guide() const { return guide_alive_.expired() ? nullptr : guide_; }

void Guidance::set_target(const glm::vec3& position) {
    target_ = position;
    has_target_ = true;
}

// --- legs ---

void Guidance::begin_leg_(Mode mode, const std::string& name, int64_t node) {
    mode_ = mode;
    holding_ = false;
    passenger_ = name;
    GameState* game = GameState::instance();
    const glm::vec3 session_target = game ? game->target_position() : glm::vec3(INF);
    if (finite3(session_target)) {
        set_target(session_target);
    } else if (game && node >= 0 && game->road_graph() && game->road_graph()->has_node(node)) {
        set_target(game->road_graph()->positions[size_t(node)]);
    }
    last_line_.clear();
    set_cue_("");
    // Pickups and markers share the "positive" badge colour; a destination gets "accent". The flag
    // must change before color_arrow_ reads it.
    pickup_style_ = mode != Mode::DEST;
    color_arrow_();
    update_visibility_();
    set_process(true);
    refresh();
}

void Guidance::begin_pickup(const std::shared_ptr<Ride>& ride) {
    if (!ride || !ride->offer) return;
    begin_leg_(Mode::PICKUP, ride->offer->passenger_name, ride->offer->pickup_node);
}

void Guidance::begin_destination(const std::shared_ptr<Ride>& ride, const std::string& line_key) {
    if (!ride || !ride->offer) return;
    begin_leg_(Mode::DEST, ride->offer->passenger_name, ride->offer->dest_node);
    // The leg has already begun here; an empty key just means that the passenger says nothing.
    if (line_key.empty()) return;
    Ui* hub = Ui::instance();
    if (hub && hub->notifier)
        hub->notifier->say(ride->offer->passenger_name, Strings::t(line_key, {{"dest", ride->offer->dest_street}}));
}

void Guidance::begin_marker(const FreeMarker& marker) {
    if (!finite3(marker.position)) return;
    marker_label_ = marker.label;
    // Set before begin_leg_, whose node argument of -1 rules out the road graph lookup.
    set_target(marker.position);
    begin_leg_(Mode::MARKER, "", -1);
}

void Guidance::on_marker_changed_(const FreeMarker& marker) {
    if (marker.empty()) {
        // Removing the marker ends guidance only when the marker is what is being followed, so a
        // pickup or destination leg goes on undisturbed.
        if (mode_ == Mode::MARKER) clear();
        return;
    }
    begin_marker(marker);
}

void Guidance::clear() {
    holding_ = false;
    mode_ = Mode::NONE;
    has_target_ = false;
    // An infinite aim point and a distance of -1 are the "nothing to show" values that refresh
    // also uses when it has no reference or target.
    aim_ = glm::vec3(INF);
    marker_label_.clear();
    distance_m_ = -1.0;
    strip_->hide();
    set_process(false);
}

void Guidance::set_holding(bool holding) {
    if (holding == holding_) return;
    holding_ = holding;
    refresh();
}

void Guidance::set_hidden_by_map(bool hidden) {
    if (hidden == hidden_by_map_) return;
    // The map hides just the strip. The leg stays active and keeps its processing, so the line is
    // current when the map closes.
    hidden_by_map_ = hidden;
    update_visibility_();
}

void Guidance::update_visibility_() { strip_->set_visible(mode_ != Mode::NONE && !hidden_by_map_); }

// --- the refresh ---

kv::Node3D* Guidance::reference_() const {
    // The token is tested before car_ is dereferenced. A car outside the tree is passed over too,
    // and the current camera takes its place.
    if (car_ && !car_alive_.expired() && car_->is_inside_tree()) return car_;
    return is_inside_tree() ? find_camera(tree()->root()) : nullptr;
}

void Guidance::_process(double /*delta*/) { refresh(); }

void Guidance::refresh() {
    if (mode_ == Mode::NONE) return;
    kv::Node3D* ref = reference_();
    RouteGuide* guide = route_guide();
    const bool routed = guide && guide->has_route();
    const bool district = guide != nullptr;
    // After this return there is a reference and at least one of route and target, so the choice
    // of aim point below has a valid source.
    if (!ref || (!has_target_ && !routed)) {
        distance_m_ = -1.0;
        aim_ = glm::vec3(INF);
        set_cue_("");
        set_line_(leg_line_("--"), "--");
        return;
    }
    const glm::mat4 frame = ref->global_transform();
    // The fourth column of the transform holds the position.
    const glm::vec3 from(frame[3]);
    const double straight =
        has_target_ ? std::hypot(double(target_.x) - double(from.x), double(target_.z) - double(from.z)) : 0.0;

    aim_ = routed ? guide->look_ahead_point(Tunables::ROUTE_LOOK_AHEAD_M) : target_;
    glm::vec3 offset = aim_ - from;
    offset.y = 0.f;
    const double aim_dist = std::hypot(double(offset.x), double(offset.z));
    float angle = 0.f;
    if (aim_dist > AIM_MIN_M) {
        // For a pure rotation the transpose is the inverse, so this turns the flattened world
        // offset into the reference's own axes. Forward is -Z: a local offset of (0, 0, -10) gives
        // angle 0 and (10, 0, 0) gives a quarter turn, pi/2. Within AIM_MIN_M the direction means
        // little and the angle stays 0.
        const glm::vec3 local = glm::transpose(glm::mat3(frame)) * offset;
        angle = float(std::atan2(double(local.x), -double(local.z)));
    }
    arrow_->set_angle(angle);
    distance_m_ = routed ? guide->remaining_m() : straight;

    std::string cue;
    // The cue goes by the straight distance even when a route supplies the displayed one: at 31 m
    // there is none, at 30 m it replaces the distance. Holding suppresses it, and markers don't
    // get one.
    if ((mode_ == Mode::PICKUP || mode_ == Mode::DEST) && has_target_ && straight <= STOP_CUE_DIST_M && !holding_) {
        const bool in_circle = straight <= Tunables::BEACON_RADIUS_M;
        cue = Strings::t(in_circle && speed_mps_ > Tunables::STOP_SPEED_MPS ? "hud.stop_cue_slow" : "hud.stop_cue");
    }
    set_cue_(cue);
    std::string tail;
    if (!cue.empty()) {
        tail = cue;
    } else if (district) {
        tail = UiKit::format_distance(distance_m_);
    } else {
        tail = UiKit::french_spacing(std::to_string(std::llround(distance_m_)) + " m");
    }
    set_line_(leg_line_(tail), tail);
}

float Guidance::arrow_angle() const { return arrow_->angle(); }

std::string Guidance::leg_line_(const std::string& tail) const {
    std::string name = passenger_;
    if (mode_ == Mode::MARKER) name = marker_label_.empty() ? Strings::t("map.marker") : marker_label_;
    std::string line = Strings::t(mode_ == Mode::DEST ? "hud.to_dest" : "hud.to_pickup", {{"name", name}});
    // The tail carries its own unit.
    replace_all(line, "{m}\u00a0m", tail);
    // The longer patterns go before the bare "{m}". With the bare one first, "{m} m" and a tail of
    // "250 m" would read "250 m m".
    replace_all(line, "{m} m", tail);
    replace_all(line, "{m}", tail);
    return line;
}

float Guidance::chrome_width_() const {
    // Adds up the width that is not text: the arrow, the single gap between the row's two children
    // and the panel's horizontal margins.
    float chrome = arrow_->combined_minimum_size().x + float(row_->separation());
    if (auto box = strip_->stylebox()) chrome += box->minimum_size().x;
    return chrome;
}

void Guidance::set_line_(const std::string& text, const std::string& tail) {
    last_line_ = text;
    std::string shown = text;
    Ui* hub = Ui::instance();
    if (hub && hub->profile.kind == UiProfile::Kind::PHONE) {
        const double share = mode_ == Mode::MARKER ? UiTunables::GUIDANCE_FREE_SHORT_WIDTH_SHARE
                                                   : UiTunables::GUIDANCE_SHORT_WIDTH_SHARE;
        float screen_w = 0.f;
        if (kv::Gui* g = gui()) screen_w = g->size().x;
        float text_w = 0.f;
        if (auto font = nav_label_->font()) text_w = float(font->measure(text, nav_label_->font_size()));
        // On phones the line shrinks to its tail, the distance or cue, when strip and text would
        // pass the allowed share of the screen. With a share of 0.4 and a width of 800, for
        // example, the limit is 320. Without a GUI the width is 0 and the full text stays.
        if (screen_w > 0.f && chrome_width_() + text_w > float(share) * screen_w) shown = tail;
    }
    if (shown == shown_text_ && nav_label_->text() == shown) return;
    shown_text_ = shown;
    nav_label_->set_text(shown);
    fit_strip_();
}

void Guidance::set_cue_(const std::string& cue) {
    if (cue == cue_) return;
    cue_ = cue;
    nav_label_->set_theme_type_variation(cue.empty() ? BrandTheme::LABEL_LABEL : BrandTheme::LABEL_ACCENT);
}

void Guidance::_resized() { fit_strip_(); }

void Guidance::fit_strip_() {
    float needed = 0.f;
    if (auto font = nav_label_->font())
        needed = std::ceil(float(font->measure(nav_label_->text(), nav_label_->font_size())));
    float room = INF;
    // Before the first layout the width is 0 and the text gets unlimited room. Later, a width of
    // 400 with 60 of chrome leaves 340: a text of 410 is held to 340 and ends in an ellipsis, one
    // of 200 keeps 200.
    if (size().x > 0.f) room = std::max(size().x - chrome_width_(), 0.f);
    nav_label_->set_custom_minimum_size({std::min(needed, room), 0.f});
}

kv::Rect2 Guidance::nav_card_rect() const { return strip_->global_rect(); }

bool Guidance::is_card_visible() const { return strip_->is_visible_in_tree(); }

} // namespace korvane
