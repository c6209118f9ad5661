/*
 * Finds the per-user data folder and the root that resources are loaded from. The root is an
 * override if one is set, otherwise the result of a search made on first use and then remembered.
 * One mutex guards these shared values.
 */
#include "engine/io/paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <pwd.h>
#include <unistd.h>

namespace kv {

namespace fs = std::filesystem;

namespace {

std::mutex root_mutex;
std::string root_override;
std::string root_found;
bool root_searched = false;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string home_dir() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    // Used when HOME is unset or empty; the account database then names the folder.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

std::string search_root() {
    std::string from_env = env("KORVANE_ROOT");
    if (!from_env.empty()) return from_env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For a program in /opt/app/bin this tests /opt/app/bin, /opt/app, /opt and / for a
        // "resources" folder; the nearest wins.
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::is_directory(dir / "resources", ec)) return dir.string();
            // The parent of "/" is "/" again, so without this the loop would not end.
            if (dir == dir.root_path()) break;
        }
    }
    fs::path cwd = fs::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

} // namespace

std::string user_data_dir(const std::string& app_folder) {
    std::string base = env("XDG_DATA_HOME");
    // Relative values are invalid for this variable and are ignored.
    fs::path dir =
        (!base.empty() && fs::path(base).is_absolute()) ? fs::path(base) : fs::path(home_dir()) / ".local" / "share";
    if (!app_folder.empty()) dir /= app_folder;
    return dir.string();
}

std::string resource_root() {
    std::lock_guard<std::mutex> lock(root_mutex);
    if (!root_override.empty()) return root_override;
    if (!root_searched) {
        // Runs with root_mutex held, so search_root must not call resource_root: the mutex is not
        // recursive.
        root_found = search_root();
        root_searched = true;
    }
    return root_found;
}

void set_resource_root(const std::string& root) {
    std::lock_guard<std::mutex> lock(root_mutex);
    root_override = root;
    // Clearing the override also drops the remembered result, so the next resource_root call
    // searches again.
    if (root.empty()) root_searched = false;
}

std::string resource_path(std::string_view relative) {
    fs::path rel{std::string(relative)};
    if (rel.is_absolute()) return rel.string();
    return (fs::path(resource_root()) / rel).string();
}

} // namespace kv
