/*
 * Holds the shared view state and tells listeners through changed, emitted at most once per call
 * and after the fields are set. The setters compare first and stay silent when nothing differs,
 * except for panning. Zoom changes from the setters and from an imported record both go through
 * store_zoom_, which applies the follow rule but leaves the signal to its caller.
 */
#include "src/ui/map/map_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "src/ui/hub/ui_parts.h"
#include "src/ui/map/map_layer_registry.h"

namespace korvane {

// The built-in switches exist before any registry is seen, so ensure_layers later leaves them as
// they are.
MapState::MapState() {
    for (const char* id : DEFAULT_LAYER_IDS)
        layers_[id] = true;
}

void MapState::provide(UiParts& parts) {
    // These are factories: each call makes a new object.
    parts.map_layers = [] { return std::make_shared<MapLayerRegistry>(); };
    parts.map_state = [] { return std::make_shared<MapState>(); };
}

bool MapState::store_zoom_(int index) {
    const int clamped = std::clamp(index, 0, ZOOM_MAX_INDEX);
    if (clamped == zoom_index_) return false;
    zoom_index_ = clamped;
    // Only a change to index 0 gets here. When the index is already 0 the call has returned above,
    // and follow stays as the last pan left it.
    if (clamped == 0) follow_ = true;
    return true;
}

void MapState::set_zoom(int index) {
    if (store_zoom_(index)) changed.emit();
}

void MapState::set_view_center(glm::dvec2 metres) {
    if (metres == view_center_) return;
    view_center_ = metres;
    changed.emit();
}

void MapState::pan_by_m(glm::dvec2 delta_m) {
    follow_ = false;
    view_center_ += delta_m;
    changed.emit();
}

void MapState::recenter() {
    if (follow_) return;
    follow_ = true;
    changed.emit();
}

void MapState::set_layer(const std::string& id, bool on) {
    auto it = layers_.find(id);
    // An id not yet known is stored even when it is switched off, so it also appears in the
    // exported record.
    if (it != layers_.end() && it->second == on) return;
    layers_[id] = on;
    changed.emit();
}

bool MapState::is_layer_on(std::string_view id) const {
    auto it = layers_.find(id);
    return it != layers_.end() && it->second;
}

void MapState::ensure_layers(MapLayersLink& layers) {
    // Another implementation of the link is ignored without a message.
    if (auto* registry = dynamic_cast<MapLayerRegistry*>(&layers)) ensure_layers(*registry);
}

void MapState::ensure_layers(const MapLayerRegistry& registry) {
    bool added = false;
    // emplace does not overwrite, so a switch that was set or imported earlier wins over the
    // layer's default; second is true only for a new id.
    for (const MapLayerRegistry::Layer& layer : registry.layers())
        added |= layers_.emplace(layer.id, layer.default_on).second;
    if (added) changed.emit();
}

nlohmann::json MapState::export_record() const {
    kv::Json switches = kv::Json::object();
    for (const auto& [id, on] : layers_)
        switches[id] = on;
    return kv::Json{{"zoom_index", zoom_index_}, {"layers", switches}};
}

bool MapState::import_record(const nlohmann::json& record) {
    bool usable = false, moved = false;
    if (const kv::Json* zoom = kv::json_member(record, "zoom_index"); zoom && zoom->is_number()) {
        const double value = zoom->get<double>();
        // The fraction is cut off before the test: 4.7 counts as 4 and -0.5 as 0, while 5 is
        // refused. Testing before the cast matters because converting an out-of-range double to
        // int is undefined.
        if (!std::isfinite(value) || std::trunc(value) < 0.0 || std::trunc(value) > double(ZOOM_MAX_INDEX)) {
            kv::log_warning("MapState.import: zoom_index " + kv::json_dump(*zoom) + " is out of range, ignored");
        } else {
            usable = true;
            moved = store_zoom_(int(std::trunc(value)));
        }
    }
    if (const kv::Json* switches = kv::json_object(record, "layers")) {
        for (const auto& [id, value] : switches->items()) {
            if (!value.is_boolean()) {
                kv::log_warning("MapState.import: layer '" + id + "' is not a flag, ignored");
                continue;
            }
            // A valid flag makes the record usable even when it matches the current switch; only a
            // difference leads to the signal.
            usable = true;
            auto it = layers_.find(id);
            if (it == layers_.end() || it->second != value.get<bool>()) {
                // Ids that no registry has offered yet are kept too, so a layer registered later
                // finds its imported switch.
                layers_[id] = value.get<bool>();
                moved = true;
            }
        }
    }
    if (moved) changed.emit();
    return usable;
}

} // namespace korvane
