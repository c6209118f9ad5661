/*
 * Checks the JSON helpers on both sides of their contract: bad text comes back as a result holding
 * a line and a message, and a member of the wrong type comes back as the caller's fallback or a
 * null pointer. Parsing goes through json_parse, or through json_parse_file with a real file in a
 * TempDir. The getter test builds its document with Json::parse directly, so it does not depend on
 * the wrapper.
 */
#include "engine/io/json.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/io/file_io.h"
#include "tests/engine/io/temp_dir.h"

using kv::Json;

TEST(Json, ParseErrorsNameTheirLine) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"{\n  \"a\": 1,\n  \"b\": }\n", 3},
        {"{\"a\": 1}\n\n\n  x", 4}, // trailing junk
        {"[1, 2,\n", 2},            // truncated
        {"", 1},
        {"{\"s\": \"multi\nline\"}", 1}, // raw line break inside a string
    };
    for (const Case& c : cases) {
        auto r = kv::json_parse(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text << " -> " << r.message;
        EXPECT_FALSE(r.message.empty());
        // The parser's own exception tag must not leak into the message, which error_text() puts
        // after the line number.
        EXPECT_EQ(r.message.find("json.exception"), std::string::npos) << r.message;
        EXPECT_EQ(r.error_text(), "line " + std::to_string(c.line) + ": " + r.message);
    }
}

TEST(Json, NestingDeeperThanTheBoundIsRefused) {
    // A depth of 2 gives "[[]]", so the text is valid JSON at any depth and the bound alone can
    // refuse it.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(kv::json_parse(nested(kv::JSON_MAX_DEPTH)).ok);
    auto r = kv::json_parse(nested(kv::JSON_MAX_DEPTH + 1));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 1);
    EXPECT_NE(r.message.find("deeper"), std::string::npos);

    // Brackets inside strings do not count; a deep document on a later line names that line.
    std::string in_string = "{\"a\": \"" + std::string(200, '[') + "\\\"" + "\"}";
    EXPECT_TRUE(kv::json_parse(in_string).ok);
    EXPECT_EQ(kv::json_parse("{\n\"a\":\n" + nested(10), 8).line, 3);
    // Ten million brackets are refused without recursing.
    EXPECT_FALSE(kv::json_parse(std::string(10'000'000, '[')).ok);
}

TEST(Json, ParsesDocumentsAndFiles) {
    kv_test::TempDir dir;
    ASSERT_TRUE(kv::write_file_atomic(dir.file("m.json"), "{\"district_id\": \"douala_b\", \"n\": [1, 2]}"));
    auto r = kv::json_parse_file(dir.file("m.json"));
    ASSERT_TRUE(r.ok) << r.error_text();
    EXPECT_EQ(kv::json_get_string(r.value, "district_id"), "douala_b");
    EXPECT_EQ(kv::json_array(r.value, "n")->size(), 2u);

    auto missing = kv::json_parse_file(dir.file("none.json"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.line, 0);
    EXPECT_NE(missing.error_text().find("cannot read"), std::string::npos);
}

TEST(Json, TypedGettersFallBackInsteadOfThrowing) {
    Json doc = Json::parse(R"({"n": 2.5, "i": 7, "whole": 3.0, "big": 18446744073709551615,
        "s": "texte", "b": true, "arr": [1], "obj": {"k": 1}, "nul": null})");
    EXPECT_EQ(kv::json_get_number(doc, "n", -1), 2.5);
    EXPECT_EQ(kv::json_get_number(doc, "i", -1), 7.0);
    EXPECT_EQ(kv::json_get_number(doc, "s", -1), -1);
    EXPECT_EQ(kv::json_get_number(doc, "missing", -1), -1);
    EXPECT_EQ(kv::json_get_int(doc, "i", -1), 7);
    // A number written as 3.0 is taken as an integer because nothing is lost; 2.5 below is not
    // rounded but gives the fallback.
    EXPECT_EQ(kv::json_get_int(doc, "whole", -1), 3);
    EXPECT_EQ(kv::json_get_int(doc, "n", -1), -1);
    EXPECT_EQ(kv::json_get_int(doc, "big", -1), -1) << "beyond the 64-bit signed range";
    EXPECT_EQ(kv::json_get_string(doc, "s", "x"), "texte");
    EXPECT_EQ(kv::json_get_string(doc, "i", "x"), "x");
    EXPECT_EQ(kv::json_get_bool(doc, "b", false), true);
    // Types are not converted: the number 7 does not count as true.
    EXPECT_EQ(kv::json_get_bool(doc, "i", false), false);
    EXPECT_NE(kv::json_array(doc, "arr"), nullptr);
    EXPECT_EQ(kv::json_array(doc, "obj"), nullptr);
    EXPECT_NE(kv::json_object(doc, "obj"), nullptr);
    EXPECT_EQ(kv::json_object(doc, "arr"), nullptr);
    // Not an object at all.
    EXPECT_EQ(kv::json_get_number(doc["arr"], "k", 4.0), 4.0);
    EXPECT_EQ(kv::json_member(Json(5), "k"), nullptr);

    // Infinity and NaN count as no number, and 1e300 is finite but far too large for an integer,
    // so all three give the fallback.
    EXPECT_EQ(kv::json_number(Json(INFINITY), 1.0), 1.0);
    EXPECT_EQ(kv::json_number(Json(std::nan("")), 1.0), 1.0);
    EXPECT_EQ(kv::json_int(Json(1e300), 9), 9);

    // A string comes out without quotes and null as empty text, while other values keep their JSON
    // form.
    EXPECT_EQ(kv::json_to_text(doc["s"]), "texte");
    EXPECT_EQ(kv::json_to_text(doc["nul"]), "");
    EXPECT_EQ(kv::json_to_text(doc["arr"]), "[1]");
    EXPECT_EQ(kv::json_to_text(doc["n"]), "2.5");
}

TEST(Json, DumpReplacesInvalidUtf8InsteadOfThrowing) {
    // The bytes c3 a9 are a valid two-byte character and must survive; ff can never occur in UTF-8
    // and is the one to be replaced.
    Json j = {{"t", std::string("caf\xc3\xa9 \xff")}};
    std::string text = kv::json_dump(j);
    EXPECT_NE(text.find("caf\xc3\xa9"), std::string::npos);
    EXPECT_TRUE(kv::json_parse(text).ok);
}
