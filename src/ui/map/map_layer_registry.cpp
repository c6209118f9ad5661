/*
 * Stores layers in registration order and sorts only the copies it hands out. Registering and
 * unregistering edit the list first and then emit changed, so a listener that reads the registry
 * sees the new state; refused calls emit nothing.
 */
#include "src/ui/map/map_layer_registry.h"

#include <algorithm>

namespace korvane {

bool MapLayerRegistry::register_layer(const std::string& id, const std::string& label_key, bool default_on, int order,
                                      Paint paint, std::vector<Mode> modes) {
    // An existing layer is not replaced: unregister it first to change its paint or order.
    if (id.empty() || has_layer(id)) return false;
    layers_.push_back({id, label_key, default_on, order, std::move(paint), std::move(modes)});
    changed.emit();
    return true;
}

bool MapLayerRegistry::unregister(const std::string& id) {
    auto it = std::find_if(layers_.begin(), layers_.end(), [&](const Layer& l) { return l.id == id; });
    if (it == layers_.end()) return false;
    layers_.erase(it);
    changed.emit();
    return true;
}

bool MapLayerRegistry::has_layer(std::string_view id) const {
    return std::any_of(layers_.begin(), layers_.end(), [&](const Layer& l) { return l.id == id; });
}

MapLayerRegistry::Layer MapLayerRegistry::get_layer(std::string_view id) const {
    for (const Layer& l : layers_)
        if (l.id == id) return l;
    // The empty record has no paint, and calling an empty std::function throws, so check the id
    // before painting.
    return {};
}

std::vector<MapLayerRegistry::Layer> MapLayerRegistry::layers() const {
    std::vector<Layer> out = layers_;
    std::stable_sort(out.begin(), out.end(), [](const Layer& a, const Layer& b) {
        // Ids are unique in the registry, so the id decides between equal orders and the result
        // does not depend on registration order.
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    return out;
}

std::vector<MapLayerRegistry::Layer> MapLayerRegistry::layers_for_mode(Mode mode) const {
    std::vector<Layer> out;
    // layers() returns a fresh sorted copy that lives until the loop ends, so its elements can be
    // moved out and the order carries over.
    for (Layer& l : layers())
        if (l.modes.empty() || std::find(l.modes.begin(), l.modes.end(), mode) != l.modes.end())
            out.push_back(std::move(l));
    return out;
}

// A second call changes nothing, since the ids are already registered. The steps of 10 leave room
// between them: a layer of order 25 sorts between target and demand.
void MapLayerRegistry::register_builtins() {
    register_layer("route", "app.map.layer.route", true, 10, &paint_nothing);
    register_layer("target", "app.map.layer.target", true, 20, &paint_nothing);
    register_layer("demand", "app.map.layer.demand", true, 30, &paint_nothing, {Mode::SERVICE, Mode::SHIFT});
    register_layer("congestion", "app.map.layer.congestion", true, 40, &paint_nothing);
}

void MapLayerRegistry::paint_nothing(kv::Canvas& /*canvas*/, MapView& /*view*/) {}

} // namespace korvane
