/*
 * Builds a page with its `entries` still empty: the caller adds the page's own rows afterwards,
 * and `provider` is only stored here, to be run when the registry makes a view.
 */
#include "src/ui/settings/settings_page.h"

namespace korvane {

std::shared_ptr<SettingsPage> SettingsPage::make(const std::string& id, const std::string& title_key, int64_t order,
                                                 const std::string& scope, std::shared_ptr<SettingsStore> store,
                                                 std::function<std::vector<SettingsEntry>()> provider) {
    auto page = std::make_shared<SettingsPage>();
    page->id = id;
    page->title_key = title_key;
    page->order = order;
    page->scope = scope;
    page->store = std::move(store);
    page->provider = std::move(provider);
    return page;
}

} // namespace korvane
