/*
 * Instantiates the settings scene through the owner's tree and hooks its `closed` signal, so that
 * the slot is already empty when the caller's callback runs and may open a new screen at once.
 */
#include "src/ui/settings/settings_screen_slot.h"

#include <string>

#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hub/ui_screen_links.h"

namespace korvane {

bool SettingsScreenSlot::open(kv::Node& owner, kv::Node& host, const char* owner_name,
                              std::function<void()> on_closed) {
    if (screen() != nullptr) return true;
    kv::SceneTree* t = owner.tree();
    std::unique_ptr<kv::Node> made = t ? t->registry().instantiate(Ui::SETTINGS_SCENE) : nullptr;
    if (!made) {
        kv::log_warning(std::string(owner_name) + ": the settings screen is not available (" + Ui::SETTINGS_SCENE +
                        ")");
        return false;
    }
    if (auto* link = dynamic_cast<SettingsScreenLink*>(made.get())) {
        link->closed().connect(owner.lifetime(), [this, on_closed = std::move(on_closed)] {
            forget();
            if (on_closed) on_closed();
        });
    }
    // The token is taken before the move empties `made`; it is what lets screen() answer null
    // after the node is freed.
    alive_ = made->lifetime().token();
    screen_ = host.add_child(std::move(made));
    return true;
}

} // namespace korvane
