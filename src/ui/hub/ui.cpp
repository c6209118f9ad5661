/*
 * Builds the interface hub and keeps it running: settings, tokens, sound, notifications, phone,
 * device tracking, map and HUD elements. Entering the tree runs start_up_ once. Many models come
 * from optional factories in parts, so they may be null and are tested before use. make_models_
 * creates and links them, and reset_for_tests calls it again after dropping the old ones. Changed
 * display values take effect through rebuild_. Each frame, _process ticks the notification centre
 * and polls the notifier, while _input feeds the device tracker.
 */
#include "src/ui/hub/ui.h"

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "src/audio/ui_sound.h"
#include "src/core/game_state.h"
#include "src/core/launch_options.h"
#include "src/ui/hub/ui_cue_player.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/ui/hud/hint_line.h"
#include "src/ui/hud/phone_chip.h"
#include "src/ui/hud/speed_block.h"
#include "src/ui/hud/status_line.h"
#include "src/ui/hud/tag_stack.h"
#include "src/ui/kit/ui_kit.h"
#include "src/ui/kit/ui_tunables.h"
#include "src/ui/minimap/minimap_disc.h"
#include "src/ui/settings/settings_applier.h"

namespace korvane {

namespace {

Ui* g_instance = nullptr;

constexpr const char* SETTINGS_NONE = "none";

// Scripted runs and "--settings=none" keep their settings in memory only.
bool settings_in_memory(const LaunchOptions& o) {
    return o.autopilot || o.capture || o.ui_screens || o.ui_sweep || o.settings == SETTINGS_NONE;
}

} // namespace

Ui::Ui() : kv::Node(NODE_NAME) {
    // The first hub built becomes the shared instance; a later one leaves it in place, and its
    // destructor then leaves the insets source alone too.
    if (g_instance == nullptr) g_instance = this;
}

Ui::~Ui() {
    if (g_instance == this) {
        g_instance = nullptr;
        UiKit::set_insets_source(nullptr);
    }
}

Ui* Ui::instance() { return g_instance; }

void Ui::set_touch_camera_available(bool available) {
    if (available == touch_camera_available_) return;
    touch_camera_available_ = available;
    touch_camera_changed.emit();
}

void Ui::_enter_tree() {
    // The flag keeps a hub that leaves the tree and enters it again from building and connecting
    // everything twice.
    if (!started_) start_up_();
}

void Ui::_exit_tree() { flush_settings(); }

void Ui::step_(const char* what) { startup_log_.emplace_back(what); }

// The fixed start-up order: every later step may use what the earlier ones made.
void Ui::start_up_() {
    started_ = true;
    const LaunchOptions flags = LaunchOptions::current();

    // Connected before refresh_insets_ runs further down, so the first change of insets is
    // forwarded as well.
    safe.insets_changed.connect(lifetime(), [this](Insets i) { insets_changed.emit(i); });
    step_("safe_area");

    profile = UiProfile::detect(flags.profile);
    // No store exists yet, so this applies the default display values plus the launch flags. It
    // does not rebuild, because the tokens are built once, after the stored values are in.
    apply_display_flags_({}, false);
    step_("profile");

    ephemeral_settings = settings_in_memory(flags);
    if (parts.settings) settings = parts.settings(*this);
    // The store may hand back a notice, but there is no notification centre yet; it waits in
    // pending_notice until a shift starts.
    if (settings) pending_notice = settings->create_store(ephemeral_settings);
    step_("settings_store");

    if (settings) apply_display_flags_(settings->stored_display(), false);
    step_("display_settings");

    if (settings) settings->create_registry();
    step_("settings_registry");

    if (parts.menu_entries) menu_entries = parts.menu_entries();
    if (menu_entries) menu_entries->register_builtins();
    step_("menu_entries");

    apply_sound_settings();
    step_("sound_levels");

    std::unique_ptr<kv::Node> cues = parts.cue_player ? parts.cue_player() : std::make_unique<UiCuePlayer>();
    // A cue factory may return null, in which case no sound node is added and make_models_ finds
    // no cue link to bind.
    if (cues) {
        cues->set_name(UiSound::NODE_NAME);
        sound_ = add_child(std::move(cues));
    }
    step_("sound");

    rebuild_(false);
    step_("tokens");

    // Must follow the sound step, since the new models are bound to the cue link found on sound_.
    make_models_(true);

    if (GameState* gs = GameState::instance())
        gs->shift_started.connect(lifetime(), [this](int64_t) { on_shift_started_(); });
    step_("shift_started");

    register_hud_elements_();
    step_("hud_registry");

    if (kv::SceneTree* t = tree()) {
        t->process_frame_started.connect(lifetime(), [this] {
            // The size is compared at the start of each frame, against the value recorded below.
            if (kv::Platform::current().window_size() != last_window_size_) on_window_resized();
            // The window's interface took another height: the root tokens follow it.
            if (root_reference_height_() != tokens_.reference_height) rebuild_(true);
        });
        t->window_notice.connect(lifetime(), [this](kv::WindowNotice notice) {
            switch (notice) {
            case kv::WindowNotice::FOCUS_OUT:
                on_focus_out();
                break;
            case kv::WindowNotice::GO_BACK_REQUEST:
                on_go_back_request();
                break;
            case kv::WindowNotice::CLOSE_REQUEST:
                on_close_request();
                break;
            }
        });
    }
    // Screens take their insets from here: the window's, or simulated ones for another view.
    UiKit::set_insets_source([](const kv::Node* node) {
        Ui* hub = Ui::instance();
        if (hub == nullptr) return Insets{};
        // A node without a reference height of its own belongs to the window and gets the hub's
        // insets. Otherwise they are worked out for the size of its Gui, or for a zero size when
        // none is found.
        if (reference_height_of(node) <= 0.0) return hub->insets();
        const kv::Gui* gui = kv::Gui::find_for(node);
        return hub->insets_for(gui != nullptr ? gui->size() : glm::vec2(0.f));
    });
    last_window_size_ = kv::Platform::current().window_size();
    refresh_insets_();
    step_("insets");

    if (parts.orientation_gate) {
        if (std::unique_ptr<kv::Node> node = parts.orientation_gate()) orientation_gate_ = add_child(std::move(node));
    }
    apply_orientation_gate_();
    step_("orientation_gate");

    if (settings) settings->apply_key_bindings();
    step_("key_bindings");

    set_process(true);
    set_process_input(true);
}

// Steps 10 to 17: the notification centre, the notifier, the phone, the clock, the device
// tracker, the threads and the map, with the links between them.
void Ui::make_models_(bool at_start_up) {
    // Stays null when the sound node is missing or does not implement the link; the models then
    // run without cues.
    UiCueLink* cue = dynamic_cast<UiCueLink*>(sound_);
    if (parts.notifications) notifications = parts.notifications();
    if (notifications && cue) cue->bind_notifications(*notifications);
    step_("notifications");

    // The notifier takes the centre by reference, so it is built only when there is one. The phone
    // takes a pointer, which may be null.
    if (parts.notifier && notifications) notifier = parts.notifier(*notifications);
    step_("notifier");

    if (parts.phone) phone = parts.phone(notifications.get());
    if (phone) {
        phone->apps_changed().connect(lifetime(), [this] {
            // The phone is looked up when the signal fires, not when it is connected, so a handler
            // running while there is no phone does nothing.
            if (phone) phone->refresh_badges();
        });
        if (cue) cue->bind_phone(*phone);
    }
    step_("phone");

    if (parts.clock) clock = parts.clock();
    step_("clock");

    input_device.reset();
    // The tracker is a member that survives a second call, unlike the phone or threads, which are
    // made anew. Connecting again would emit device_changed twice for one change.
    if (!device_forwarded_) {
        device_forwarded_ = true;
        input_device.device_changed.connect(lifetime(),
                                            [this](InputDeviceTracker::Device d) { device_changed.emit(d); });
    }
    // Comes after the forwarding connection, so hub listeners hear of the forced device too. A
    // test reset passes false and stays at NONE.
    if (at_start_up && LaunchOptions::current().touch) input_device.force(InputDeviceTracker::Device::TOUCH);
    step_("input_device");

    if (parts.threads) threads = parts.threads();
    if (threads) {
        threads->changed().connect(lifetime(), [this] {
            if (phone) phone->refresh_badges();
        });
    }
    step_("threads");

    if (parts.map_layers) map_layers = parts.map_layers();
    if (map_layers) map_layers->register_builtins();
    if (parts.map_state) map_state = parts.map_state();
    // The layers are registered first, because the state is completed from that registry.
    if (map_state && map_layers) map_state->ensure_layers(*map_layers);
    step_("map");

    if (notifications) {
        notifications->changed().connect(lifetime(), [this] {
            if (phone) phone->refresh_badges();
        });
    }
    step_("badges");
}

// The nine built-in HUD elements. The HUD builds its own views: the factories are left
// empty here and filled by the HUD's views with `replace`.
void Ui::register_hud_elements_() {
    using Kind = UiProfile::Kind;
    struct Builtin {
        const char* id;
        const char* slot;
        int order;
        double share;
        bool pc_only;
    };
    static constexpr Builtin BUILTINS[] = {
        {"speed", "bottom_right", 10, 0.008, false},   {"street", "bottom_right", 11, 0.003, false},
        {"minimap", "bottom_left", 10, 0.016, false},  {"guidance", "top_center", 10, 0.01, false},
        {"status", "top_left", 10, 0.007, false},      {"tag", "top_left", 20, 0.002, false},
        {"hint", "bottom_left", 20, 0.003, true},      {"recover", "right_mid", 10, 0.002, false},
        {"phone_chip", "right_mid", 20, 0.005, false},
    };
    // Turns each row into a registry entry. "hint" is PC only and gets the profiles {PC}, while
    // "speed" gets {PC, PHONE}. Every id in the table has a branch below; a new row without one
    // would be registered with an empty factory.
    for (const Builtin& b : BUILTINS) {
        std::vector<Kind> profiles{Kind::PC};
        if (!b.pc_only) profiles.push_back(Kind::PHONE);
        const std::string_view id = b.id;
        HudRegistry::Factory factory;
        if (id == "guidance") {
            // Resolved when the element is made, not when it is registered: the scene comes from
            // the tree's registry, and outside a tree the result is null.
            factory = [this]() -> std::unique_ptr<kv::Node> {
                return tree() != nullptr ? tree()->registry().instantiate(GUIDANCE_SCENE) : nullptr;
            };
        } else if (id == "speed") {
            factory = [] { return std::make_unique<SpeedBlock>(); };
        } else if (id == "street") {
            factory = [] { return SpeedBlock::make_street_label(); };
        } else if (id == "minimap") {
            factory = [] { return std::make_unique<MinimapDisc>(); };
        } else if (id == "status") {
            factory = [] { return std::make_unique<StatusLine>(); };
        } else if (id == "tag") {
            factory = [] { return std::make_unique<TagStack>(); };
        } else if (id == "hint") {
            factory = [] { return std::make_unique<HintLine>(); };
        } else if (id == "recover") {
            factory = [] { return TagStack::make_recover_hint(); };
        } else if (id == "phone_chip") {
            factory = [] { return std::make_unique<PhoneChip>(); };
        }
        hud_registry.register_element(b.id, b.slot, b.order, std::move(factory), b.share, profiles);
    }
}

void Ui::_process(double delta) {
    // The centre advances first, so whatever the poll posts is not charged for time that passed
    // before it existed.
    if (notifications) notifications->tick(delta);
    if (notifier) notifier->poll();
}

void Ui::_input(const kv::InputEvent& event) { input_device.observe(event); }

void Ui::on_shift_started_() {
    post_pending_notice();
    if (phone) phone->close();
    if (threads) threads->ensure_tips();
    if (phone) phone->register_defaults();
}

void Ui::post_pending_notice() {
    // Without a centre the notice is kept for a later call. Once posted it is cleared, so later
    // shifts do not repeat it.
    if (pending_notice.empty() || !notifications) return;
    notifications->post_notice(pending_notice);
    pending_notice.clear();
}

void Ui::flush_settings() {
    if (settings) settings->flush();
}

void Ui::apply_sound_settings() {
    if (settings)
        settings->apply_sound_settings();
    else
        SettingsApplier::apply_sound_settings(nullptr); // the default levels
}

bool Ui::touch_controls_visible() const {
    const std::string setting =
        settings ? settings->text_value(TOUCH_CONTROLS_SETTING, InputDeviceTracker::TOUCH_AUTO) : "auto";
    // Under --touch a desktop keeps its controls when the mouse clicks them (the mouse is
    // their finger there), unless the player turned them off.
    if (setting == InputDeviceTracker::TOUCH_AUTO && LaunchOptions::current().touch) return true;
    return input_device.touch_controls_visible(setting, profile.kind);
}

void Ui::apply_display(const UiSettingsLink::Display& display) { apply_display_flags_(display, true); }

// Sets the value directly, so it replaces a scale given by launch flag, and rebuilds even when the
// number is unchanged.
void Ui::set_ui_scale(int64_t percent) {
    ui_scale_percent_ = percent;
    rebuild_(true);
}

void Ui::set_text_size(const std::string& size) {
    text_scale_ = UiTunables::text_scale_of(size);
    rebuild_(true);
}

void Ui::set_reduced_motion(bool reduced) {
    reduced_motion_ = reduced;
    rebuild_(true);
}

// The display values, with "--ui-scale=" and "--text-size=" winning over the given ones.
void Ui::apply_display_flags_(UiSettingsLink::Display display, bool emit) {
    const LaunchOptions& flags = LaunchOptions::current();
    if (flags.ui_scale > 0) display.ui_scale_percent = flags.ui_scale;
    if (!flags.text_size.empty()) display.text_size = flags.text_size;
    const double text_scale = UiTunables::text_scale_of(display.text_size);
    // Compared before the members are overwritten. With a flag of 150 and a stored 100, the value
    // becomes 150; applying the stored 100 again gives 150 once more and causes no rebuild.
    // Callers that pass false for emit rebuild by themselves.
    const bool changed = display.ui_scale_percent != ui_scale_percent_ || text_scale != text_scale_ ||
                         display.reduced_motion != reduced_motion_;
    ui_scale_percent_ = display.ui_scale_percent;
    text_scale_ = text_scale;
    reduced_motion_ = display.reduced_motion;
    if (emit && changed) rebuild_(true);
}

void Ui::apply_flags() {
    const LaunchOptions flags = LaunchOptions::current();
    profile = UiProfile::detect(flags.profile);
    // Passes false so that the profile and display changes share the single rebuild on the next
    // line.
    apply_display_flags_(settings ? settings->stored_display() : UiSettingsLink::Display{}, false);
    rebuild_(true);
    refresh_insets_();
    if (flags.touch) input_device.force(InputDeviceTracker::Device::TOUCH);
}

void Ui::reset_for_tests() {
    // make_models_ logs its steps again, so the log of the real start-up is set aside here and put
    // back at the end.
    std::vector<std::string> saved_log = std::move(startup_log_);
    ephemeral_settings = true;
    if (parts.settings) settings = parts.settings(*this);
    if (settings) settings->create_store(true);
    profile = UiProfile::detect(std::string_view{});
    ui_scale_percent_ = UI_SCALE_DEFAULT_PERCENT;
    text_scale_ = 1.0;
    reduced_motion_ = false;
    rebuild_(false);
    if (settings) settings->apply_key_bindings();
    // The notifier first: it stops listening before the centre it posts to goes.
    notifier.reset();
    notifications.reset();
    phone.reset();
    clock.reset();
    threads.reset();
    map_state.reset();
    map_layers.reset();
    // The old models are gone by now, so a model whose factory is absent stays null instead of
    // surviving from the previous test.
    make_models_(false);
    quality = QualitySettings::normal();
    if (auto* cues = dynamic_cast<UiSound*>(sound_)) cues->reset_counts();
    if (phone_screen_ != nullptr) {
        // The phone screen outlives the phone model replaced above, so it has to be bound to the
        // new one.
        if (auto* link = dynamic_cast<PhoneScreenLink*>(phone_screen_)) link->rebind();
    }
    safe.reset();
    // Listeners stay quiet while the registry is emptied and refilled, so they never react to a
    // half-built set of elements.
    hud_registry.set_signals_blocked(true);
    hud_registry.clear();
    register_hud_elements_();
    hud_registry.set_signals_blocked(false);
    startup_log_ = std::move(saved_log);
}

} // namespace korvane
