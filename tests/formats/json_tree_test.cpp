/*
 * Checks json_tree::parse from three sides: what a good text turns into, where a bad one is
 * refused, and how deep containers may nest. A parsed tree is read from root() down through find,
 * memberAt and element to the typed values that the tests compare. Numbers are held to the exact
 * double, first against literals and then against strtod. Refusals share one parameterized body,
 * fed by a table that pairs each text with the kind and byte offset its error must report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/formats/json_tree.h"

namespace zarn::ink::host {
namespace {

TEST(json_tree, keepsTypesNumbersStringsAndOrder) {
    const std::string text =
        "\xEF\xBB\xBF {\"a\": [1, -2, 2.5e3, 18446744073709551615, 18446744073709551616, -0, "
        "1e-400],"
        " \"s\": \"plain\", \"e\": \"q\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\","
        " \"u\": \"\xC3\xA9\", \"t\": true, \"f\": false, \"n\": null, \"o\": {}, \"a\": []}";
    const json_tree tree = json_tree::parse(text, 32);
    const json_value root = tree.root();
    ASSERT_TRUE(root.isObject());
    ASSERT_EQ(root.size(), 9u);
    // Both members named a stay in the tree at their own places, so memberAt still reaches the
    // first one, which find passes over.
    EXPECT_EQ(root.memberAt(0).key, "a");
    EXPECT_EQ(root.memberAt(8).key, "a");
    // Of duplicate names the last counts.
    EXPECT_EQ(root.find("a")->size(), 0u);

    const json_value numbers = root.memberAt(0).value;
    ASSERT_EQ(numbers.size(), 7u);
    EXPECT_EQ(numbers.element(0).numberKind(), json_number_kind::unsigned_integer);
    EXPECT_EQ(numbers.element(0).unsignedInteger(), 1u);
    EXPECT_EQ(numbers.element(1).numberKind(), json_number_kind::negative_integer);
    EXPECT_EQ(numbers.element(1).number(), -2.0);
    EXPECT_EQ(numbers.element(2).numberKind(), json_number_kind::floating);
    EXPECT_EQ(numbers.element(2).number(), 2500.0);
    EXPECT_EQ(numbers.element(3).unsignedInteger(), UINT64_MAX);
    // One past 2^64 - 1 no longer fits a whole number: the nearest double.
    EXPECT_EQ(numbers.element(4).numberKind(), json_number_kind::floating);
    EXPECT_EQ(numbers.element(4).number(), 18446744073709551616.0);
    // The minus sign decides the kind even for zero, so -0 is not taken as an unsigned 0.
    EXPECT_EQ(numbers.element(5).numberKind(), json_number_kind::negative_integer);
    EXPECT_EQ(numbers.element(6).number(), 0.0);  // underflow is zero, not an error

    EXPECT_EQ(root.find("s")->string(), "plain");
    EXPECT_EQ(root.find("e")->string(), "q\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(root.find("u")->string(), "\xC3\xA9");
    EXPECT_TRUE(root.find("t")->boolean());
    EXPECT_FALSE(root.find("f")->boolean());
    EXPECT_TRUE(root.find("n")->isNull());
    EXPECT_TRUE(root.find("o")->isObject());
    EXPECT_FALSE(root.find("missing").has_value());
    EXPECT_THROW((void)root.find("s")->number(), std::logic_error);
    EXPECT_THROW((void)numbers.element(7), std::logic_error);
}

TEST(json_tree, decimalNumbersAreTheNearestDouble) {
    const json_tree tree =
        json_tree::parse("[0.1, 3.25, -1e-5, 123456.789, 4.9e-324, 1.7976931348623157e308]", 32);
    const double expected[] = {0.1, 3.25, -1e-5, 123456.789, 4.9e-324, 1.7976931348623157e308};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(tree.root().element(i).number(), expected[i]) << i;
    }
}

// The short decimals of real files take a shortcut; every form must still give the double that
// a correctly rounding conversion gives.
TEST(json_tree, numbersOfEveryLengthAndExponentMatchAFullConversion) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> precision(1, 19);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::string text = "[";
    std::vector<std::string> numbers;
    for (int i = 0; i < 20000; ++i) {
        const double mantissa = std::uniform_real_distribution<double>(-10.0, 10.0)(random);
        char buffer[64];
        // Odd rounds print scientific form with powers of ten from -40 to 40; even rounds print
        // plain decimals scaled by 10^-5 to 10^5, since exponent / 8 is whole-number division. The
        // longest plain text is a sign, seven digits, a point and 19 decimals: 28 characters,
        // which the buffer holds.
        std::snprintf(buffer, sizeof buffer, i % 2 ? "%.*e" : "%.*f", precision(random),
                      mantissa * std::pow(10.0, i % 2 ? exponent(random) : exponent(random) / 8));
        numbers.emplace_back(buffer);
        text += (i ? "," : "") + numbers.back();
    }
    text += "]";
    const json_tree tree = json_tree::parse(text, 1);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        ASSERT_EQ(tree.root().element(i).number(), std::strtod(numbers[i].c_str(), nullptr))
            << numbers[i];
    }
}

// One refused text. The name becomes the end of the test's name, so it must be unique in the table
// and made of letters, digits or underscores. The offset counts bytes from 0 and equals the text's
// length when the text ends too soon.
struct bad_text {
    const char* name;
    std::string text;
    json_parse_error::kind kind;
    std::size_t offset;
};

class json_tree_refuses : public ::testing::TestWithParam<bad_text> {};

TEST_P(json_tree_refuses, atTheByteWhereTheTextStopsBeingJson) {
    const bad_text& bad = GetParam();
    try {
        (void)json_tree::parse(bad.text, 3);
        // Reached only when parse returns, so a text that is wrongly accepted fails instead of
        // passing without a check.
        ADD_FAILURE() << "accepted";
    } catch (const json_parse_error& error) {
        EXPECT_EQ(error.what_kind(), bad.kind) << error.what();
        EXPECT_EQ(error.offset(), bad.offset) << error.what();
    }
}

using kind = json_parse_error::kind;

INSTANTIATE_TEST_SUITE_P(
    cases, json_tree_refuses,
    ::testing::Values(bad_text{"empty", "", kind::syntax, 0},
                      bad_text{"onlySpace", " \n ", kind::syntax, 3},
                      bad_text{"trailingComma", "[1,]", kind::syntax, 3},
                      bad_text{"secondValue", "[1] 2", kind::syntax, 4},
                      bad_text{"leadingZero", "[01]", kind::syntax, 2},
                      bad_text{"bareMinus", "-", kind::syntax, 1},
                      bad_text{"fractionWithoutDigits", "1.", kind::syntax, 2},
                      bad_text{"exponentWithoutDigits", "1e+", kind::syntax, 3},
                      bad_text{"nanLiteral", "[NaN]", kind::syntax, 1},
                      bad_text{"misspeltLiteral", "[tru]", kind::syntax, 4},
                      bad_text{"singleQuotes", "{'a': 1}", kind::syntax, 1},
                      bad_text{"missingColon", "{\"a\" 1}", kind::syntax, 5},
                      bad_text{"unterminatedString", "\"abc", kind::syntax, 4},
                      bad_text{"controlCharacter", "\"a\tb\"", kind::syntax, 2},
                      bad_text{"unknownEscape", "\"\\x\"", kind::syntax, 2},
                      bad_text{"shortUnicodeEscape", "\"\\u12\"", kind::syntax, 5},
                      bad_text{"loneLowSurrogate", "\"\\udc00\"", kind::syntax, 1},
                      bad_text{"highSurrogateAlone", "\"\\ud800x\"", kind::syntax, 7},
                      bad_text{"overlongUtf8", "\"\xC0\x80\"", kind::syntax, 1},
                      bad_text{"utf8Surrogate", "\"\xED\xA0\x80\"", kind::syntax, 2},
                      bad_text{"truncatedUtf8", "\"\xE2\x82", kind::syntax, 3},
                      bad_text{"numberOverflow", "[1, 1e999]", kind::number_overflow, 4},
                      // Depth limit 3: a value may sit inside three containers, not four.
                      bad_text{"scalarTooDeep", "[[[[1]]]]", kind::too_deep, 4},
                      bad_text{"containerTooDeep", "[[[[[]]]]]", kind::too_deep, 4},
                      bad_text{"memberTooDeep", "[[{\"a\": {\"b\" 1}}]]", kind::too_deep, 12}),
    [](const ::testing::TestParamInfo<bad_text>& info) { return std::string(info.param.name); });

TEST(json_tree, depthLimitAllowsValuesUpToTheLimit) {
    EXPECT_NO_THROW((void)json_tree::parse("[[[1]]]", 3));
    EXPECT_NO_THROW((void)json_tree::parse("[[[[]]]]", 3));  // an empty fourth container
    // Objects and arrays count alike: the inner {} sits inside three containers, which is the
    // limit.
    EXPECT_NO_THROW((void)json_tree::parse("[[{\"a\": {}}]]", 3));
}

}  // namespace
}  // namespace zarn::ink::host
