/*
 * Keeps the process-wide pointer to the installed platform and falls back to a function-local
 * headless one while it is null. install() returns the previous pointer, so a caller can put it
 * back afterwards.
 */
#include "engine/platform/platform.h"

#include <cstdlib>

#include "engine/platform/headless_platform.h"

namespace kv {

namespace {
Platform* g_installed = nullptr;
} // namespace

std::optional<std::string> Platform::get_env(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

Platform& Platform::current() {
    static HeadlessPlatform fallback;
    return g_installed ? *g_installed : fallback;
}

Platform* Platform::install(Platform* platform) {
    Platform* previous = g_installed;
    g_installed = platform;
    return previous;
}

} // namespace kv
