/*
 * Checks how tariff settings go from JSON text to TariffConfig values, and what is logged on the
 * way. load reads a file and parse takes text directly; both give a result that can be empty,
 * while load_or_defaults returns a config even when the file is unusable. A LogCapture is created
 * before the call under test, so the assertions cover the returned values and the messages
 * together.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "src/core/tariff_config.h"

using korvane::TariffConfig;
using kv::LogCapture;
using kv::LogLevel;

namespace {

std::string write_temp(const std::string& name, const std::string& text) {
    auto dir = std::filesystem::temp_directory_path() / "korvane_tariff_test";
    std::filesystem::create_directories(dir);
    auto path = (dir / name).string();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
}

} // namespace

TEST(TariffConfig, ShippedFilesLoadWithoutComplaint) {
    // Relative paths resolve against the game folder (found from the executable when
    // the source folder is not given).
    if (const char* root = std::getenv("KORVANE_SOURCE_DIR")) kv::set_resource_root(root);
    for (const char* rel : {TariffConfig::SHIFT_PATH, TariffConfig::SERVICE_PATH}) {
        LogCapture log;
        auto cfg = TariffConfig::load(rel);
        ASSERT_TRUE(cfg) << rel;
        // The shipped files must match the defaults built into the code, so a value stated in a
        // file has to change together with its default.
        EXPECT_EQ(*cfg, TariffConfig{}) << rel;
        EXPECT_TRUE(log.entries().empty()) << rel;
    }
    // The root outlives this test, so it is reset before other tests resolve relative paths.
    kv::set_resource_root("");
}

TEST(TariffConfig, MissingOrBrokenFileFallsBackToDefaultsWithWarning) {
    const std::pair<std::string, std::string> cases[] = {
        {"missing", ""},
        {"broken.json", "{\"base_fcfa\": 700,"},
        {"array.json", "[1, 2, 3]"},
        {"empty.json", ""},
    };
    for (const auto& [name, text] : cases) {
        // The first case needs a path that does not exist, so its text goes unused; the others are
        // written to disk first.
        std::string path = name == "missing" ? "/nonexistent/korvane/tariff.json" : write_temp(name, text);
        LogCapture log;
        TariffConfig cfg = TariffConfig::load_or_defaults(path);
        EXPECT_EQ(cfg, TariffConfig{}) << name;
        EXPECT_TRUE(
            log.contains(LogLevel::WARNING, "GameState: could not load " + path + ", using TariffConfig defaults"))
            << name;
        // Two messages are expected per case: an error giving the cause, and the warning that
        // defaults are in use.
        EXPECT_TRUE(log.contains(LogLevel::ERROR, "TariffConfig:")) << name;
    }
}

TEST(TariffConfig, FileValuesReplaceDefaultsAndMissingFieldsKeepThem) {
    LogCapture log;
    // 50.0 is written with a decimal point but is a whole number, so it loads as 50; 500.5 is
    // refused in the next test.
    auto cfg = TariffConfig::parse(R"({"base_fcfa": 600, "per_m_fcfa": 1.5, "round_up_to_fcfa": 50.0,
                                       "tip_rates": {"5": 0.25, "3": 0.05}})",
                                   "test");
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->base_fcfa, 600);
    EXPECT_DOUBLE_EQ(cfg->per_m_fcfa, 1.5);
    EXPECT_EQ(cfg->round_up_to_fcfa, 50);
    EXPECT_EQ(cfg->tip_rates, (std::map<int64_t, double>{{5, 0.25}, {3, 0.05}}));
    EXPECT_DOUBLE_EQ(cfg->free_wait_s, 10.0);
    EXPECT_EQ(cfg->cancel_fee_fcfa, 300);
    EXPECT_TRUE(log.entries().empty());
}

TEST(TariffConfig, BadValuesAreRefusedAndKeepTheirDefault) {
    // A bad value does not fail the parse. One bad tip entry drops the whole table: with 4 at 3.0
    // and 5 at 0.2, the valid 0.2 is lost as well.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"base_fcfa": -500})", "base_fcfa"},
        {R"({"base_fcfa": 500.5})", "base_fcfa"},
        {R"({"base_fcfa": "500"})", "base_fcfa"},
        {R"({"base_fcfa": 1e300})", "base_fcfa"},
        {R"({"per_m_fcfa": -0.1})", "per_m_fcfa"},
        {R"({"free_wait_s": null})", "free_wait_s"},
        {R"({"round_up_to_fcfa": 0})", "round_up_to_fcfa"},
        {R"({"round_up_to_fcfa": -100})", "round_up_to_fcfa"},
        {R"({"demand_cap": -1})", "demand_cap"},
        {R"({"tip_rates": [0.2]})", "tip_rates"},
        {R"({"tip_rates": {"6": 0.2, "5": 0.2}})", "tip_rates.6"},
        {R"({"tip_rates": {"five": 0.2, "5": 0.2}})", "tip_rates.five"},
        {R"({"tip_rates": {"4": 3.0, "5": 0.2}})", "tip_rates.4"},
        {R"({"tip_rates": {"4": 3.0}})", "tip_rates.4"},
        // Keys that would silently stand for another one.
        {R"({"tip_rates": {"5": 0.3, "+5": 0.2}})", "tip_rates.+5"},
        {R"({"tip_rates": {"05": 0.2, "5": 0.3}})", "tip_rates.05"},
        {R"({"tip_rates": {" 5": 0.2}})", "tip_rates. 5"},
    };
    for (const auto& [text, key] : cases) {
        LogCapture log;
        auto cfg = TariffConfig::parse(text, "test");
        ASSERT_TRUE(cfg) << text;
        EXPECT_EQ(*cfg, TariffConfig{}) << text; // the default tips too, as the message says
        // The key is searched with its quotes, so a message about "tip_rates" does not pass for
        // "tip_rates.6".
        EXPECT_TRUE(log.contains(LogLevel::ERROR, std::string("\"") + key + "\"")) << text;
    }
}

TEST(TariffConfig, AFileThatMayNotBeReadIsRefusedWithItsReason) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string dir = ::testing::TempDir() + "tariff_files_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir + "/pipe.json").c_str(), 0600), 0);
    { std::ofstream((dir + "/huge.json").c_str()); }
    // One byte over the limit. The expected message spells out 65536, so it must change together
    // with MAX_RECORD_BYTES.
    std::filesystem::resize_file(dir + "/huge.json", TariffConfig::MAX_RECORD_BYTES + 1);
    const std::pair<std::string, std::string> cases[] = {
        {dir + "/pipe.json", "it is not a regular file"},
        {dir + "/huge.json", "it is larger than 65536 bytes"},
    };
    for (const auto& [path, why] : cases) {
        LogCapture log;
        EXPECT_FALSE(TariffConfig::load(path)) << path;
        EXPECT_TRUE(log.contains(LogLevel::ERROR, "TariffConfig: cannot read " + path + ": " + why)) << path;
    }
    std::filesystem::remove_all(dir);
}

TEST(TariffConfig, UnknownFieldIsIgnoredWithWarning) {
    LogCapture log;
    auto cfg = TariffConfig::parse(R"({"base_fare": 800})", "test");
    ASSERT_TRUE(cfg);
    // The 800 is dropped, not matched to a similar name, so base_fcfa keeps its default.
    EXPECT_EQ(*cfg, TariffConfig{});
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "base_fare"));
}
