/*
 * Checks a store of typed settings grouped in sections. Content comes in through parse, load or
 * set_value and goes out through to_text or save, and both directions must agree on types, order
 * and escapes. A parse or load that fails must leave the earlier content whole and give its reason
 * in last_error. To keep that agreement, set_value refuses names and numbers that the reader could
 * not take back.
 */
#include "engine/io/config_file.h"

#include <cmath>
#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "engine/io/file_io.h"
#include "tests/engine/io/temp_dir.h"

using kv::ConfigFile;
using kv::ConfigValue;

TEST(ConfigFile, ValuesOfEveryTypeSurviveASaveAndALoad) {
    ConfigFile cfg;
    // The cast selects the integer type. Integers and decimals are different values here, so the
    // type has to survive the file along with the number.
    ASSERT_TRUE(cfg.set_value("meta", "version", int64_t(1)));
    ASSERT_TRUE(cfg.set_value("image", "fullscreen", true));
    ASSERT_TRUE(cfg.set_value("image", "vsync", false));
    ASSERT_TRUE(cfg.set_value("image", "ui_scale", int64_t(-100)));
    // The smallest int64_t has no positive counterpart, so a reader that parsed the digits first
    // and then negated them would overflow.
    ASSERT_TRUE(cfg.set_value("image", "big", int64_t(INT64_MIN)));
    ASSERT_TRUE(cfg.set_value("sound", "music", 0.1));
    ASSERT_TRUE(cfg.set_value("sound", "whole", 2.0));
    ASSERT_TRUE(cfg.set_value("sound", "tiny", 1e-300));
    // Neither 0.1 nor 1/3 is exact in binary, and the comparison below allows no tolerance, so
    // enough digits must be written to give back the same double.
    ASSERT_TRUE(cfg.set_value("sound", "third", 1.0 / 3.0));
    ASSERT_TRUE(cfg.set_value("sound", "huge", 1e20));
    // A value takes up one line of the file, so the line breaks must be escaped, as must the
    // quotes and backslash that would confuse the closing quote.
    ASSERT_TRUE(cfg.set_value("text", "quoted", std::string("say \"bonsoir\"\\ \n\tend\r")));
    // Signs that start comments or headers, or split key from value, are plain text inside quotes.
    ASSERT_TRUE(cfg.set_value("text", "accents", std::string("Réglages ; # = [x]")));
    ASSERT_TRUE(cfg.set_value("text", "empty", std::string()));

    kv_test::TempDir dir;
    std::string path = dir.file("korvane_settings.cfg");
    ASSERT_TRUE(cfg.save(path)) << cfg.last_error();
    ConfigFile back;
    ASSERT_TRUE(back.load(path)) << back.last_error();

    EXPECT_EQ(back.sections(), cfg.sections());
    for (const auto& s : cfg.sections()) {
        ASSERT_EQ(back.section_keys(s), cfg.section_keys(s)) << s;
        for (const auto& k : cfg.section_keys(s))
            EXPECT_EQ(back.find_value(s, k), cfg.find_value(s, k)) << s << "/" << k;
    }
    // Compares the whole text too, which would show a change of order or number format that equal
    // values hide.
    EXPECT_EQ(back.to_text(), cfg.to_text());
    // Whole decimals keep their point, so they read back as decimals.
    EXPECT_NE(cfg.to_text().find("whole=2.0\n"), std::string::npos);
    // The point is added even before an exponent, so the number cannot pass for an integer, for
    // which it would be too large anyway.
    EXPECT_NE(cfg.to_text().find("huge=1.0e+20\n"), std::string::npos);
    EXPECT_NE(cfg.to_text().find("music=0.1\n"), std::string::npos);
}

TEST(ConfigFile, UnknownSectionsAndKeysKeepTheirOrderThroughLoadAndSave) {
    const std::string text = "; written by a newer build\n"
                             "[zeta]\n"
                             "later = \"z\"\n"
                             "first=1\n"
                             "\n"
                             "# comment\n"
                             "[alpha]\n"
                             "b=true\n"
                             "a=2.5\n";
    ConfigFile cfg;
    ASSERT_TRUE(cfg.parse(text)) << cfg.last_error();
    EXPECT_EQ(cfg.sections(), (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_EQ(cfg.section_keys("zeta"), (std::vector<std::string>{"later", "first"}));
    cfg.set_value("alpha", "b", false);
    cfg.set_value("alpha", "new", int64_t(3));
    // Comments and the spaces around the equals sign are lost, but the order is not: b keeps its
    // place when overwritten, and the new key goes to the end of its section.
    EXPECT_EQ(cfg.to_text(), "[zeta]\nlater=\"z\"\nfirst=1\n\n[alpha]\nb=false\na=2.5\nnew=3\n");
}

TEST(ConfigFile, MalformedTextIsRefusedWithItsLineAndKeepsTheContent) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"[a]\nk=1\nno equals sign\n", 3},
        {"k=1\n", 1},                         // key outside a section
        {"[a\n", 1},                          // unclosed header
        {"[]\n", 1},                          // empty section name
        {"[a]\n=1\n", 2},                     // empty key
        {"[a]\nk=\n", 2},                     // missing value
        {"[a]\nk=maybe\n", 2},                // bare word
        {"[a]\nk=\"open\n", 2},               // unclosed text
        {"[a]\nk=\"a\" junk\n", 2},           // junk after text
        {"[a]\nk=\"bad \\q escape\"\n", 2},   // unknown escape
        {"[a]\nk=nan\n", 2},                  // not a finite number
        {"[a]\nk=1e400\n", 2},                // overflowing decimal
        {"[a]\nk=99999999999999999999\n", 2}, // overflowing integer
        {"[a]\r\nok=1\r\nk=inf\r\n", 3},
    };
    for (const Case& c : cases) {
        ConfigFile cfg;
        cfg.set_value("keep", "me", int64_t(7));
        EXPECT_FALSE(cfg.parse(c.text)) << c.text;
        // With a start position of 0, rfind can match only at the very beginning, so this tests
        // for a prefix.
        EXPECT_EQ(cfg.last_error().rfind("line " + std::to_string(c.line) + ": ", 0), 0u)
            << c.text << " -> " << cfg.last_error();
        // Several cases have a valid section or key before the bad line; nothing of it may reach
        // the store.
        EXPECT_EQ(cfg.sections(), std::vector<std::string>{"keep"}) << c.text;
        EXPECT_EQ(cfg.get_value("keep", "me", false), ConfigValue(int64_t(7)));
    }
}

TEST(ConfigFile, LoadOfAFileThatMayNotBeReadFailsSaysWhyAndKeepsTheContent) {
    kv_test::TempDir dir;
    // Opening a pipe for reading normally waits for a writer, so a load that did not guard against
    // this would hang here instead of failing.
    ASSERT_EQ(::mkfifo(dir.file("pipe.cfg").c_str(), 0600), 0);
    ASSERT_TRUE(kv::write_file_atomic(dir.file("huge.cfg"), ""));
    // Grows the file to one byte over the limit, 1048577, without writing that much data.
    std::filesystem::resize_file(dir.file("huge.cfg"), ConfigFile::MAX_FILE_BYTES + 1);
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("missing.cfg"), "it does not exist"},
        {dir.file("pipe.cfg"), "it is not a regular file"},
        {dir.file("huge.cfg"), "it is larger than 1048576 bytes"},
    };
    for (const auto& [path, why] : cases) {
        ConfigFile cfg;
        cfg.set_value("a", "b", true);
        EXPECT_FALSE(cfg.load(path));
        EXPECT_EQ(cfg.last_error(), "cannot read '" + path + "': " + why);
        EXPECT_TRUE(cfg.has_section_key("a", "b"));
    }
}

TEST(ConfigFile, SaveFailureLeavesTheOldFile) {
    kv_test::TempDir dir;
    ASSERT_TRUE(kv::write_file_atomic(dir.file("plain"), "old"));
    ConfigFile cfg;
    cfg.set_value("a", "b", true);
    // The parent of this path is a regular file, so the write must fail even when the tests run as
    // root.
    EXPECT_FALSE(cfg.save(dir.file("plain/sub.cfg")));
    EXPECT_NE(cfg.last_error().find("cannot write"), std::string::npos);
    EXPECT_EQ(kv::read_file(dir.file("plain")), "old");
}

TEST(ConfigFile, LenientReadingOfSpacesAndRepeats) {
    ConfigFile cfg;
    // The section appears twice and is merged into one. The later 82 replaces 26, while the key
    // keeps its first position. Spaces inside the brackets and around names and values are
    // dropped.
    ASSERT_TRUE(cfg.parse("  [ controls ]  \n accelerate.key =  26 \n[controls]\naccelerate.key=82\nx=-0.5\n"))
        << cfg.last_error();
    EXPECT_EQ(cfg.sections(), std::vector<std::string>{"controls"});
    EXPECT_EQ(cfg.get_value("controls", "accelerate.key", int64_t(0)), ConfigValue(int64_t(82)));
    EXPECT_EQ(cfg.get_value("controls", "x", 0.0), ConfigValue(-0.5));
    EXPECT_EQ(cfg.section_keys("controls"), (std::vector<std::string>{"accelerate.key", "x"}));
}

TEST(ConfigFile, EditingSectionsAndKeys) {
    ConfigFile cfg;
    EXPECT_EQ(cfg.get_value("none", "k", std::string("def")), ConfigValue(std::string("def")));
    cfg.set_value("s", "a", int64_t(1));
    cfg.set_value("s", "b", int64_t(2));
    cfg.set_value("t", "c", int64_t(3));
    cfg.erase_section_key("s", "a");
    EXPECT_EQ(cfg.section_keys("s"), std::vector<std::string>{"b"});
    // No empty section stays behind, so has_section turns false without a call to erase_section.
    cfg.erase_section_key("s", "b");
    EXPECT_FALSE(cfg.has_section("s")) << "the last key takes its section with it";
    cfg.erase_section_key("missing", "k");
    cfg.erase_section("t");
    EXPECT_TRUE(cfg.sections().empty());

    // Names that could not be written back are refused, as are non-finite decimals.
    for (auto [section, key] : std::vector<std::pair<std::string, std::string>>{{"", "k"},
                                                                                {"s]", "k"},
                                                                                {" s", "k"},
                                                                                {"s", ""},
                                                                                {"s", "a=b"},
                                                                                {"s", "a\nb"},
                                                                                {"s", "[k"},
                                                                                {"s", ";k"},
                                                                                {"s", "k "}})
        EXPECT_FALSE(cfg.set_value(section, key, true)) << section << "/" << key;
    // These would be written as words that parse refuses, as the malformed cases with nan and inf
    // show.
    EXPECT_FALSE(cfg.set_value("s", "k", std::nan("")));
    EXPECT_FALSE(cfg.set_value("s", "k", INFINITY));
    // Several refused calls used the valid section name s, so a section made before its key was
    // checked would show up here.
    EXPECT_TRUE(cfg.sections().empty());
}
