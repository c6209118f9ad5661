#pragma once
// MapLayerRegistry: the layers of the district map: the four built-in ones (route, target,
// demand, congestion), which the map view draws itself, and layers that other parts register
// at run time, each with its toggle text key, its default switch, its sort order, the session
// modes it exists in (none listed: every mode) and its paint operation. Hands out copies.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "src/core/game_state.h"
#include "src/ui/hub/ui_model_links.h"

namespace kv {
class Canvas;
}

namespace korvane {

class MapView;

class MapLayerRegistry : public MapLayersLink {
public:
    using Paint = std::function<void(kv::Canvas&, MapView&)>;
    using Mode = GameState::Mode;

    struct Layer {
        std::string id;
        std::string label_key;
        bool default_on = false;
        int order = 0;
        Paint paint;
        std::vector<Mode> modes; // empty: every mode
    };

    // Refused (false) for an empty id or one already registered.
    bool register_layer(const std::string& id, const std::string& label_key, bool default_on, int order, Paint paint,
                        std::vector<Mode> modes = {});
    bool unregister(const std::string& id);
    bool has_layer(std::string_view id) const;
    // A copy; an empty record for an unknown id.
    Layer get_layer(std::string_view id) const;
    // Sorted by order, then by id.
    std::vector<Layer> layers() const;
    std::vector<Layer> layers_for_mode(Mode mode) const;
    // MapLayersLink
    void register_builtins() override;
    static void paint_nothing(kv::Canvas& canvas, MapView& view);

    kv::Signal<> changed;

private:
    std::vector<Layer> layers_;
};

} // namespace korvane
