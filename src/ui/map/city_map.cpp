/*
 * Treats what an open map changes as a loan: open notes whether it paused the tree or hid the
 * pointer, and restore_ undoes just what was noted. Both close and leaving the tree end in
 * restore_. Game signals, connected on entering the tree and cut on leaving it, call close as
 * well.
 */
#include "src/ui/map/city_map.h"

#include "engine/input/input_map.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"

namespace korvane {

CityMap::CityMap() : kv::CanvasLayer(NODE_NAME, LAYER_INDEX) {
    // The map pauses the tree itself, so it must keep running then, or its closing key would not
    // reach it.
    set_pause_mode(kv::PauseMode::ALWAYS);
    auto view = std::make_unique<MapView>();
    view->set_name("View");
    view->set_anchors_and_offsets_preset(kv::LayoutPreset::FULL_RECT);
    view_ = static_cast<MapView*>(add_child(std::move(view)));
}

CityMap::~CityMap() = default;

void CityMap::register_scene(kv::SceneRegistry& registry) {
    registry.register_scene(SCENE_PATH, [] { return std::unique_ptr<kv::Node>(std::make_unique<CityMap>()); });
}

void CityMap::setup(kv::Node3D* player, RouteGuide* guide) { view_->setup(player, guide); }

void CityMap::_enter_tree() {
    kv::CanvasLayer::_enter_tree();
    // Drops connections of an earlier entry, so entering the tree again does not connect the
    // handlers twice.
    session_.end();
    if (GameState* game = GameState::instance()) {
        game->paused_changed.connect(session_, [this](bool paused) {
            if (paused) close();
        });
        game->shift_started.connect(session_, [this](int64_t) { close(); });
        game->shift_ended.connect(session_, [this](std::shared_ptr<ShiftSummary>) { close(); });
    }
    set_process_input(true);
}

void CityMap::_ready() {
    set_layer(LAYER_INDEX);
    add_to_group(GROUP);
    set_visible(false);
}

void CityMap::_exit_tree() {
    session_.end();
    if (open_) restore_();
    kv::CanvasLayer::_exit_tree();
}

bool CityMap::open() {
    GameState* game = GameState::instance();
    // begin_view comes last, so the view is not started when one of the other tests refuses.
    if (open_ || (game && game->paused()) || !view_->begin_view()) return false;
    open_ = true;
    set_visible(true);
    if (game && game->mode() == GameState::Mode::FREE) {
        // A tree that was already paused is not claimed, so closing the map will not unpause it.
        if (tree() && !tree()->paused()) {
            tree()->set_paused(true);
            paused_by_map_ = true;
        }
        kv::Platform& platform = kv::Platform::current();
        saved_pointer_ = platform.mouse_mode();
        platform.set_mouse_mode(kv::MouseMode::HIDDEN);
        pointer_hidden_by_map_ = true;
    }
    opened.emit();
    return true;
}

void CityMap::restore_() {
    open_ = false;
    if (paused_by_map_) {
        paused_by_map_ = false;
        GameState* game = GameState::instance();
        // When a game pause is what closes the map, a plain unpause would undo it; the game's own
        // state decides.
        if (tree()) tree()->set_paused(game && game->paused());
    }
    if (pointer_hidden_by_map_) {
        pointer_hidden_by_map_ = false;
        kv::Platform& platform = kv::Platform::current();
        // A pointer mode set by other code in the meantime is no longer HIDDEN and is kept.
        if (platform.mouse_mode() == kv::MouseMode::HIDDEN) platform.set_mouse_mode(saved_pointer_);
    }
}

void CityMap::close() {
    if (!open_) return;
    set_visible(false);
    view_->end_view();
    restore_();
    closed.emit();
}

void CityMap::set_input_enabled(bool enabled) {
    input_enabled_ = enabled;
    if (!enabled) close();
}

void CityMap::toggle() {
    if (open_)
        close();
    else
        open();
}

bool CityMap::handle_event(const kv::InputEvent& event) {
    const kv::InputMap& input = kv::InputMap::instance();
    if (input.event_is_action_pressed(event, "open_map")) {
        if (open_) {
            close();
            return true;
        }
        GameState* game = GameState::instance();
        // Not consumed, so the key stays free for others while the game is paused.
        if (game && game->paused()) return false;
        return open();
    }
    if (!open_) return false;
    if (input.event_is_action_pressed(event, "pause")) {
        close();
        // Closes the map but lets the press through, so the same key can still pause the game.
        return false;
    }
    return view_->handle_event(event);
}

void CityMap::_input(const kv::InputEvent& event) {
    if (input_enabled_ && handle_event(event)) event.consumed = true;
}

} // namespace korvane
