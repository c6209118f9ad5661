/*
 * Checks which settings pages and rows the registry offers, in which order, and which store keeps
 * their values. Pages are registered first; rows can be added to them later, and a reserved group
 * of rows appears only once it is declared. Registering a row on a page that uses the device store
 * also registers its key there, so that the store can check new values. The built-in rows are
 * compared with the settings table in both directions, so neither can gain a setting the other
 * lacks.
 */
#include "src/ui/settings/settings_registry.h"

#include <gtest/gtest.h>

#include <set>

#include "src/core/strings.h"
#include "src/ui/settings/settings_store.h"
#include "src/ui/settings/settings_table.h"

using korvane::SettingsEntry;
using korvane::SettingsPage;
using korvane::SettingsRegistry;
using korvane::SettingsStore;
using korvane::SettingsTable;
using korvane::SettingValue;

namespace {

// Reduces pages to their ids in the given order, so one comparison covers both presence and
// sorting.
std::vector<std::string> ids(const std::vector<std::shared_ptr<SettingsPage>>& pages) {
    std::vector<std::string> out;
    for (const auto& p : pages)
        out.push_back(p->id);
    return out;
}

// The store is declared before the registry because the registry is built from it. Each test
// starts with the built-in pages and no declared group.
struct RegistryTest : testing::Test {
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    SettingsRegistry registry{store};

    RegistryTest() {
        store->ephemeral = true;
        for (const auto& p : SettingsRegistry::builtin_pages())
            registry.register_page(p);
    }
};

TEST_F(RegistryTest, PagesComeByOrderThenId) {
    EXPECT_EQ(ids(registry.pages()), (std::vector<std::string>{"image", "sound", "controls", "about"}));
    // Order 200 puts audio between image and sound. The second audio page asks for order 1 but is
    // refused because the id is taken, so the first one keeps its place.
    auto audio = SettingsPage::make("audio", "x", 200);
    audio->entries.push_back(SettingsEntry::toggle("audio/x", "x", false));
    EXPECT_TRUE(registry.register_page(audio));
    EXPECT_FALSE(registry.register_page(SettingsPage::make("audio", "y", 1)));
    EXPECT_FALSE(registry.register_page(nullptr));
    EXPECT_EQ(ids(registry.pages()), (std::vector<std::string>{"image", "audio", "sound", "controls", "about"}));
}

TEST_F(RegistryTest, HiddenRowsUndeclaredGroupsAndEmptyPages) {
    EXPECT_EQ(registry.page("image")->entries.size(), 6u);
    int changes = 0;
    registry.changed.connect([&] { ++changes; });
    // Declaring the group adds eight camera rows to the six of the image page, at places 6 to 13,
    // and sends one change signal for all of them.
    registry.declare(SettingsRegistry::GROUP_CAMERA);
    EXPECT_EQ(changes, 1);
    const auto image = registry.page("image");
    ASSERT_EQ(image->entries.size(), 14u);
    EXPECT_EQ(image->entries[6].key, "camera/shake");
    EXPECT_EQ(image->entries[13].key, "camera/radio_on_start");

    // The only row of this page is hidden, so the page itself drops out of the list. The page
    // named empty never had a row and is still listed: only a page whose rows are all hidden goes
    // away.
    auto hidden = SettingsPage::make("hidden", "x", 500);
    SettingsEntry row = SettingsEntry::toggle("hidden/x", "x", false);
    row.hidden = [] { return true; };
    hidden->entries.push_back(row);
    registry.register_page(hidden);
    registry.register_page(SettingsPage::make("empty", "x", 600));
    EXPECT_EQ(ids(registry.pages()), (std::vector<std::string>{"image", "sound", "controls", "empty", "about"}));
}

TEST_F(RegistryTest, NewRowKeysAreRegisteredOnDevicePagesOnly) {
    EXPECT_TRUE(registry.register_entry("image", SettingsEntry::choice("image/grain", "x", std::string("off"),
                                                                       {std::string("off"), std::string("on")})));
    // A key can be registered once, even if the second row is of another kind. An unknown page and
    // a missing entry are refused too.
    EXPECT_FALSE(registry.register_entry("image", SettingsEntry::toggle("image/grain", "y", true)));
    EXPECT_FALSE(registry.register_entry("nowhere", SettingsEntry::toggle("image/z", "y", true)));
    EXPECT_FALSE(registry.register_entry("image", std::nullopt));
    // The registered row brought its options into the store, which now takes on and refuses max.
    EXPECT_TRUE(store->set_value("image/grain", std::string("on")));
    EXPECT_FALSE(store->set_value("image/grain", std::string("max")));

    // A page with a store of its own gets no keys registered, neither there nor in the device
    // store, although its scope is the device. Whoever supplies such a store has to register them.
    auto own = std::make_shared<SettingsStore>();
    auto career = SettingsPage::make("career", "x", 700, SettingsPage::SCOPE_DEVICE, own);
    career->entries.push_back(SettingsEntry::toggle("career/hard", "x", false));
    registry.register_page(career);
    EXPECT_FALSE(store->has_key("career/hard"));
    EXPECT_FALSE(own->has_key("career/hard"));
    EXPECT_EQ(registry.store_for(*registry.page("career")), own);
    EXPECT_EQ(registry.store_for(*registry.page("image")), store);

    // A new device store gets the keys of every page.
    auto next = std::make_shared<SettingsStore>();
    registry.set_device_store(next);
    EXPECT_TRUE(next->has_key("image/grain"));
}

TEST_F(RegistryTest, BuiltInRowsMatchTheSettingsTableAndCoverIt) {
    // Without this the camera rows would be on no page, and the loop at the end would report their
    // table rows as missing.
    registry.declare(SettingsRegistry::GROUP_CAMERA);
    std::set<std::string> shown;
    for (const auto& page : registry.pages())
        for (const SettingsEntry& e : page->entries) {
            // A row without a key, such as a button or a line of text, has nothing to look up in
            // the table.
            if (e.key.empty()) continue;
            shown.insert(e.key);
            const SettingsTable::Row* row = SettingsTable::find(e.key);
            // The row is dereferenced just below, so an unknown key has to end the test here.
            ASSERT_NE(row, nullptr) << e.key;
            EXPECT_EQ(e.default_value, row->spec.default_value) << e.key;
            if (e.kind == SettingsEntry::Kind::OPTIONS) {
                EXPECT_EQ(e.options, row->spec.options) << e.key;
            }
            if (e.kind == SettingsEntry::Kind::SLIDER && row->spec.max) {
                EXPECT_EQ(e.range_max, *row->spec.max) << e.key;
                // The end of the slider must also be a value the store accepts, or a player could
                // drag to a level that is refused.
                EXPECT_TRUE(store->set_value(e.key, e.range_max)) << e.key;
            }
            // This comes after the checks of defaults, options and ranges, so camera rows skip
            // only the text checks.
            if (e.key.rfind("camera/", 0) == 0) continue; // reserved rows have no texts yet
            EXPECT_TRUE(korvane::Strings::has_key(e.label_key)) << e.key;
            for (const SettingValue& o : e.options) {
                EXPECT_TRUE(korvane::Strings::has_key(e.option_label_key(o))) << e.option_label_key(o);
            }
        }
    // The way back: each table row must have been seen on a page. The set holds a key once, so
    // this finds missing rows but not one shown twice.
    for (const SettingsTable::Row& row : SettingsTable::rows())
        EXPECT_EQ(shown.count(row.key), 1u) << row.key << " is on no page";
}

TEST_F(RegistryTest, ControlsAndAboutPages) {
    const auto controls = registry.page("controls");
    // Places 0 to 13 run from accelerate to pause. The reset row follows at 14 and asks for
    // confirmation; four more rows come after it.
    ASSERT_EQ(controls->entries.size(), 19u);
    EXPECT_EQ(controls->entries[0].action_id, "accelerate");
    EXPECT_EQ(controls->entries[13].action_id, "pause");
    EXPECT_EQ(controls->entries[14].label_key, "controls.reset");
    EXPECT_TRUE(controls->entries[14].confirm);

    const auto about = registry.page("about");
    ASSERT_EQ(about->entries.size(), 7u);
    EXPECT_EQ(about->entries[0].id(), "");
    EXPECT_EQ(about->entries[1].id(), "");
    EXPECT_TRUE(about->entries[0].emphasis);
    EXPECT_EQ(about->entries[0].text(), ""); // no GameState in this test
    // Rows act through this interface and not on a real screen, so a counter is enough to see that
    // the licence row called back.
    struct Screen : SettingsEntry::Screen {
        int opened = 0;
        void open_licence() override { ++opened; }
    } screen;
    about->entries[5].on_activate(&screen);
    EXPECT_EQ(screen.opened, 1);
    EXPECT_EQ(registry.entry("touch/mirror")->label_key, "controls.touch.mirror");
    // The camera group is not declared in this test, yet the lookup by key finds its row.
    // Declaring decides what the pages show, not what entry can find.
    EXPECT_EQ(registry.entry("camera/fov")->group, SettingsRegistry::GROUP_CAMERA);
    EXPECT_FALSE(registry.entry("sound/music")); // provider rows are not searched
}

} // namespace
