// Hud: assembly, the slot layout, element visibility and density, queries.

#include "src/ui/hud/hud.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/theme.h"
#include "engine/ui/v_box.h"
#include "src/core/game_state.h"
#include "src/core/ride_offer.h"
#include "src/ui/cards/choice_card.h"
#include "src/ui/cards/notification_center.h"
#include "src/ui/cards/notification_stack.h"
#include "src/ui/cards/result_card.h"
#include "src/ui/cards/ride_card.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/ui/hud/guidance.h"
#include "src/ui/hud/hint_line.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/hud/speed_block.h"
#include "src/ui/hud/status_line.h"
#include "src/ui/hud/tag_stack.h"
#include "src/ui/kit/brand_theme.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/ui/minimap/minimap_disc.h"
#include "src/ui/phone/phone_overlay.h"
#include "src/ui/settings/settings_store.h"
#include "src/ui/settings/ui_settings.h"
#include "src/ui/touch/touch_controls.h"
#include "src/vehicle/car_controller.h"

namespace korvane {

using Align = kv::BoxContainer::Alignment;

// One row per slot: its name, the vertical alignment of its stack (0 begin, 1 centre, 2 end) and
// the horizontal flag for its elements. Rows are matched to HudLayout::SLOTS, slots_ and stacks_
// by index, so the order must be the same in all of them. The last row, for example, stacks
// bottom_right from the bottom and holds its elements to the right.
const Hud::SlotStack Hud::SLOT_STACKS[7] = {
    {"top_left", 0, kv::SIZE_SHRINK_BEGIN},   {"top_center", 0, kv::SIZE_SHRINK_CENTER},
    {"top_right", 0, kv::SIZE_SHRINK_END},    {"left_panel", 0, kv::SIZE_SHRINK_BEGIN},
    {"right_mid", 1, kv::SIZE_SHRINK_END},    {"bottom_left", 2, kv::SIZE_SHRINK_BEGIN},
    {"bottom_right", 2, kv::SIZE_SHRINK_END},
};

namespace {

int slot_index(std::string_view id) {
    for (size_t i = 0; i < HudLayout::SLOTS.size(); ++i)
        if (id == HudLayout::SLOTS[i]) return int(i);
    // slot and stack turn -1 into a null pointer, while place in make_elements_ indexes with the
    // result directly and so needs a known slot name.
    return -1;
}

template <size_t N> bool listed(const char* const (&list)[N], std::string_view id) {
    // Comparing a C string with a string_view compares the characters, not the addresses.
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

std::unique_ptr<kv::Control> plain(const std::string& name) {
    auto c = std::make_unique<kv::Control>(name);
    // These controls exist for layout and cover large parts of the screen, so they must not take
    // the mouse from what lies beneath.
    c->mouse_filter = kv::MouseFilter::IGNORE;
    return c;
}

} // namespace

Hud::Hud() : kv::CanvasLayer(NODE_NAME, LAYER) {}

Hud::~Hud() = default;

void Hud::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::unique_ptr<kv::Node>(std::make_unique<Hud>()); });
}

Ui* Hud::ui_() const { return Ui::instance(); }

// --- start-up ---

void Hud::_enter_tree() {
    // Re-entering the tree must not build the elements or connect the signals a second time. The
    // slots are placed again because the screen may have another size by now.
    if (built_) {
        layout_slots();
        return;
    }
    built_ = true;
    set_layer(LAYER);
    add_to_group(GROUP);
    Ui* ui = ui_();
    if (ui && ui->settings && ui->settings->text_value(DENSITY_SETTING, DENSITY_STANDARD) == DENSITY_MINIMAL)
        density_ = DENSITY_MINIMAL;

    // The skeleton comes first, since the steps after it add their nodes to its root and slots.
    // The signals are connected after the elements have been made, so a handler that fires early
    // finds them in place.
    build_skeleton_();
    make_elements_();
    make_notification_stack_();
    make_result_card_();
    make_pause_overlay_();
    make_phone_overlay_();
    make_touch_controls_();

    root_->resized.connect(lifetime(), [this] { layout_slots(); });
    if (ui) {
        ui->insets_changed.connect(lifetime(), [this](Insets) { layout_slots(); });
        ui->tokens_changed.connect(lifetime(), [this] {
            restyle_();
            layout_slots();
        });
        ui->hud_registry.changed.connect(lifetime(), [this] { apply_element_visibility(); });
        if (ui->phone)
            ui->phone->state_changed().connect(lifetime(), [this](PhoneState) { apply_element_visibility(); });
        // A new device can bring the touch buttons in or out, which affects visibility and layout,
        // so that is handled before the key hint is rewritten. Moving to a pad or to touch also
        // drops the phone's focus.
        ui->device_changed.connect(lifetime(), [this](InputDeviceTracker::Device device) {
            on_touch_visibility_changed_();
            refresh_map_hint(device == InputDeviceTracker::Device::GAMEPAD);
            if (device == InputDeviceTracker::Device::GAMEPAD || device == InputDeviceTracker::Device::TOUCH)
                drop_phone_focus_();
        });
        // The store belongs to the concrete UiSettings. With another settings implementation, or
        // without a store, the HUD runs without live updates from changed settings.
        if (auto* settings = dynamic_cast<UiSettings*>(ui->settings.get()); settings && settings->store())
            settings->store()->changed.connect(
                lifetime(), [this](const std::string& key, const SettingValue&) { on_setting_changed_(key); });
    }
    connect_session_();
    restyle_();
    layout_slots();
    reset_for_session_();
    apply_element_visibility();
    set_process(true);
    set_process_input(true);
}

void Hud::on_touch_visibility_changed_() {
    // The controls are brought up to date first, because the layout step asks them whether they
    // are arranging the slots.
    make_touch_controls_();
    apply_element_visibility();
    layout_slots();
}

void Hud::on_setting_changed_(const std::string& key) {
    if (key == Ui::TOUCH_CONTROLS_SETTING) on_touch_visibility_changed_();
    // A changed key binding alters the key names in the map hint and the recover tag, so both
    // texts are built again.
    if (key.starts_with(KEY_BINDING_PREFIX)) {
        const Ui* ui = ui_();
        refresh_map_hint(ui && ui->input_device.device() == InputDeviceTracker::Device::GAMEPAD);
        if (tag_stack) tag_stack->refresh_recover_text();
    }
}

void Hud::_exit_tree() {
    // The phone belongs to the hub, not to this layer, so it would stay open after the HUD has
    // left the tree.
    if (Ui* ui = ui_(); ui && ui->phone) ui->phone->close();
}

void Hud::build_skeleton_() {
    Ui* ui = ui_();
    auto root = plain("Root");
    root->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    if (ui) {
        root->set_theme(ui->theme_for_root());
    } else {
        // Without a hub the HUD builds its own theme from the session's brand, or from a default
        // BrandConfig when there is no session either.
        const GameState* game = GameState::instance();
        root->set_theme(BrandTheme::build(game ? game->brand : BrandConfig{}));
    }
    root_ = static_cast<kv::Control*>(add_child(std::move(root)));

    backdrop_ = static_cast<kv::Control*>(root_->add_child(plain("Backdrop")));
    backdrop_->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    const float strip = float(UiTunables::EDGE_FLASH_STRIP_PX);
    for (bool left : {true, false}) {
        auto e = std::make_unique<kv::ColorRect>(left ? "EdgeStripLeft" : "EdgeStripRight");
        e->mouse_filter = kv::MouseFilter::IGNORE;
        // Left and right anchors on the same edge give a width of zero, which the offsets then
        // open up inwards. With a strip of 10 on a root 1000 wide, the left one covers 0 to 10 and
        // the right one 990 to 1000.
        e->set_anchor(kv::Side::LEFT, left ? 0.f : 1.f);
        e->set_anchor(kv::Side::RIGHT, left ? 0.f : 1.f);
        e->set_anchor(kv::Side::TOP, 0.f);
        e->set_anchor(kv::Side::BOTTOM, 1.f);
        e->set_offset(kv::Side::LEFT, left ? 0.f : -strip);
        e->set_offset(kv::Side::RIGHT, left ? strip : 0.f);
        // The strips start fully transparent, so their colour does not show until the alpha is
        // raised.
        e->set_modulate(glm::vec4(1.f, 1.f, 1.f, 0.f));
        auto* added = static_cast<kv::ColorRect*>(backdrop_->add_child(std::move(e)));
        (left ? edge_left_ : edge_right_) = added;
    }

    safe_frame_ = static_cast<kv::Control*>(root_->add_child(plain("SafeFrame")));
    safe_frame_->set_anchors_preset(kv::LayoutPreset::FULL_RECT);
    // Each slot holds one stack that fills it. The slot's rectangle comes later from layout_slots,
    // and the alignment then decides where in that rectangle the elements gather.
    for (size_t i = 0; i < HudLayout::SLOTS.size(); ++i) {
        const SlotStack& rule = SLOT_STACKS[i];
        slots_[i] = static_cast<kv::Control*>(safe_frame_->add_child(plain(rule.slot)));
        auto box = std::make_unique<kv::VBox>("Stack");
        box->mouse_filter = kv::MouseFilter::IGNORE;
        box->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
        box->set_separation(i == size_t(slot_index("bottom_left")) ? BOTTOM_LEFT_SPACING_PX : STACK_SPACING_PX);
        box->set_alignment(rule.align == 0 ? Align::BEGIN : rule.align == 1 ? Align::CENTER : Align::END);
        stacks_[i] = static_cast<kv::VBox*>(slots_[i]->add_child(std::move(box)));
    }
}

// The elements of the slots, in creation order (also their order in each stack).
void Hud::make_elements_() {
    // Adds an element to the end of a slot's stack with that slot's horizontal flag and returns a
    // borrowed pointer; the stack owns the element.
    auto place = [this](std::string_view slot_id, std::unique_ptr<kv::Control> c) {
        const int i = slot_index(slot_id);
        c->set_h_size_flags(SLOT_STACKS[i].hflags);
        return static_cast<kv::Control*>(stacks_[i]->add_child(std::move(c)));
    };
    // The guidance strip fills the top-centre slot itself.
    std::unique_ptr<kv::Node> strip = tree() && tree()->registry().has(Guidance::SCENE_PATH)
                                          ? tree()->registry().instantiate(Guidance::SCENE_PATH)
                                          : std::make_unique<Guidance>();
    // A scene registered under this path may be of another type. It is then destroyed at the end
    // of this function and guidance is not assigned, which is why the other methods test the
    // pointer before using it.
    if (dynamic_cast<Guidance*>(strip.get())) {
        guidance = static_cast<Guidance*>(slot("top_center")->add_child(std::move(strip)));
        guidance->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    }
    status_line = static_cast<StatusLine*>(place("top_left", std::make_unique<StatusLine>()));
    tag_stack = static_cast<TagStack*>(place("top_left", std::make_unique<TagStack>()));
    // The recover tag moves out of the tag stack to the right-middle slot.
    if (kv::Panel* hint = tag_stack->recover_hint; hint && hint->parent() == tag_stack) {
        // Moving the node keeps the object itself, so tag_stack->recover_hint still points to it
        // and the tag stack can go on driving it from its new place.
        std::unique_ptr<kv::Node> moved = tag_stack->remove_child(hint);
        place("right_mid", std::unique_ptr<kv::Control>(static_cast<kv::Control*>(moved.release())));
    }
    map_hint = static_cast<HintLine*>(place("bottom_left", std::make_unique<HintLine>()));
    minimap_disc = static_cast<MinimapDisc*>(place("bottom_left", std::make_unique<MinimapDisc>()));
    minimap_slot_ = minimap_disc->slot;
    speed_block = static_cast<SpeedBlock*>(place("bottom_right", std::make_unique<SpeedBlock>()));
    // Placed after the recover tag in the same stack, so the chip sits below the tag.
    phone_chip = static_cast<PhoneChip*>(place("right_mid", std::make_unique<PhoneChip>()));
}

kv::Control* Hud::free_tag() const { return tag_stack ? tag_stack->free_tag : nullptr; }

void Hud::make_notification_stack_() {
    auto stack = std::make_unique<NotificationStack>();
    stack->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    notification_stack = static_cast<NotificationStack*>(slot("top_right")->add_child(std::move(stack)));
    // The persistent offer and choice cards; inside the HUD the accept and decline keys reach
    // them only through the HUD's routing.
    std::unique_ptr<kv::Node> offer_card = tree() && tree()->registry().has(RideCard::SCENE_PATH)
                                               ? tree()->registry().instantiate(RideCard::SCENE_PATH)
                                               : std::make_unique<RideCard>();
    if (auto* card = dynamic_cast<RideCard*>(offer_card.get())) {
        // Ownership is released only once the cast has succeeded. A node of another type stays
        // with offer_card and is freed with it.
        offer_card.release();
        ride_card = static_cast<RideCard*>(notification_stack->add_persistent(std::unique_ptr<NotificationCard>(card)));
        ride_card->own_key = false;
    }
    choice_card = static_cast<ChoiceCard*>(notification_stack->add_persistent(std::make_unique<ChoiceCard>()));
    choice_card->own_key = false;
    // Offer notifications reuse the one persistent card. The offer comes from the payload, or from
    // the session if the payload holds something else: any_cast on a pointer gives null on a type
    // mismatch instead of throwing. Without an offer or a card the builder returns null.
    notification_stack->register_card_builder("offer", [this](const NotificationRef& n) -> NotificationCard* {
        std::shared_ptr<const RideOffer> offer;
        if (const auto* carried = std::any_cast<std::shared_ptr<RideOffer>>(&n->payload)) offer = *carried;
        if (const GameState* game = GameState::instance(); !offer && game) offer = game->offer();
        if (!offer || !ride_card) return nullptr;
        ride_card->bind(n);
        ride_card->show_offer(offer);
        return ride_card;
    });
    for (const char* kind : {"wait", "cash"})
        notification_stack->register_card_builder(kind, [this](const NotificationRef& n) -> NotificationCard* {
            if (!choice_card) return nullptr;
            choice_card->bind(n);
            return choice_card;
        });
    notification_stack->card_activated.connect(lifetime(), [this](NotificationRef n) { open_phone_link_(n); });
}

// The result card in the left panel, its own reading of the accept key off.
void Hud::make_result_card_() {
    std::unique_ptr<kv::Node> card = tree() && tree()->registry().has(ResultCard::SCENE_PATH)
                                         ? tree()->registry().instantiate(ResultCard::SCENE_PATH)
                                         : std::make_unique<ResultCard>();
    // A scene of another type is dropped here and the HUD goes without a result card.
    if (!dynamic_cast<ResultCard*>(card.get())) return;
    result_card = static_cast<ResultCard*>(slot("left_panel")->add_child(std::move(card)));
    result_card->own_key = false;
}

void Hud::make_pause_overlay_() {
    if (!tree() || !tree()->registry().has(PAUSE_SCENE)) return;
    std::unique_ptr<kv::Node> scene = tree()->registry().instantiate(PAUSE_SCENE);
    if (!scene) return;
    // The token has to be taken before the scene is moved into the tree on the next line, which
    // leaves the local pointer empty.
    pause_alive_ = scene->lifetime().token();
    pause_ = root_->add_child(std::move(scene));
    // The overlay is used as a plain node otherwise; the recover button is wired up only when the
    // scene really is a PauseOverlay.
    if (auto* overlay = dynamic_cast<PauseOverlay*>(pause_))
        overlay->recover_requested.connect(lifetime(), [this] { start_car_recover_(); });
}

void Hud::start_car_recover_() {
    // The token is checked before the cast, because a dynamic_cast reads the object and must not
    // be given a destroyed car. A player node that is not a CarController gives null, and the
    // request is ignored.
    auto* car = dynamic_cast<CarController*>(car_alive_.expired() ? nullptr : car_);
    if (car && car->is_inside_tree()) car->start_recover();
}

kv::Node* Hud::pause_overlay_node() const { return pause_alive_.expired() ? nullptr : pause_; }

// A dynamic_cast of null is null, so a destroyed overlay and one that lacks this interface give
// callers the same answer.
PauseOverlayLink* Hud::pause_overlay() { return dynamic_cast<PauseOverlayLink*>(pause_overlay_node()); }

void Hud::restyle_() {
    Ui* ui = ui_();
    // The fixed red stands in for the danger token when there is no hub to supply tokens.
    const glm::vec4 danger = ui ? ui->tokens().color("danger") : glm::vec4(0.9f, 0.2f, 0.2f, 1.f);
    if (edge_left_) edge_left_->set_color(danger);
    if (edge_right_) edge_right_->set_color(danger);
}

// --- the world root's operations ---

void Hud::set_player(kv::Node3D* car) {
    car_ = car;
    car_alive_ = car ? car->lifetime().token() : std::weak_ptr<void>();
    if (guidance) guidance->set_player(car);
}

void Hud::set_speed_kmh(double kmh) {
    speed_kmh_ = kmh;
    // The guidance works in metres per second: 36 km/h is passed on as 10.
    if (guidance) guidance->set_speed_mps(kmh / 3.6);
    if (!speed_block) return;
    // Measured before the new figure is set, so that the slots are laid out again only on a change
    // of size and not on each speed update.
    const glm::vec2 before = speed_block->minimum_size();
    speed_block->set_speed(kmh);
    // Around the touch buttons the speed's slot is cut to its size: a wider figure ("43"
    // after "0") needs the slots placed again, or it grows into the next button.
    TouchControls* touch = touch_controls();
    if (touch && touch->is_arranging() && speed_block->minimum_size() != before) layout_slots();
}

void Hud::set_active(bool active) {
    active_ = active;
    set_visible(active);
}

void Hud::set_route_guide(RouteGuide* guide) {
    if (guidance) guidance->set_route_guide(guide);
}

bool Hud::minimap_is_round() const { return std::string_view(UiTunables::MINIMAP_SHAPE) == "disc"; }

void Hud::set_map_open(bool open) {
    if (guidance) guidance->set_hidden_by_map(open);
    // Must be set before apply_element_visibility runs, since phone_out_of_way_ reads it to decide
    // whether the phone still covers anything.
    map_open_ = open;
    if (TouchControls* t = touch_controls()) t->set_map_open(open);
    if (phone_overlay) phone_overlay->set_visible_2d(!open);
    apply_element_visibility();
}

// --- layout ---

glm::vec2 Hud::screen_size_() const {
    // The size comes from the GUI that holds this layer, which need not be the window's; the
    // window is the fallback when there is none.
    if (kv::Gui* gui = kv::Gui::find_for(this)) return gui->size();
    return glm::vec2(kv::Platform::current().window_size());
}

Insets Hud::insets_() const {
    Ui* ui = ui_();
    if (!ui) return {};
    kv::Gui* gui = kv::Gui::find_for(this);
    // The hub's current insets describe the main window. A HUD inside another GUI, one not
    // directly under the tree's root, gets insets worked out for its own size instead.
    const bool main_window = !gui || !tree() || gui->parent() == tree()->root();
    return main_window ? ui->insets() : ui->insets_for(screen_size_());
}

kv::Control* Hud::slot(std::string_view id) const {
    const int i = slot_index(id);
    return i < 0 ? nullptr : slots_[i];
}

kv::VBox* Hud::stack(std::string_view id) const {
    const int i = slot_index(id);
    return i < 0 ? nullptr : stacks_[i];
}

// Places the slots for the current screen, then passes the new widths on to the elements that fit
// themselves to them. The order matters: the widths are read back from the slots after they have
// been resized, and slot visibility depends on the empty_slots_ set rebuilt in between.
void Hud::layout_slots() {
    if (!safe_frame_ || !is_inside_tree()) return;
    const glm::vec2 screen = screen_size_();
    const Insets in = insets_();
    UiKit::fit_safe_frame(safe_frame_, in, screen);
    if (phone_overlay) phone_overlay->layout(screen, in);
    const HudLayout::Rects rects = touch_fitted_rects_(screen, in);
    empty_slots_.clear();
    for (size_t i = 0; i < HudLayout::SLOTS.size(); ++i) {
        auto it = rects.find(HudLayout::SLOTS[i]);
        // A slot without a rectangle in the result keeps its last position and size and is not
        // counted as empty.
        if (it == rects.end()) continue;
        if (!it->second.has_area()) empty_slots_.insert(HudLayout::SLOTS[i]);
        // The rectangles are in screen coordinates but the slots are children of the safe frame.
        // With insets of 40 left and 20 top, a rectangle at (60, 50) goes to (20, 30).
        slots_[i]->set_position(it->second.position - glm::vec2(in.left, in.top));
        slots_[i]->set_size(it->second.size);
    }
    if (notification_stack) notification_stack->set_limit_to_slot(false);
    if (speed_block) {
        speed_block->set_compact(false);
        TouchControls* touch = touch_controls();
        const bool cut = touch && touch->is_arranging();
        // While the touch controls arrange the slots, this one is already cut to the block, which
        // may use its full width; otherwise the block gets a share of the slot.
        speed_block->set_slot_width(slot("bottom_right")->size().x, cut ? 1.0 : UiTunables::SPEED_BLOCK_SLOT_SHARE);
        speed_block->set_street_lines(cut ? street_lines_ : 1);
    }
    if (status_line) status_line->set_slot_width(slot("top_left")->size().x);
    if (tag_stack) tag_stack->fit_recover(slot("right_mid")->size().x);
    apply_slot_visibility_();
}

void Hud::apply_slot_visibility_() {
    for (size_t i = 0; i < HudLayout::SLOTS.size(); ++i)
        if (slots_[i]) slots_[i]->set_visible(is_slot_shown(HudLayout::SLOTS[i]));
}

bool Hud::is_slot_shown(std::string_view id) const {
    // The two causes are held in separate sets, so a new layout, which clears the empty ones, does
    // not reveal a slot that is still covered.
    return !empty_slots_.contains(id) && !covered_slots_.contains(id);
}

// --- density and element visibility ---

void Hud::set_density(const std::string& density) {
    // An unknown name is logged and ignored, leaving the current density in force.
    if (density != DENSITY_STANDARD && density != DENSITY_MINIMAL) {
        kv::log_warning(kv::str_format("Hud.set_density: unknown density '%s'", density.c_str()));
        return;
    }
    density_ = density;
    apply_element_visibility();
}

// An element has to pass every test here: registered and switched on, not replaced by touch
// buttons, kept by the current density, not under the phone, and meant for this device profile.
// The phone test uses the list from the last apply_element_visibility run, so the answer is as
// fresh as that list. Without a hub nothing is visible.
bool Hud::is_element_visible(std::string_view id) const {
    Ui* ui = ui_();
    if (!ui) return false;
    const HudRegistry::Element entry = ui->hud_registry.get_element(id);
    if (entry.empty() || !entry.visible) return false;
    if (listed(TOUCH_REPLACES, id) && ui->touch_controls_visible()) return false;
    if (density_ == DENSITY_MINIMAL && !listed(MINIMAL_KEEPS, id)) return false;
    if (std::find(phone_hidden_.begin(), phone_hidden_.end(), id) != phone_hidden_.end()) return false;
    return entry.shows_on(ui->profile.kind);
}

void Hud::set_element_visible(std::string_view id, bool shown) {
    // This only writes to the registry. The HUD follows through the registry's changed signal,
    // connected in _enter_tree.
    if (Ui* ui = ui_()) ui->hud_registry.set_visible(id, shown);
}

std::vector<std::string> Hud::element_ids() const {
    std::vector<std::string> ids;
    if (Ui* ui = ui_())
        for (const HudRegistry::Element& e : ui->hud_registry.elements())
            ids.push_back(e.id);
    return ids;
}

// Maps registry ids to nodes. "street" and "recover" belong to the speed block and the tag stack,
// so they are null when their owner is. An id not named here gives null too, and element_rect
// turns that into an empty rectangle.
kv::Control* Hud::element_node(std::string_view id) const {
    if (id == "speed") return speed_block;
    if (id == "street") return speed_block ? speed_block->street_label : nullptr;
    if (id == "minimap") return minimap_disc;
    if (id == "guidance") return guidance;
    if (id == "status") return status_line;
    if (id == "tag") return tag_stack;
    if (id == "hint") return map_hint;
    if (id == "recover") return tag_stack ? tag_stack->recover_hint : nullptr;
    if (id == "phone_chip") return phone_chip;
    return nullptr;
}

kv::Rect2 Hud::element_rect(std::string_view id) const {
    const kv::Control* node = element_node(id);
    // A hidden ancestor counts as well, so an element in a hidden slot reports an empty rectangle
    // and not its last place.
    if (!node || !node->is_visible_in_tree()) return {};
    return node->global_rect();
}

bool Hud::phone_out_of_way_() const {
    Ui* ui = ui_();
    // A missing hub or phone counts as out of the way. An open map does too, even while the
    // phone's state is still open.
    return !ui || !ui->phone || ui->phone->state() == PhoneState::CLOSED || map_open_;
}

void Hud::apply_element_visibility() {
    // The phone panel hides the elements whose standard slot it covers and the cards; the
    // full-screen map puts the phone out of the way (the cards show again).
    phone_hidden_.clear();
    Ui* ui = ui_();
    const bool phone_away = phone_out_of_way_();
    if (notification_stack) notification_stack->set_visible(phone_away);
    // phone_away can be false only when the hub and its phone exist, so ui is used without a check
    // inside this block.
    if (!phone_away && is_inside_tree()) {
        const glm::vec2 screen = screen_size_();
        const Insets in = insets_();
        const kv::Rect2 panel = HudLayout::phone_rect(screen, in, "right");
        // The comparison uses the standard slots, not the touch-fitted rectangles that
        // layout_slots applies.
        const HudLayout::Rects rects = HudLayout::slot_rects(screen, in, &ui->tokens());
        for (const HudRegistry::Element& e : ui->hud_registry.elements()) {
            auto it = rects.find(e.slot);
            // Sharing an edge is not overlap: a slot ending at x 900 beside a panel starting at
            // 900 has an intersection of zero width, and its elements stay.
            if (it != rects.end() && it->second.intersection(panel).has_area()) phone_hidden_.push_back(e.id);
        }
    }
    // Can run before the elements have been made. The notification stack and the phone's list are
    // already up to date at this point; the list has to be, since is_element_visible reads it
    // below.
    if (!speed_block || !tag_stack || !map_hint || !minimap_disc || !status_line || !guidance) return;
    speed_block->set_visible(is_element_visible("speed"));
    speed_block->set_street_enabled(is_element_visible("street"));
    minimap_disc->set_visible(is_element_visible("minimap"));
    guidance->set_visible(is_element_visible("guidance"));
    // The elements switched through an enabled flag combine it with conditions of their own. The
    // map hint, for one, also needs a district session and a PC, which a direct set_visible(true)
    // would override.
    status_line->set_enabled(is_element_visible("status"));
    tag_stack->set_visible(is_element_visible("tag"));
    map_hint->set_enabled(is_element_visible("hint"));
    tag_stack->set_recover_enabled(is_element_visible("recover"));
    if (phone_chip) phone_chip->set_enabled(is_element_visible("phone_chip"));
}

} // namespace korvane
