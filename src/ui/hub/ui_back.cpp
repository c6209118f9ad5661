// The back chain, the background pause and the screens the hub makes on demand.
#include "src/ui/hub/ui.h"

#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "src/core/game_state.h"
#include "src/ui/hub/ui_screen_links.h"
#include "src/world/world_links.h"

namespace korvane {

namespace {

// A shift that is still held after reaching ENDED counts as not running, so neither the back
// request nor the background pause can pause it.
bool session_running(const GameState& gs) {
    return gs.shift() != nullptr && gs.shift()->phase != ShiftModel::Phase::ENDED;
}

// Looks only at the group's first member. `node` receives that member even when it lacks Link, so
// a caller can test the same node for a second interface.
template <class Link> Link* first_link(const kv::SceneTree* tree, std::string_view group, kv::Node** node = nullptr) {
    kv::Node* n = tree != nullptr ? tree->first_node_in_group(group) : nullptr;
    if (node != nullptr) *node = n;
    return dynamic_cast<Link*>(n);
}

} // namespace

bool Ui::handle_back() {
    kv::SceneTree* t = tree();
    if (t == nullptr) return false;
    kv::Node* settings_node = nullptr;
    // A hidden settings screen lets the request fall through. A shown one ends the chain with its
    // own answer, so nothing below is tried even if that answer is false.
    if (auto* screen = first_link<SettingsScreenLink>(t, SETTINGS_GROUP, &settings_node);
        screen != nullptr && is_shown(settings_node))
        return screen->go_back();
    if (auto* map = first_link<CityMapLink>(t, CITY_MAP_GROUP); map != nullptr && map->is_open()) {
        map->close();
        return true;
    }
    if (phone && phone->state() != PhoneState::CLOSED) return phone->back();
    GameState* gs = GameState::instance();
    kv::Node* overlay = nullptr;
    auto* pause = first_link<PauseScreenLink>(t, PAUSE_GROUP, &overlay);
    // Resuming has to be tested before pausing: a paused session still counts as running, so the
    // branch below would take the request and set the pause again instead of lifting it.
    if (gs != nullptr && pause != nullptr && pause->is_paused()) {
        gs->set_paused(false);
        return true;
    }
    auto* allowed = dynamic_cast<PauseOverlayLink*>(overlay);
    if (gs != nullptr && session_running(*gs) && allowed != nullptr && allowed->is_enabled()) {
        gs->set_paused(true);
        return true;
    }
    if (auto* menu = first_link<MainMenuBackLink>(t, MENU_GROUP); menu != nullptr && menu->in_quick_list()) {
        menu->activate_entry(MainMenuBackLink::BACK_ID);
        return true;
    }
    return false;
}

void Ui::pause_for_background() {
    GameState* gs = GameState::instance();
    if (gs == nullptr || !session_running(*gs)) return;
    // With an overlay present, the overlay decides whether the pause happens; the game state is
    // paused directly only when no overlay implements the link.
    if (auto* pause = first_link<PauseScreenLink>(tree(), PAUSE_GROUP)) {
        pause->pause_for_background();
    } else if (!gs->paused()) {
        gs->set_paused(true);
    }
}

kv::Node* Ui::open_settings_screen(const std::string& page_id, bool pause_game) {
    kv::SceneTree* t = tree();
    std::unique_ptr<kv::Node> made = t != nullptr ? t->registry().instantiate(SETTINGS_SCENE) : nullptr;
    if (!made) {
        kv::log_warning(std::string("Ui: could not make ") + SETTINGS_SCENE);
        return nullptr;
    }
    kv::Node* screen = add_child(std::move(made));
    auto* link = dynamic_cast<SettingsScreenLink*>(screen);
    if (link != nullptr && !page_id.empty()) link->open_page(page_id);
    GameState* gs = GameState::instance();
    // The resume is connected only when this call did the pausing. A game that was already paused,
    // say under an open pause menu, therefore stays paused after the settings close.
    if (pause_game && gs != nullptr && !gs->paused()) {
        gs->set_paused(true);
        if (link != nullptr) {
            link->closed().connect(lifetime(), [] {
                if (GameState* g = GameState::instance()) g->set_paused(false);
            });
        }
    }
    return screen;
}

// Works before any phone screen exists: the cast of a null pointer yields null, and phone_screen()
// later reads the scale from the stored quality.
void Ui::set_quality(const QualitySettings* q) {
    quality = q != nullptr ? *q : QualitySettings::normal();
    if (auto* link = dynamic_cast<PhoneScreenLink*>(phone_screen_))
        link->set_phone_render_scale(quality.phone_render_scale);
}

QualitySettings::Profile Ui::quality_profile() const {
    return profile.is_phone() ? QualitySettings::Profile::PHONE : QualitySettings::Profile::PC;
}

std::string Ui::quality_setting() const {
    return settings ? settings->text_value(PRESET_SETTING, QualitySettings::AUTO) : QualitySettings::AUTO;
}

kv::Node* Ui::phone_screen() {
    if (phone_screen_ != nullptr) return phone_screen_;
    kv::SceneTree* t = tree();
    std::unique_ptr<kv::Node> made = t != nullptr ? t->registry().instantiate(PHONE_SCREEN_SCENE) : nullptr;
    if (!made) return nullptr;
    // Set before add_child so that the screen already has its scale when it enters the tree.
    if (auto* link = dynamic_cast<PhoneScreenLink*>(made.get()))
        link->set_phone_render_scale(quality.phone_render_scale);
    phone_screen_ = add_child(std::move(made));
    // The tree owns the screen, and this pointer only observes it. Clearing it on exit keeps later
    // calls off a dead node and lets the next phone_screen() make a new one.
    phone_screen_->tree_exiting.connect(lifetime(), [this] { phone_screen_ = nullptr; });
    return phone_screen_;
}

} // namespace korvane
