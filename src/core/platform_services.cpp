/*
 * Holds the process-wide pointer to the platform services and falls back to a static headless
 * instance while it is null.
 */
#include "src/core/platform_services.h"

#include <cstdlib>

namespace korvane {

namespace {
HeadlessPlatform g_headless;
PlatformServices* g_installed = nullptr;
} // namespace

PlatformServices& PlatformServices::current() { return g_installed ? *g_installed : g_headless; }

void PlatformServices::install(PlatformServices* services) { g_installed = services; }

std::optional<std::string> HeadlessPlatform::get_env(const std::string& name) const {
    const char* v = std::getenv(name.c_str());
    // A variable set to nothing yields an empty string, not nullopt.
    if (!v) return std::nullopt;
    return std::string(v);
}

} // namespace korvane
