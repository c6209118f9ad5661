#pragma once
// BeaconHolder: the node "BeaconHolder" of both world scenes. It shows at most one beacon at
// a time, driven only by the session's signals: the pickup once a ride is accepted, the
// destination once the passenger boards, nothing after the ride completes or is cancelled
// and at every session start. A beacon is never moved in place: each step replaces it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/node_3d.h"
#include "src/world/beacon.h"

namespace korvane {

class BeaconHolder : public kv::Node3D {
public:
    static constexpr const char* NODE_NAME = "BeaconHolder";

    explicit BeaconHolder(std::string name = NODE_NAME);
    ~BeaconHolder() override;

    // Replaces the shown beacon by a new one of that kind on a node of the session's road graph.
    void show_node(int64_t node_id, Beacon::Kind kind);
    // Removes the shown beacon, if any (freed at the end of the frame).
    void clear();
    // The beacon shown now, or null.
    Beacon* active() const;

protected:
    void _ready() override;

private:
    std::unique_ptr<Beacon> make_beacon_() const;

    Beacon* active_ = nullptr;
    std::weak_ptr<void> active_alive_;
    bool connected_ = false;
};

} // namespace korvane
