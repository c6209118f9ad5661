#pragma once
// The interface hub's settings: the store in use, its pages, the key bindings over the
// input map, and what each change does (Ui's display and tokens, the volume rows, the HUD
// density, the world's quality preset) with the file written a moment after the last
// change. Made by the composition root through UiParts and owned by the hub.

#include <memory>
#include <string>
#include <string_view>

#include "src/ui/hub/ui_model_links.h"
#include "src/ui/settings/settings_applier.h"
#include "src/ui/settings/settings_registry.h"
#include "src/ui/settings/settings_store.h"

namespace korvane {

class Ui;

class UiSettings : public UiSettingsLink {
public:
    explicit UiSettings(Ui& ui);
    ~UiSettings() override;

    std::string create_store(bool ephemeral) override;
    Display stored_display() const override;
    void create_registry() override;
    void apply_sound_settings() override;
    void apply_key_bindings() override;
    std::string text_value(std::string_view key, std::string_view fallback) const override;
    void flush() override;

    // Installs another store (test hooks): listened to instead of the old one, whose
    // unsaved changes are dropped; the pages' keys are registered in it.
    void use_store(std::shared_ptr<SettingsStore> store);

    const std::shared_ptr<SettingsStore>& store() const { return store_; }
    // Null until `create_registry`.
    SettingsRegistry* registry() { return registry_.get(); }
    SettingsApplier& applier() { return applier_; }

private:
    void ensure_timer_();

    Ui& ui_;
    std::shared_ptr<SettingsStore> store_;
    std::unique_ptr<SettingsRegistry> registry_;
    SettingsApplier applier_;
    // What the save timer node calls; the node holds it weakly, so it may outlive this.
    std::shared_ptr<std::function<void(double)>> tick_;
    bool timer_made_ = false;
};

} // namespace korvane
