// A scripted run's output folder stays inside its root: by name, and once made, with links
// followed.

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/io/output_folder.h"
#include "tests/engine/io/temp_dir.h"

namespace kv {
namespace {

// These checks work on names: nothing here creates the root. Without a request the default name is
// put under the root, and the trailing slash of "night/" is dropped.
TEST(OutputFolder, TheDefaultAndRequestsInsideTheRootAreTakenAndTheRestRefused) {
    const std::string root = "/games/korvane/docs/screens";
    std::string problem;
    EXPECT_EQ(OutputFolder::resolve(std::nullopt, root, "ui", &problem), root + "/ui");
    EXPECT_EQ(OutputFolder::resolve("night/", root, "ui", &problem), root + "/night");
    // Has to come before the refusals, which write into the same string.
    EXPECT_TRUE(problem.empty());
    EXPECT_EQ(OutputFolder::resolve("../../x", root, "ui", &problem), std::nullopt);
    EXPECT_EQ(problem, "a folder with \"..\" in it is refused");
    EXPECT_EQ(OutputFolder::resolve("/tmp/x", root, "ui", &problem), std::nullopt);
    EXPECT_NE(problem.find("outside"), std::string::npos);
}

TEST(OutputFolder, AFolderMadeThroughALinkThatLeadsOutIsRefused) {
    kv_test::TempDir dir;
    const std::filesystem::path root = std::filesystem::path(dir.path()) / "screens";
    const std::filesystem::path elsewhere = std::filesystem::path(dir.path()) / "elsewhere";
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(elsewhere);
    // The link itself lies inside the root, but its target is a sibling of the root.
    std::filesystem::create_directory_symlink(elsewhere, root / "link");
    std::string problem;
    EXPECT_TRUE(OutputFolder::make_within((root / "ui/1280x720").string(), root.string(), &problem)) << problem;
    EXPECT_TRUE(std::filesystem::is_directory(root / "ui/1280x720"));
    // By name this path is under the root. With the link followed it would land in elsewhere/ui,
    // so the name check alone would let it pass.
    EXPECT_FALSE(OutputFolder::make_within((root / "link/ui").string(), root.string(), &problem));
    EXPECT_NE(problem.find("leads outside"), std::string::npos);
}

TEST(OutputFolder, PlainNamesHaveNoSeparatorAndAreNoStepUp) {
    // Two dots inside a longer name are no step up, and a leading dot is allowed.
    for (const char* good : {"01_hud_service.png", "a..b", ".hidden"})
        EXPECT_TRUE(OutputFolder::is_plain_name(good));
    // The backslash is refused too, even on platforms where it is an ordinary character in a file
    // name.
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "/abs"})
        EXPECT_FALSE(OutputFolder::is_plain_name(bad));
}

} // namespace
} // namespace kv
