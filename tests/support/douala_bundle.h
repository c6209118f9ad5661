#pragma once
// The default district's bundle in the source tree (assets/districts/douala_b, generated at
// set-up), for the tests that read it as it is: a test skips when it is missing.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace korvane::test {

inline std::string douala_bundle_dir() {
    const char* s = std::getenv("KORVANE_SOURCE_DIR");
    return std::string(s ? s : "") + "/assets/districts/douala_b";
}

inline bool has_douala_bundle() { return std::filesystem::exists(douala_bundle_dir() + "/manifest.json"); }

} // namespace korvane::test

// Skips the test when the bundle has not been generated.
#define REQUIRE_DOUALA_BUNDLE()                                                                                        \
    if (!korvane::test::has_douala_bundle())                                                                           \
    GTEST_SKIP() << "no generated bundle in " << korvane::test::douala_bundle_dir()                                    \
                 << " (run ./setup.sh to generate it)"
