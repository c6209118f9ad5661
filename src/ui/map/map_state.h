#pragma once
// MapState: the one state of the district map views of a run (the full-screen city map and
// the phone's map), so that the zoom step, the layer switches and a panned view carry over
// between them and from one session to the next. Held by the interface hub as `map_state`;
// never replaced or reset. Draws nothing and reads nothing of the game.
//
// Zoom and follow rules: every zoom change is clamped to 0..ZOOM_MAX_INDEX and reported only
// when the index changes; reaching index 0 turns following back on; panning always turns it
// off; recenter turns it on (a view calls it each time it begins to show).

#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/signal.h"
#include "src/ui/hub/ui_model_links.h"

namespace korvane {

class MapLayerRegistry;
struct UiParts;

class MapState : public MapStateLink {
public:
    static constexpr int ZOOM_MAX_INDEX = 4;
    static constexpr const char* DEFAULT_LAYER_IDS[] = {"route", "target", "demand", "congestion"};

    MapState();

    // Gives the hub a registry and a state.
    static void provide(UiParts& parts);

    int zoom_index() const { return zoom_index_; }
    bool follow() const { return follow_; }
    glm::dvec2 view_center() const { return view_center_; }
    const std::map<std::string, bool, std::less<>>& layers() const { return layers_; }

    void zoom_in() { set_zoom(zoom_index_ + 1); }
    void zoom_out() { set_zoom(zoom_index_ - 1); }
    void set_zoom(int index);
    void set_view_center(glm::dvec2 metres);
    // Turns following off and moves the centre (emits also for a zero delta).
    void pan_by_m(glm::dvec2 delta_m);
    void recenter();
    void set_layer(const std::string& id, bool on);
    bool is_layer_on(std::string_view id) const;
    // MapStateLink: adds the registry's layers the state lacks, each with its default.
    void ensure_layers(MapLayersLink& layers) override;
    void ensure_layers(const MapLayerRegistry& registry);

    // {"zoom_index": n, "layers": {id: flag}}; follow and the centre stay out.
    nlohmann::json export_record() const;
    // Applies an exported record; true when it held a usable zoom or layer flag. A zoom that
    // is not a finite number within 0..ZOOM_MAX_INDEX is refused with a warning, as is a
    // layer switch that is not a flag.
    bool import_record(const nlohmann::json& record);

    kv::Signal<> changed;

private:
    // Stores a clamped index with the follow rule; true when it changed.
    bool store_zoom_(int index);

    int zoom_index_ = 0;
    bool follow_ = true;
    glm::dvec2 view_center_{0.0};
    std::map<std::string, bool, std::less<>> layers_;
};

} // namespace korvane
