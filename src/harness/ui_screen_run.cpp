// UiScreenSet: the run of the contract. setup reads the filters and the output folder, then on
// the next frame the run prepares the world and shoots every kept screen in contract order:
// setup, capture, the second shot where there is one, leave.

#include <algorithm>

#include "engine/app/screen_grab.h"
#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/output_folder.h"
#include "engine/io/paths.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_tree.h"
#include "src/core/launch_options.h"
#include "src/harness/ui_screen_set.h"
#include "src/ui/hud/hud.h"
#include "src/ui/menus/main_menu.h"
#include "src/ui/menus/pause_overlay.h"
#include "src/vehicle/car_controller.h"
#include "src/world/day_cycle.h"
#include "src/world/district/district_builder.h"
#include "src/world/world_root.h"

namespace korvane {

UiScreenSet::UiScreenSet() : kv::Node(NODE_NAME) {
    // Its waits go on while the game is paused (the pause screen is staged by pausing).
    set_pause_mode(kv::PauseMode::ALWAYS);
}

UiScreenSet::~UiScreenSet() = default;

// --- the contract ---

int UiScreenSet::number_of(std::string_view id) {
    for (size_t i = 0; i < SCREEN_IDS.size(); ++i)
        if (id == SCREEN_IDS[i]) return int(i) + 1;
    return 0;
}

std::string UiScreenSet::group_of_number(int nn) {
    if (nn >= 1 && nn <= 10) return "hud";
    if (nn >= 11 && nn <= 16) return "phone";
    if (nn == 17) return "map";
    if (nn >= 18 && nn <= 21) return "menu";
    if (nn >= 22 && nn <= 25) return "settings";
    if (nn == 26) return "touch";
    return "";
}

UiScreenSet::Recipe UiScreenSet::spec(std::string id, std::string group, std::vector<std::string> needs, Step setup,
                                      Step operate, Step leave, std::vector<std::string> facts) {
    Recipe r;
    r.nn = number_of(id);
    r.id = std::move(id);
    r.group = std::move(group);
    r.needs = std::move(needs);
    r.setup = std::move(setup);
    r.operate = std::move(operate);
    r.leave = std::move(leave);
    r.facts = std::move(facts);
    return r;
}

UiScreenSet::Recipe UiScreenSet::with_second(Recipe recipe, Step second) {
    recipe.second = std::move(second);
    return recipe;
}

std::vector<std::string> UiScreenSet::split_list(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string& piece : kv::split(std::string(text), ','))
        if (std::string t(kv::trim(piece)); !t.empty()) out.push_back(std::move(t));
    return out;
}

std::vector<UiScreenSet::Recipe> UiScreenSet::filter(const std::vector<Recipe>& records, std::string_view groups,
                                                     std::string_view ids) {
    const std::vector<std::string> g = split_list(groups), i = split_list(ids);
    auto among = [](const std::vector<std::string>& list, const std::string& v) {
        return list.empty() || std::find(list.begin(), list.end(), v) != list.end();
    };
    std::vector<Recipe> kept;
    for (const Recipe& r : records)
        if (among(g, r.group) && among(i, r.id)) kept.push_back(r);
    return kept;
}

namespace {

// A folder inside the game folder as the game folder's relative path, any other as it is.
std::string shown_path(const std::string& folder) {
    const std::string root = kv::resource_root();
    if (!root.empty() && folder.size() > root.size() + 1 && folder.compare(0, root.size(), root) == 0 &&
        folder[root.size()] == '/')
        return folder.substr(root.size() + 1);
    return folder;
}

} // namespace

// --- entry points ---

void UiScreenSet::attach(HarnessEntry& entry) { entry_ = &entry; }

void UiScreenSet::setup(HarnessEntry& entry) {
    entry_ = &entry;
    const kv::Platform& platform = kv::Platform::current();
    only_groups_ = platform.get_env("UI_SCREENS_ONLY").value_or("");
    only_ids_ = platform.get_env("UI_SCREENS_IDS").value_or("");
    std::string problem;
    std::optional<std::string> folder = resolve_out_dir(platform.get_env("UI_SCREENS_DIR"), &problem);
    if (!folder) {
        fail("UI_SCREENS_DIR is refused: " + problem);
        return;
    }
    out_dir_ = *folder;
    resolution_ = glm::vec2(platform.window_size());
    start(run_());
}

void UiScreenSet::fail(const std::string& reason) {
    if (failed_) return;
    failed_ = true;
    failure_ = reason;
    kv::print_line("UI_SCREENS_FAIL " + reason);
    if (tree()) tree()->quit(EXIT_FAIL);
}

bool UiScreenSet::short_(const std::string& what) {
    fail(current_id_ + ": " + what);
    return true;
}

kv::Task UiScreenSet::run_() {
    co_await tree()->frames(1);
    if (failed_) co_return;
    if (!world_()) {
        fail("boot has no world");
        co_return;
    }
    const std::vector<Recipe> kept = filter(specs(), only_groups_, only_ids_);
    if (kept.empty()) {
        fail(kv::str_format("no screen to shoot (UI_SCREENS_ONLY='%s', UI_SCREENS_IDS='%s', %d recipes exist)",
                            only_groups_.c_str(), only_ids_.c_str(), int(specs().size())));
        co_return;
    }
    co_await prepare();
    if (failed_) co_return;
    const std::string folder = kv::path_join(out_dir_, resolution_text(resolution_));
    std::string problem;
    // A folder that cannot be made shows as the first failed save.
    kv::OutputFolder::make_within(folder, kv::path_join(kv::resource_root(), OUTPUT_ROOT), &problem);
    for (const Recipe& r : kept) {
        co_await shoot_(r);
        if (failed_) co_return;
    }
    kv::print_line(kv::str_format("UI_SCREENS_OK %d screens in %s", saved_, shown_path(folder).c_str()));
    if (tree()) tree()->quit(0);
}

kv::Task UiScreenSet::shoot_(Recipe recipe) {
    current_id_ = recipe.id;
    if (recipe.nn == 0) {
        fail(kv::str_format("'%s' is not one of the 26 screens of the contract", recipe.id.c_str()));
        co_return;
    }
    co_await run_recipe(recipe.setup);
    if (failed_) co_return;
    co_await capture_(recipe, recipe.id);
    if (failed_) co_return;
    if (recipe.second) {
        co_await run_recipe(recipe.second);
        if (failed_) co_return;
        co_await capture_(recipe, recipe.id + "_b");
        if (failed_) co_return;
    }
    co_await run_recipe(recipe.leave);
}

kv::Task UiScreenSet::run_recipe(Step step) {
    if (step) co_await step(*this);
}

kv::Task UiScreenSet::wait_cards_settled() {
    for (int i = 0; i < SETTLE_CARDS_FRAMES; ++i) {
        Hud* hud = hud_();
        if (!hud || hud->notifications_settled()) co_return;
        // Cards neither enter nor leave while the tree is paused (the pause screen is staged
        // so): more frames would show the same cards.
        if (tree()->paused()) co_return;
        co_await tree()->frames(1);
    }
}

kv::Task UiScreenSet::capture_(const Recipe& recipe, std::string capture_id) {
    co_await frames_(SETTLE_FRAMES);
    co_await wait_cards_settled();
    co_await frames_(2); // two drawn frames
    kv::ScreenGrab::request();
    co_await frames_(1);
    if (failed_) co_return;
    std::optional<kv::Image> image = kv::ScreenGrab::take();

    std::vector<const kv::Node*> roots;
    if (Hud* hud = hud_(); hud && hud->is_active()) {
        kv::Node* overlay = hud->pause_overlay_node();
        auto* shown = dynamic_cast<PauseOverlay*>(overlay);
        roots.push_back(shown && shown->is_visible_in_tree() ? overlay : static_cast<kv::Node*>(hud));
    }
    if (kv::Node* layer = entry_ ? entry_->ui_layer() : nullptr) roots.push_back(layer);

    const Capture shot = write_capture(image ? *image : kv::Image(), roots, out_dir_, resolution_, recipe.nn,
                                       capture_id, recipe.group, LaunchOptions::current());
    if (!shot.failure.empty()) {
        fail(shot.failure);
        co_return;
    }
    kv::print_line(shot.line);
    ++saved_;
}

// --- preparing the world ---

kv::Task UiScreenSet::prepare() {
    WorldRoot* world = world_();
    if (!world) co_return;
    if (GameState* game = game_()) game->async_offers = false;
    // The car stands still under its own physics: an input source that never asks for anything.
    if (world->car) world->car->set_input_source([] { return CarInput{}; });
    co_await frames_(8);
    co_await world_ready_();
    prepared_ = true;
}

kv::Task UiScreenSet::world_ready_() {
    const int64_t began = kv::ticks_usec();
    int ticks = 0;
    for (;;) {
        co_await tree()->physics_frames(1);
        ++ticks;
        WorldRoot* world = world_();
        if (!world) co_return;
        if (ticks >= WORLD_WAIT_MIN_TICKS &&
            (!world->district_builder || world->district_builder->pending_job_count() == 0)) {
            // The evening's look reaches the lamps of chunks streamed meanwhile only when it
            // changes, which it no longer does once the evening curve has run out.
            if (world->day_cycle) world->day_cycle->refresh_groups();
            co_return;
        }
        if (double(kv::ticks_usec() - began) * 1e-6 > WORLD_WAIT_S) {
            kv::print_line(kv::str_format(
                "UI_SCREENS_NOTE the chunks were still streaming after %.0f s, shooting anyway", WORLD_WAIT_S));
            co_return;
        }
    }
}

// --- collaborators ---

WorldRoot* UiScreenSet::world_() const { return entry_ ? dynamic_cast<WorldRoot*>(entry_->world()) : nullptr; }

Hud* UiScreenSet::hud_() const {
    WorldRoot* world = world_();
    return world ? dynamic_cast<Hud*>(world->hud) : nullptr;
}

CarController* UiScreenSet::car_() const {
    WorldRoot* world = world_();
    return world ? world->car : nullptr;
}

GameState* UiScreenSet::game_() const { return GameState::instance(); }

kv::Node* UiScreenSet::main_menu_() const {
    kv::Node* layer = entry_ ? entry_->ui_layer() : nullptr;
    if (!layer) return nullptr;
    for (const auto& child : layer->children())
        if (auto* menu = dynamic_cast<MainMenu*>(child.get()); menu && !menu->is_queued_for_deletion()) return menu;
    return nullptr;
}

kv::Task UiScreenSet::frames_(int n) {
    if (n > 0) co_await tree()->frames(n);
}

kv::Task UiScreenSet::wait_s_(double seconds) {
    // Counted in game time; the set runs while paused, so the wait goes on then too.
    co_await tree()->seconds(seconds);
}

} // namespace korvane
