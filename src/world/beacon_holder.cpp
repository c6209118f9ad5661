/*
 * Turns the session's signals into a single marker on the road graph. _ready() connects the
 * handlers once, and each of them leads to show_node() or clear(). show_node() clears first, then
 * makes a beacon, adds it as a child and places it. The holder keeps a raw pointer to that child,
 * paired with a weak lifetime token.
 */
#include "src/world/beacon_holder.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/core/road_graph.h"

namespace korvane {

BeaconHolder::BeaconHolder(std::string name) : kv::Node3D(std::move(name)) {}

BeaconHolder::~BeaconHolder() = default;

// The token expires with the beacon, so a beacon destroyed by other means reads as null and not as
// a dangling pointer.
Beacon* BeaconHolder::active() const { return active_alive_.expired() ? nullptr : active_; }

void BeaconHolder::_ready() {
    if (connected_) return;
    GameState* game = GameState::instance();
    if (!game) {
        kv::log_warning("BeaconHolder: the GameState singleton is missing, no beacons will be shown");
        return;
    }
    // Set only once a session was found, so after a failed attempt a later _ready() can still
    // connect.
    connected_ = true;
    const kv::Lifetime& life = lifetime();
    game->ride_accepted.connect(life, [this](std::shared_ptr<Ride> ride) {
        if (ride && ride->offer) show_node(ride->offer->pickup_node, Beacon::Kind::PICKUP);
    });
    game->passenger_boarded.connect(life, [this](std::shared_ptr<Ride> ride, std::string) {
        if (ride && ride->offer) show_node(ride->offer->dest_node, Beacon::Kind::DESTINATION);
    });
    game->ride_completed.connect(life, [this](std::shared_ptr<RideResult>) { clear(); });
    game->ride_cancelled.connect(life, [this](std::shared_ptr<Ride>, std::string) { clear(); });
    game->shift_started.connect(life, [this](int64_t) { clear(); });
}

std::unique_ptr<Beacon> BeaconHolder::make_beacon_() const {
    // The beacon scene is a bare Beacon root; a tree without the scene registered gets one directly.
    if (tree() && tree()->registry().has(Beacon::SCENE_PATH)) {
        std::unique_ptr<kv::Node> node = tree()->registry().instantiate(Beacon::SCENE_PATH);
        // Ownership is released only after the type check; a node of another type is freed by its
        // unique_ptr on return.
        if (dynamic_cast<Beacon*>(node.get())) return std::unique_ptr<Beacon>(static_cast<Beacon*>(node.release()));
        kv::log_warning(kv::str_format("BeaconHolder: %s is not a beacon", Beacon::SCENE_PATH));
        return nullptr;
    }
    return std::make_unique<Beacon>();
}

void BeaconHolder::show_node(int64_t node_id, Beacon::Kind kind) {
    // Runs before the checks, so an unknown node id still removes the old beacon.
    clear();
    GameState* game = GameState::instance();
    const std::shared_ptr<const RoadGraph> graph = game ? game->road_graph() : nullptr;
    if (!graph || !graph->has_node(node_id)) {
        kv::log_warning(kv::str_format("BeaconHolder: no road graph node %lld", static_cast<long long>(node_id)));
        return;
    }
    std::unique_ptr<Beacon> beacon = make_beacon_();
    if (!beacon) return;
    // Must precede add_child(), since entering the tree colours the parts by kind.
    beacon->kind = kind;
    active_alive_ = beacon->lifetime().token();
    active_ = static_cast<Beacon*>(add_child(std::move(beacon)));
    // Placed after add_child(), so that inside a scene the graph position is taken as world space.
    active_->set_target(graph->positions[size_t(node_id)]);
}

void BeaconHolder::clear() {
    if (Beacon* b = active()) {
        // Detached now, so that it is gone from the scene at once; freed at the end of the frame.
        std::shared_ptr<kv::Node> node = remove_child(b);
        // The empty lambda only holds a reference until the deferred call has run; without a tree
        // the node is let go here.
        if (node && tree()) tree()->call_deferred([node] {});
    }
    active_ = nullptr;
    active_alive_.reset();
}

} // namespace korvane
