#pragma once
// The settings pages in their order: the built-in image, sound, controls and about pages
// plus any registered later. Screens read pages only through `pages()` and `page`, which
// make fresh views (own rows, then provider rows, then reserved rows; hidden rows and rows
// of undeclared groups left out), and read and write values through `store_for`.
// Adding rows registers their keys in the device store.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "src/ui/settings/settings_entry.h"
#include "src/ui/settings/settings_page.h"

namespace korvane {

class SettingsStore;

class SettingsRegistry {
public:
    static constexpr const char* CAMERA_PAGE = "image";
    static constexpr const char* GROUP_CAMERA = "camera";

    // With the camera rows reserved for the image page; no page yet.
    explicit SettingsRegistry(std::shared_ptr<SettingsStore> store = nullptr);

    // Pages, rows or groups changed.
    kv::Signal<> changed;

    bool register_page(const std::shared_ptr<SettingsPage>& page);
    bool register_entry(const std::string& page_id, const std::optional<SettingsEntry>& row);
    void declare(const std::string& group);
    bool is_declared(const std::string& group) const { return declared_.count(group) != 0; }
    void refresh() { changed.emit(); }

    // Views sorted by order, then id; a page whose view is empty is left out unless it has
    // neither rows nor a provider.
    std::vector<std::shared_ptr<SettingsPage>> pages() const;
    std::shared_ptr<SettingsPage> page(const std::string& id) const;
    // The first row with that key among the pages' own rows, then the reserved rows.
    std::optional<SettingsEntry> entry(const std::string& key) const;
    std::shared_ptr<SettingsStore> store_for(const SettingsPage& page) const;

    const std::shared_ptr<SettingsStore>& device_store() const { return device_store_; }
    // Registers the keys of every page in the new store.
    void set_device_store(std::shared_ptr<SettingsStore> store);

    // The built-in pages: image, sound, controls, about.
    static std::vector<std::shared_ptr<SettingsPage>> builtin_pages();
    static std::shared_ptr<SettingsPage> image_page();
    static std::shared_ptr<SettingsPage> sound_page();
    static std::shared_ptr<SettingsPage> controls_page();
    static std::shared_ptr<SettingsPage> about_page();
    // One volume slider per sound row, in the sound rows' order.
    static std::vector<SettingsEntry> sound_entries();
    // The camera rows, reserved for the image page in the never-declared group "camera".
    static std::vector<SettingsEntry> camera_entries();

private:
    struct Reserved {
        std::string page_id;
        SettingsEntry entry;
    };

    std::shared_ptr<SettingsPage> view_of(const SettingsPage& page) const;
    void register_keys(const SettingsPage& page, const std::vector<SettingsEntry>& rows);

    std::vector<std::shared_ptr<SettingsPage>> pages_;
    std::set<std::string> declared_;
    std::vector<Reserved> reserved_;
    std::shared_ptr<SettingsStore> device_store_;
};

} // namespace korvane
