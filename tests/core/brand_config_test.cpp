/*
 * Checks how a brand record in JSON becomes names, colours and a logo path, and what a poor record
 * leads to. The fixture's tests write files into a scratch folder, load a record and compare the
 * result, mostly together with the error text or the captured log. A record that cannot be read or
 * has a field of the wrong kind is refused whole, while a bad logo path, an unknown field or an
 * overlong text costs only that field or its tail. One shared helper spells out the defaults, so
 * they must change together in the code, the shipped record and that helper.
 */
#include "src/core/brand_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/io/paths.h"

namespace fs = std::filesystem;
using korvane::BrandColor;
using korvane::BrandConfig;

namespace {

class BrandConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests run side by side in separate folders; the
        // remove_all below clears what an earlier run with the same pair may have left.
        root_ = fs::temp_directory_path() / ("korvane_brand_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "brand");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string write(const fs::path& relative, const std::string& text) {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of this statement, so the text can be read
        // back once the path is returned. Writing the same name again replaces the file.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    fs::path root_;
};

void expect_defaults(const BrandConfig& b) {
    EXPECT_EQ(b.brand_name, "Korvane");
    EXPECT_EQ(b.tagline, "Roule, accueille, brille.");
    EXPECT_EQ(b.color_primary.hex(), "#F5A524");
    EXPECT_EQ(b.color_secondary.hex(), "#0F766E");
    EXPECT_EQ(b.color_accent.hex(), "#EF4444");
    EXPECT_EQ(b.color_dark.hex(), "#14181F");
    EXPECT_EQ(b.color_light.hex(), "#FFF8EB");
    EXPECT_FALSE(b.has_logo());
}

} // namespace

TEST(BrandConfig, DefaultsAndSettingsFileName) {
    expect_defaults(BrandConfig{});
    EXPECT_EQ(BrandConfig::settings_file_name(), "korvane_settings.cfg");
}

TEST(BrandConfig, ColoursParseOnlyAsSixHexDigits) {
    ASSERT_TRUE(BrandColor::parse("#f5a524").has_value());
    EXPECT_EQ(BrandColor::parse("#f5a524")->hex(), "#F5A524");
    // The pairs are red, green and blue: FF is 255, 00 is 0 and 80 is 128.
    EXPECT_EQ(*BrandColor::parse("#FF0080"), (BrandColor{255, 0, 128}));
    EXPECT_FLOAT_EQ(BrandColor::parse("#FF0000")->to_vec3().x, 1.0f);
    // The whole text has to match: no missing or extra digit, no alpha pair, no leading space, no
    // colour name.
    for (const char* bad : {"", "#", "F5A524", "#F5A52", "#F5A5245", "#F5A52G", "#F5A524FF", " #F5A524", "red"}) {
        EXPECT_FALSE(BrandColor::parse(bad).has_value()) << bad;
    }
}

TEST(BrandConfig, ShippedRecordHoldsTheDefaults) {
    // The source folder when ctest names it, else the resource root found from the executable.
    const char* source = std::getenv("KORVANE_SOURCE_DIR");
    // An empty variable counts as unset, and the path then comes from game_record_path.
    const std::string path = source != nullptr && *source != '\0'
                                 ? std::string(source) + "/" + BrandConfig::RESOURCE_PATH
                                 : BrandConfig::game_record_path();
    kv::LogCapture log;
    const auto brand = BrandConfig::load(path);
    ASSERT_TRUE(brand.has_value()) << path;
    expect_defaults(*brand);
    // No warning also means that the shipped record has no unknown field and no dropped logo.
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 0);
}

TEST_F(BrandConfigFiles, GoodRecordReplacesGivenFieldsAndKeepsOtherDefaults) {
    write("brand/logo.png", "png");
    const std::string path = write("brand/brand.json", R"({
        "brand_name": "Taxi Wouri", "color_primary": "#112233", "color_light": "#abcdef",
        "logo": "logo.png"
    })");
    kv::LogCapture log;
    const auto brand = BrandConfig::load(path);
    ASSERT_TRUE(brand.has_value());
    EXPECT_EQ(brand->brand_name, "Taxi Wouri");
    EXPECT_EQ(brand->tagline, "Roule, accueille, brille.");
    EXPECT_EQ(brand->color_primary.hex(), "#112233");
    EXPECT_EQ(brand->color_light.hex(), "#ABCDEF");
    EXPECT_EQ(brand->color_dark.hex(), "#14181F");
    // Only the expected side is made canonical here, so the loaded logo must already be a resolved
    // path, even where the temporary folder is itself reached through a link. The three letters in
    // the file are enough, as loading does not decode the image.
    EXPECT_EQ(fs::path(brand->logo), fs::canonical(root_ / "brand/logo.png"));
    EXPECT_EQ(log.count(kv::LogLevel::WARNING), 0);
}

TEST_F(BrandConfigFiles, EmptyNameIsKept) {
    // A name that is present replaces the default even when it is empty; only an absent one keeps
    // it.
    const auto brand = BrandConfig::load(write("brand/b.json", R"({"brand_name": ""})"));
    ASSERT_TRUE(brand.has_value());
    EXPECT_EQ(brand->brand_name, "");
}

TEST_F(BrandConfigFiles, BadRecordsAreRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // One bad field refuses the whole record, and the reason names that field. A syntax error
    // gives the line instead, here 3 because oops follows two line breaks.
    const Case cases[] = {
        {"{\n  \"brand_name\": \"A\",\n  oops\n}", "line 3"},
        {"", "line"},
        {"[1, 2]", "not a JSON object"},
        {R"({"color_accent": "#12345"})", "'color_accent' must be a colour"},
        {R"({"color_dark": 0})", "'color_dark' must be a colour"},
        {R"({"color_primary": "#GG0000"})", "'color_primary' must be a colour"},
        {R"({"brand_name": 5})", "'brand_name' must be a text"},
        {R"({"logo": null})", "'logo' must be a text"},
    };
    for (const Case& c : cases) {
        const std::string path = write("brand/bad.json", c.text);
        kv::LogCapture log;
        std::string error;
        EXPECT_FALSE(BrandConfig::load(path, &error).has_value()) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
        EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "BrandConfig: ")) << c.text;
    }
}

TEST_F(BrandConfigFiles, MissingOrBadRecordFallsBackToDefaultsWithWarning) {
    // One path has no file and the other a record cut off after its first brace; both take the
    // same fallback.
    for (const std::string& path : {(root_ / "brand/none.json").string(), write("brand/bad.json", "{")}) {
        kv::LogCapture log;
        const BrandConfig brand = BrandConfig::load_or_defaults(path);
        expect_defaults(brand);
        EXPECT_TRUE(
            log.contains(kv::LogLevel::WARNING, "GameState: could not load " + path + ", using BrandConfig defaults"))
            << path;
    }
}

TEST_F(BrandConfigFiles, LogoOutsideTheRecordFolderIsIgnored) {
    write("outside.png", "png");
    write("brand/sub/inner.png", "png");
    // Both links sit inside brand/ but lead out of it: link.png to a file, up to the folder above.
    // The file outside.png does exist, so a refusal comes from where it lies.
    fs::create_symlink(root_ / "outside.png", root_ / "brand/link.png");
    fs::create_directory_symlink(root_, root_ / "brand/up");
    const std::string absolute = (root_ / "brand/sub/inner.png").string();

    struct Case {
        std::string logo;
        bool kept;
    };
    // The path is judged after it is resolved: sub/../sub/inner.png comes back inside and is kept,
    // while up/outside.png looks inside but ends outside. An absolute path is dropped even when it
    // points into the folder.
    const Case cases[] = {
        {"sub/inner.png", true},
        {"sub/../sub/inner.png", true},
        {"../outside.png", false},
        {"sub/../../outside.png", false},
        {absolute, false},
        {"link.png", false},
        {"up/outside.png", false},
        {"missing.png", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const std::string path = write("brand/brand.json", R"({"logo": ")" + c.logo + R"("})");
        kv::LogCapture log;
        const auto brand = BrandConfig::load(path);
        // A refused logo does not refuse the record; it only leaves the brand without one.
        ASSERT_TRUE(brand.has_value()) << c.logo;
        EXPECT_EQ(brand->has_logo(), c.kept) << c.logo;
        if (!c.kept && !c.logo.empty()) {
            EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "the logo '" + c.logo + "'")) << c.logo;
        }
    }
}

TEST_F(BrandConfigFiles, UnknownFieldIsIgnoredWithWarning) {
    kv::LogCapture log;
    const auto brand = BrandConfig::load(write("brand/b.json", R"({"colour_primary": "#000000"})"));
    ASSERT_TRUE(brand.has_value());
    EXPECT_EQ(brand->color_primary.hex(), "#F5A524");
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "unknown field 'colour_primary'"));
}

TEST_F(BrandConfigFiles, FilesThatMayNotBeReadAreRefusedWithoutReadingThem) {
    ASSERT_EQ(::mkfifo((root_ / "brand/pipe.json").c_str(), 0600), 0); // must not wait for a writer
    const std::string huge = write("brand/huge.json", "");
    // 65537 bytes is the smallest size over the limit.
    fs::resize_file(huge, BrandConfig::MAX_RECORD_BYTES + 1);
    // The device has no end and the pipe has no writer, so reading either would never finish; the
    // file's type has to be checked before any read.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/zero", "the file is not a regular file"},
        {(root_ / "brand/pipe.json").string(), "the file is not a regular file"},
        {(root_ / "brand").string(), "the file is not a regular file"},
        {huge, "the file is larger than 65536 bytes"},
        {(root_ / "brand/none.json").string(), "the file does not exist"},
    };
    for (const auto& [path, reason] : cases) {
        kv::LogCapture log;
        std::string error;
        EXPECT_FALSE(BrandConfig::load(path, &error).has_value()) << path;
        EXPECT_EQ(error, reason) << path;
        EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "BrandConfig: " + path + ": " + reason)) << path;
    }
}

TEST_F(BrandConfigFiles, OverlongTextsAreCutWithAWarningAndAnOverlongLogoPathIsDropped) {
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa9";              // é
    const std::string name = "a" + accents; // 401 bytes; byte 256 is inside an é
    const std::string tagline(60000, 't');  // within the record limit
    const std::string logo(BrandConfig::MAX_LOGO_PATH_BYTES + 1, 'l');
    kv::LogCapture log;
    // The three texts take 60000 + 401 + 4097 bytes, and with the keys they stay under 65536, so
    // the limits on each field are reached and not the one on the file.
    const auto brand = BrandConfig::load(write("brand/long.json", R"({"brand_name": ")" + name + R"(", "tagline": ")" +
                                                                      tagline + R"(", "logo": ")" + logo + R"("})"));
    ASSERT_TRUE(brand.has_value());
    // Each é takes two bytes, so 255 bytes hold the a and 127 whole letters; a cut at 256 would
    // split the 128th.
    EXPECT_EQ(brand->brand_name, name.substr(0, 255));
    EXPECT_EQ(brand->tagline, tagline.substr(0, BrandConfig::MAX_TEXT_BYTES));
    EXPECT_FALSE(brand->has_logo());
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "'brand_name' is longer than 256 bytes, cut to its first 255"));
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "'tagline' is longer than 256 bytes, cut to its first 256"));
    EXPECT_TRUE(log.contains(kv::LogLevel::WARNING, "the logo path is longer than 4096 bytes (no logo)"));
}

TEST_F(BrandConfigFiles, ABrokenGameRecordIsNamedByItsResourcePathOnly) {
    write("resources/brand.json", R"({"brand_name": 5, "logo": "../x.png", "extra": 1})");
    kv::set_resource_root(root_.string());
    kv::LogCapture log;
    expect_defaults(BrandConfig::load_game_record());
    // Done before the ASSERT below, which leaves the test when it fails and would let this folder
    // reach later tests.
    kv::set_resource_root("");
    // One warning comes from the refusal and one from the fallback to defaults.
    ASSERT_GE(log.entries().size(), 2u);
    for (const auto& e : log.entries()) {
        EXPECT_EQ(e.text.find(root_.string()), std::string::npos) << e.text;
        EXPECT_NE(e.text.find("resources/brand.json"), std::string::npos) << e.text;
    }
}
