/*
 * Exercises the file helpers on the real file system, each file test in a temporary folder of its
 * own, and then the lookup of the data and resource folders. The write tests share one rule: a
 * target holds either its old or its new content, and no temporary file stays beside it. Some
 * tests change state of the whole process, namely a resource limit, environment variables and the
 * resource root, and must undo it before they end, or later tests would see it.
 */
#include "engine/io/file_io.h"

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/io/paths.h"
#include "tests/engine/io/temp_dir.h"

using kv_test::TempDir;
namespace fs = std::filesystem;

TEST(FileIo, AtomicWriteCreatesAndReplacesAFile) {
    TempDir dir;
    std::string path = dir.file("settings.cfg");
    ASSERT_TRUE(kv::write_file_atomic(path, "first"));
    EXPECT_EQ(kv::read_file(path), "first");
    // The length is needed because the text holds a zero byte, where the constructor without a
    // length would stop: 4 + 1 + 4 = 9 bytes.
    std::string bytes("with\0zero", 9);
    ASSERT_TRUE(kv::write_file_atomic(path, bytes));
    EXPECT_EQ(kv::read_file(path), bytes);
    EXPECT_EQ(kv::list_dir(dir.path()), std::vector<std::string>{"settings.cfg"}) << "no temporary file left";
}

TEST(FileIo, AtomicWriteThatCannotStartReportsFailure) {
    TempDir dir;
    // A path under a regular file (root ignores permissions, but not this) and a folder.
    ASSERT_TRUE(kv::write_file_atomic(dir.file("plain"), "x"));
    ASSERT_TRUE(kv::make_dirs(dir.file("folder/inner")));
    // The three targets are a child of a regular file, an existing folder and an empty path. Each
    // must fail with a reason and leave the entries checked below as they were.
    for (const std::string& path : {dir.file("plain/child.cfg"), dir.file("folder"), std::string()}) {
        std::string error;
        EXPECT_FALSE(kv::write_file_atomic(path, "data", &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    EXPECT_EQ(kv::read_file(dir.file("plain")), "x");
    EXPECT_TRUE(kv::dir_exists(dir.file("folder/inner")));
    EXPECT_EQ(kv::list_dir(dir.path()), (std::vector<std::string>{"folder", "plain"}));
}

TEST(FileIo, AtomicWriteFailingMidwayKeepsTheOldFileAndRemovesTheTemporary) {
    TempDir dir;
    std::string path = dir.file("save.cfg");
    ASSERT_TRUE(kv::write_file_atomic(path, "old content"));

    // A file size limit makes the write of a large buffer fail part way through.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns an error that the code can handle.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without special rights. The 100000 bytes written below are well over 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool ok = kv::write_file_atomic(path, std::string(100000, 'n'), &error);
    // Restored before the checks, since the limit covers every file the process writes, including
    // one that receives the test output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(kv::read_file(path), "old content");
    // A leftover temporary file would be listed here beside the target.
    EXPECT_EQ(kv::list_dir(dir.path()), std::vector<std::string>{"save.cfg"});
}

TEST(FileIo, ReadFileRefusesWhatIsNotARegularFileOrTooLargeAndSaysWhy) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0); // opening it must not wait for a writer
    ASSERT_TRUE(kv::write_file_atomic(dir.file("ten"), "0123456789"));
    struct Case {
        std::string path;
        size_t max_bytes;
        std::string error;
    };
    // Reading /dev/zero would never reach an end, so the kind of file has to be checked and not
    // just its size. The last case has 10 bytes against a limit of 9.
    const Case cases[] = {
        {dir.file("missing"), kv::READ_FILE_MAX_BYTES, "does not exist"},
        {dir.path(), kv::READ_FILE_MAX_BYTES, "is not a regular file"},
        {dir.file("pipe"), kv::READ_FILE_MAX_BYTES, "is not a regular file"},
        {"/dev/zero", kv::READ_FILE_MAX_BYTES, "is not a regular file"},
        {dir.file("ten"), 9, "is larger than 9 bytes"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(kv::read_file(c.path, c.max_bytes, &error).has_value()) << c.path;
        // The reason carries no path and starts with a verb, so a caller can build its own
        // sentence around it.
        EXPECT_EQ(error, c.error) << c.path;
    }
    // The limit is inclusive: 10 bytes pass with a limit of 10.
    EXPECT_EQ(kv::read_file(dir.file("ten"), 10), "0123456789");
    ASSERT_TRUE(kv::write_file_atomic(dir.file("empty"), ""));
    // An empty file gives an empty string, which is not the same as the missing value of a failed
    // read.
    EXPECT_EQ(kv::read_file(dir.file("empty")), "");
}

TEST(FileIo, FolderHelpers) {
    TempDir dir;
    std::string deep = kv::path_join(dir.path(), "a/b/c");
    EXPECT_TRUE(kv::make_dirs(deep));
    EXPECT_TRUE(kv::make_dirs(deep)) << "an existing folder is fine";
    EXPECT_TRUE(kv::dir_exists(deep));
    EXPECT_FALSE(kv::file_exists(deep));
    ASSERT_TRUE(kv::write_file_atomic(kv::path_join(deep, "z.txt"), "z"));
    ASSERT_TRUE(kv::write_file_atomic(kv::path_join(deep, "m.txt"), "m"));
    EXPECT_TRUE(kv::file_exists(kv::path_join(deep, "z.txt")));
    // The names come back sorted; z.txt was written first.
    EXPECT_EQ(kv::list_dir(deep), (std::vector<std::string>{"m.txt", "z.txt"}));
    EXPECT_TRUE(kv::list_dir(dir.file("missing")).empty());
    // The target exists and is replaced: z.txt then holds the m of the moved file.
    EXPECT_TRUE(kv::rename_file(kv::path_join(deep, "m.txt"), kv::path_join(deep, "z.txt")));
    EXPECT_EQ(kv::read_file(kv::path_join(deep, "z.txt")), "m");
    EXPECT_TRUE(kv::remove_file(kv::path_join(deep, "z.txt")));
    EXPECT_TRUE(kv::list_dir(deep).empty());

    EXPECT_EQ(kv::path_join("a", "b.txt"), "a/b.txt");
    EXPECT_EQ(kv::path_join("a/", "b.txt"), "a/b.txt");
    // An absolute second part replaces the first instead of being appended to it.
    EXPECT_EQ(kv::path_join("a", "/abs"), "/abs");
    EXPECT_EQ(kv::path_parent("a/b/c.txt"), "a/b");
    EXPECT_EQ(kv::path_parent("c.txt"), "");
    EXPECT_EQ(kv::path_file_name("a/b/c.txt"), "c.txt");
}

TEST(FileIo, PathContainmentResolvesDotsAndLinks) {
    TempDir dir;
    std::string base = dir.file("bundle");
    ASSERT_TRUE(kv::make_dirs(base + "/chunks"));
    ASSERT_TRUE(kv::make_dirs(dir.file("bundle_other")));
    // One link leads out of the folder and the other leads into it, so a check that compared the
    // path text alone would get both wrong.
    fs::create_directory_symlink(dir.file("bundle_other"), base + "/escape");
    fs::create_directory_symlink(base + "/chunks", dir.file("outside_link"));

    struct Case {
        std::string path;
        bool inside;
    };
    // Paths need not exist to be judged. Dots are resolved first, so /chunks/../../x climbs out of
    // the folder. A plain prefix test would wrongly accept bundle_other, because its name begins
    // with bundle.
    const Case cases[] = {
        {base + "/manifest.json", true},
        {base + "/chunks/c_0_0.bin", true},
        {base + "/missing/deeper/file", true},
        {base, true},
        {base + "/", true},
        {base + "/chunks/../manifest.json", true},
        {base + "/../bundle_other/x", false},
        {base + "/chunks/../../x", false},
        {dir.file("bundle_other/x"), false}, // a name that merely starts like the folder
        {base + "/escape/x", false},         // a link inside that points outside
        {dir.file("outside_link/x"), true},  // a link outside that points inside
        {"/etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::path_is_inside(c.path, base), c.inside) << c.path;
    EXPECT_TRUE(kv::path_is_inside(base + "/x", base + "/")) << "a trailing separator on the folder";
}

TEST(Paths, UserDataFolderFollowsXdgDataHome) {
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // calls below.
    std::string saved_xdg = old_xdg ? old_xdg : "";
    const char* old_home = std::getenv("HOME");
    std::string saved_home = old_home ? old_home : "";

    setenv("HOME", "/home/driver", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(kv::user_data_dir("korvane"), "/data/xdg/korvane");
    // A relative value counts as if the variable were not set, so the folder under HOME is used.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(kv::user_data_dir("korvane"), "/home/driver/.local/share/korvane");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(kv::user_data_dir("korvane"), "/home/driver/.local/share/korvane");

    // No else branch is needed here: the variable was unset just above, which is already its old
    // state when it had no value.
    if (old_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(Paths, ResourceRootHoldsTheResourcesFolderAndResolvesRelativePaths) {
    // When the variable is set, the root may come from it and not from the program's location, so
    // the search is checked only without it.
    if (!std::getenv("KORVANE_ROOT")) {
        // Found from the test program's location (it lives in a build folder of the tree).
        EXPECT_TRUE(kv::dir_exists(kv::path_join(kv::resource_root(), "resources"))) << kv::resource_root();
    }
    // The folder does not have to exist: the path is only put together from its parts, and an
    // absolute path is returned unchanged.
    kv::set_resource_root("/game");
    EXPECT_EQ(kv::resource_root(), "/game");
    EXPECT_EQ(kv::resource_path("resources/brand.json"), "/game/resources/brand.json");
    EXPECT_EQ(kv::resource_path("/abs/file"), "/abs/file");
    // The root is shared by the whole process, so /game must not stay in force for later tests.
    kv::set_resource_root("");
    EXPECT_NE(kv::resource_root(), "/game");
}
