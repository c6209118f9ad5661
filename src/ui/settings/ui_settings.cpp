/*
 * Ties a settings store to what its values change in the running game. The constructor gives the
 * applier one callback per kind of effect, and `use_store` then points the applier, the pages'
 * registry and the key bindings at the same store. A timer node in the hub's tree passes frame
 * time to the applier, which counts down to the delayed save. `create_store` loads a store before
 * installing it, and `create_registry` comes after it in order to pick up that store.
 */
#include "src/ui/settings/ui_settings.h"

#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "src/core/launch_options.h"
#include "src/core/strings.h"
#include "src/ui/hub/ui.h"
#include "src/ui/hud/hud.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/settings/keybindings.h"
#include "src/world/district/quality_settings.h"
#include "src/world/world_root.h"

namespace korvane {

namespace {

// The save timer: counts down while the game is paused too.
class SaveTimer : public kv::Node {
public:
    explicit SaveTimer(std::weak_ptr<std::function<void(double)>> tick)
        : kv::Node("SettingsSaveTimer"), tick_(std::move(tick)) {
        set_pause_mode(kv::PauseMode::ALWAYS);
        set_process(true);
    }

protected:
    void _process(double delta) override {
        // Once the owner is gone the lock fails and the node simply does nothing.
        if (auto tick = tick_.lock()) (*tick)(delta);
    }

private:
    std::weak_ptr<std::function<void(double)>> tick_;
};

} // namespace

UiSettings::UiSettings(Ui& ui)
    : ui_(ui), applier_(UiTunables::SETTINGS_SAVE_DEBOUNCE_S),
      tick_(std::make_shared<std::function<void(double)>>([this](double dt) { applier_.advance(dt); })) {
    // A change applies as chosen: the command line is not consulted again.
    applier_.effects.ui_scale = [this](int64_t percent) { ui_.set_ui_scale(percent); };
    applier_.effects.text_size = [this](const std::string& size) { ui_.set_text_size(size); };
    applier_.effects.reduced_motion = [this](bool reduced) { ui_.set_reduced_motion(reduced); };
    applier_.effects.hud_density = [this](const std::string& density) {
        if (kv::SceneTree* tree = ui_.tree())
            for (kv::Node* n : tree->nodes_in_group(Ui::HUD_GROUP))
                if (auto* hud = dynamic_cast<Hud*>(n)) hud->set_density(density);
    };
    // A quality given at launch outranks the stored preset for the whole run. Otherwise the preset
    // is resolved for a phone or a PC, and the first WorldRoot found gets it.
    applier_.effects.preset = [this](const std::string& preset) {
        kv::SceneTree* tree = ui_.tree();
        if (!tree || LaunchOptions::current().quality_given) return;
        for (kv::Node* n : tree->nodes_in_group(WorldRoot::GROUP))
            if (auto* world = dynamic_cast<WorldRoot*>(n)) {
                const auto profile =
                    ui_.profile.is_phone() ? QualitySettings::Profile::PHONE : QualitySettings::Profile::PC;
                const QualitySettings q = QualitySettings::for_level(QualitySettings::resolve(preset, profile));
                world->apply_quality(&q);
                return;
            }
    };
}

UiSettings::~UiSettings() {
    // Detaches only while this object's store is the one attached, so bindings that have since
    // moved to another store are left alone.
    if (Keybindings::store() == store_) Keybindings::attach(nullptr);
}

std::string UiSettings::create_store(bool ephemeral) {
    auto store = SettingsStore::for_run(LaunchOptions::current().settings, ephemeral);
    const SettingsLoadResult result = store->load();
    use_store(store);
    return result.notice_key.empty() ? "" : Strings::t(result.notice_key);
}

void UiSettings::use_store(std::shared_ptr<SettingsStore> store) {
    store_ = std::move(store);
    applier_.install(store_);
    // Null when the store is installed before `create_registry`, which then hands `store_` to the
    // new registry itself.
    if (registry_) registry_->set_device_store(store_);
    Keybindings::attach(store_);
    if (store_ && !store_->ephemeral) ensure_timer_();
}

void UiSettings::ensure_timer_() {
    // Swapping stores must not add a second timer, or the save delay would run down twice as fast.
    if (timer_made_) return;
    timer_made_ = true;
    ui_.add_child(std::make_unique<SaveTimer>(tick_));
}

UiSettingsLink::Display UiSettings::stored_display() const {
    const SettingsApplier::Display d = SettingsApplier::display_settings(store_.get(), 0, "");
    return {d.ui_scale_percent, d.text_size, d.reduced_motion};
}

void UiSettings::create_registry() {
    registry_ = std::make_unique<SettingsRegistry>(store_);
    for (const auto& page : SettingsRegistry::builtin_pages())
        registry_->register_page(page);
}

void UiSettings::apply_sound_settings() { SettingsApplier::apply_sound_settings(store_.get()); }

void UiSettings::apply_key_bindings() { Keybindings::apply(); }

// Falls back without a store, for an unknown key and for a value that is not text: asking for
// "image/ui_scale", an integer, gives `fallback`.
std::string UiSettings::text_value(std::string_view key, std::string_view fallback) const {
    if (store_)
        if (auto v = store_->get_value(std::string(key)))
            if (auto* text = std::get_if<std::string>(&*v)) return *text;
    return std::string(fallback);
}

void UiSettings::flush() { applier_.flush(); }

} // namespace korvane
