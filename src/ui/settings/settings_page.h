#pragma once
// One page of settings: its id, title, place among the pages, its own rows, and
// optionally a provider of more rows made afresh for every view of the page.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/ui/settings/settings_entry.h"

namespace korvane {

class SettingsStore;

class SettingsPage {
public:
    static constexpr const char* SCOPE_DEVICE = "device";
    static constexpr const char* SCOPE_CAREER = "career";

    std::string id;
    std::string title_key;
    int64_t order = 0;
    std::string scope = SCOPE_DEVICE;
    std::vector<SettingsEntry> entries;
    // The page's own store; null: the device store.
    std::shared_ptr<SettingsStore> store;
    std::function<std::vector<SettingsEntry>()> provider;

    bool is_career() const { return scope == SCOPE_CAREER; }

    static std::shared_ptr<SettingsPage> make(const std::string& id, const std::string& title_key, int64_t order,
                                              const std::string& scope = SCOPE_DEVICE,
                                              std::shared_ptr<SettingsStore> store = nullptr,
                                              std::function<std::vector<SettingsEntry>()> provider = nullptr);
};

} // namespace korvane
