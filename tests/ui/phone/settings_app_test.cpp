// The phone's settings app: the settings screen's pages in its order with compact rows, the
// controls page without rebinding and with its way to the full screen, the pause that way
// brings, and the rebuild a token change asks for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "src/ui/settings/settings_page.h"
#include "src/ui/settings/settings_rows.h"
#include "src/ui/settings/settings_store.h"
#include "tests/ui/phone/phone_settings_rig.h"

namespace korvane::test {
namespace {

using Kind = SettingsEntry::Kind;

// The page ids of the headings and the rows under each, in the app's order.
struct Shown {
    std::vector<std::string> pages;
    std::vector<std::vector<SettingsRows::RowBase*>> rows;
};

Shown shown(const SettingsApp& app) {
    Shown s;
    kv::Control* content = app.content();
    if (content == nullptr) return s;
    const std::string prefix = SettingsApp::HEADING_PREFIX;
    for (const auto& child : content->children()) {
        if (child->name().rfind(prefix, 0) == 0) {
            s.pages.push_back(child->name().substr(prefix.size()));
            s.rows.emplace_back();
        } else if (auto* row = dynamic_cast<SettingsRows::RowBase*>(child.get()); row && !s.rows.empty()) {
            s.rows.back().push_back(row);
        }
    }
    return s;
}

SettingsScreen* full_screen(PhoneSettingsRig& rig) {
    return dynamic_cast<SettingsScreen*>(rig.session.tree().first_node_in_group(SettingsScreen::GROUP));
}

TEST(SettingsApp, ShowsTheScreensPagesInOrderWithCompactRowsAndNoRebinding) {
    PhoneSettingsRig rig;
    ASSERT_NE(rig.screen, nullptr);
    rig.open_app();
    ASSERT_NE(rig.app().screen_root(), nullptr);
    EXPECT_EQ(rig.app().screen_root()->name(), SettingsApp::ROOT_NAME);
    const Shown s = shown(rig.app());

    auto* screen = dynamic_cast<SettingsScreen*>(rig.ui->open_settings_screen());
    rig.frame();
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> screen_pages;
    for (const auto& [id, button] : screen->page_buttons)
        screen_pages.push_back(id);
    EXPECT_EQ(s.pages, screen_pages);
    ASSERT_EQ(s.pages, (std::vector<std::string>{"image", "sound", "controls", "about"}));

    // The full screen's controls page does rebind: the phone's leaves that out.
    const auto controls = rig.registry().page("controls");
    ASSERT_NE(controls, nullptr);
    std::vector<std::string> kept;
    for (const SettingsEntry& e : controls->entries)
        if (!(e.kind == Kind::BINDINGS || (e.kind == Kind::ACTION && e.confirm))) kept.push_back(e.id());
    ASSERT_LT(kept.size(), controls->entries.size());

    for (const auto& rows : s.rows)
        for (const SettingsRows::RowBase* row : rows) {
            EXPECT_TRUE(row->compact) << row->entry.id();
            EXPECT_NE(row->entry.kind, Kind::BINDINGS) << row->entry.id();
            EXPECT_NE(row->entry.id(), "controls.reset");
        }
    const auto& phone_controls = s.rows[2];
    ASSERT_FALSE(phone_controls.empty());
    auto* first = dynamic_cast<SettingsRows::ActionRow*>(phone_controls.front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->button->text(), "Toutes les commandes");
    std::vector<std::string> rest;
    for (size_t i = 1; i < phone_controls.size(); ++i)
        rest.push_back(phone_controls[i]->entry.id());
    EXPECT_EQ(rest, kept); // the touch rows stay, in the page's order
    // Every other page keeps all its rows.
    EXPECT_EQ(s.rows[0].size(), rig.registry().page("image")->entries.size());
    EXPECT_EQ(s.rows[3].size(), rig.registry().page("about")->entries.size());
}

TEST(SettingsApp, AllControlsOpensTheControlsPagePausedAndOnlyResumesWhatItPaused) {
    PhoneSettingsRig rig;
    rig.game().start_shift();
    rig.open_app();
    auto* first = dynamic_cast<SettingsRows::ActionRow*>(shown(rig.app()).rows[2].front());
    ASSERT_NE(first, nullptr);
    rig.tap(first->button);
    SettingsScreen* screen = full_screen(rig);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->current_page_id, "controls");
    EXPECT_TRUE(rig.game().paused());
    screen->go_back();
    rig.frame();
    EXPECT_EQ(full_screen(rig), nullptr);
    EXPECT_FALSE(rig.game().paused());

    // A game paused before stays paused when the screen closes.
    rig.game().set_paused(true);
    SettingsApp::open_all_controls();
    screen = full_screen(rig);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->current_page_id, "controls");
    screen->go_back();
    rig.frame();
    EXPECT_EQ(full_screen(rig), nullptr);
    EXPECT_TRUE(rig.game().paused());
}

TEST(SettingsApp, ATextSizeChosenInThePhoneRebuildsThePageAtTheNewSize) {
    PhoneSettingsRig rig;
    rig.open_app();
    kv::Control* before = rig.app().screen_root();
    ASSERT_NE(before, nullptr);
    auto* heading = dynamic_cast<kv::Label*>(rig.app().content()->find_child("Heading_image"));
    ASSERT_NE(heading, nullptr);
    const float old_height = heading->combined_minimum_size().y;
    SettingsRows::OptionsRow* sizes = nullptr;
    const Shown s = shown(rig.app());
    for (SettingsRows::RowBase* row : s.rows[0])
        if (row->entry.key == "image/text_size") sizes = dynamic_cast<SettingsRows::OptionsRow*>(row);
    ASSERT_NE(sizes, nullptr);
    kv::Button* largest = sizes->segments.back();
    const auto* option = largest->meta_as<SettingValue>(SettingsRows::META_OPTION);
    ASSERT_NE(option, nullptr);
    ASSERT_EQ(*option, SettingValue(std::string("tres_grand")));

    rig.tap(largest);
    rig.frame();
    EXPECT_EQ(rig.store().get_value("image/text_size"), SettingValue(std::string("tres_grand")));
    kv::Control* after = rig.app().screen_root();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    heading = dynamic_cast<kv::Label*>(rig.app().content()->find_child("Heading_image"));
    ASSERT_NE(heading, nullptr);
    EXPECT_GT(heading->combined_minimum_size().y, old_height);
}

// On the phone's profile, whose texts are the largest share of its screen, no row of the page
// is wider than the phone at any text size: a row too wide pushed the sliders' values out of
// the screen's right edge.
TEST(SettingsApp, NoRowIsWiderThanThePhoneAtAnyTextSize) {
    for (const char* text_size : {"normal", "grand", "tres_grand"}) {
        PhoneSettingsRig rig({"--profile=phone", "--district=grid", "--settings=none"});
        rig.store().set_value("image/text_size", SettingValue(std::string(text_size)));
        rig.open_app();
        kv::Control* root = rig.app().screen_root();
        ASSERT_NE(root, nullptr) << text_size;
        rig.screen->view_gui()->layout();
        const float right = root->global_rect().end().x;
        EXPECT_LE(rig.app().content()->global_rect().end().x, right + 0.5f) << text_size;
        for (const auto& rows : shown(rig.app()).rows)
            for (SettingsRows::RowBase* row : rows)
                EXPECT_LE(row->global_rect().end().x, right + 0.5f) << text_size << " " << row->entry.id();
    }
}

TEST(SettingsApp, APageRegisteredLaterShowsAtItsOrderWithItsOwnStore) {
    PhoneSettingsRig rig;
    auto own = std::make_shared<SettingsStore>();
    auto page = SettingsPage::make("extra", "settings.page.sound", 150, SettingsPage::SCOPE_DEVICE, own);
    page->entries.push_back(SettingsEntry::toggle("extra/flag", "settings.image.reduced_motion", false));
    ASSERT_TRUE(rig.registry().register_page(page));
    rig.open_app();
    const Shown s = shown(rig.app());
    ASSERT_EQ(s.pages, (std::vector<std::string>{"image", "extra", "sound", "controls", "about"}));
    ASSERT_EQ(s.rows[1].size(), 1u);
    EXPECT_EQ(s.rows[1][0]->store, own);
    EXPECT_NE(s.rows[0][0]->store, own);
}

TEST(SettingsApp, ASwitchThatRebuildsThePhoneOutlivesItsOwnChangeUntilTheFrameEnds) {
    PhoneSettingsRig rig;
    rig.open_app();
    SettingsRows::ToggleRow* row = nullptr;
    for (const auto& rows : shown(rig.app()).rows)
        for (SettingsRows::RowBase* r : rows)
            if (r->entry.key == "image/reduced_motion") row = dynamic_cast<SettingsRows::ToggleRow*>(r);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->check, nullptr);
    kv::Control* before = rig.app().screen_root();
    const std::weak_ptr<void> alive = row->lifetime().token();
    // A listener after the one that rebuilds the phone still gets the row's key, and the
    // row that sent the change is still there.
    bool listened = false;
    bool alive_then = false;
    std::string key_then;
    kv::Lifetime life;
    rig.store().changed.connect(life, [&](const std::string& key, const SettingValue&) {
        listened = true;
        alive_then = !alive.expired();
        if (alive_then) key_then = key;
    });

    rig.tap(row->check);
    EXPECT_TRUE(listened);
    EXPECT_TRUE(alive_then);
    EXPECT_EQ(key_then, "image/reduced_motion");
    rig.frame();
    EXPECT_TRUE(alive.expired());
    EXPECT_NE(rig.app().screen_root(), before);
}

} // namespace
} // namespace korvane::test
