#pragma once
// Where the game's files live: the per-user data folder and the resource root.

#include <string>
#include <string_view>

namespace kv {

// The per-user data folder of the application: $XDG_DATA_HOME/<app_folder> when that
// variable holds an absolute path, else ~/.local/share/<app_folder>. Not created here.
std::string user_data_dir(const std::string& app_folder);

// The game folder that holds resources/ and assets/. Found once, in this order: the
// KORVANE_ROOT environment variable; the nearest folder holding a resources/ folder,
// searching from the executable's folder up through its parents; the current folder.
std::string resource_root();
// Replaces the resource root (tests, tools); an empty text goes back to the search.
void set_resource_root(const std::string& root);
// A resource path relative to the game folder ("resources/brand.json") made absolute
// against the resource root; an absolute path is returned as it is.
std::string resource_path(std::string_view relative);

} // namespace kv
