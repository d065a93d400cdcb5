/*
 * Holds parseDecimal, and json_tree::parse beside it, to the double that strtod gives. A fixed
 * list covers hard cases and a seeded generator makes 20,000 more; in both, reference() runs first
 * and its result is what the parser must match, bit by bit for parseDecimal and by value for the
 * JSON tree. A last table fixes which spellings parseDecimal takes, which it refuses and which it
 * calls too large.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/formats/json_tree.h"
#include "host/formats/number_text.h"

namespace zarn::ink::host {
namespace {

// What the C library makes of the text: correctly rounded on glibc, the reference here.
double reference(const std::string& text) {
    // strtod also takes leading spaces, hex, inf and nan, and stops quietly at the first character
    // it cannot use, so it is a reference only for texts already known to be decimals. Overflow
    // comes back as an infinity.
    return std::strtod(text.c_str(), nullptr);
}

bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;  // -0 and 0 apart
}

// Long and boundary decimals, each as both the one parser and the JSON tree read it.
std::vector<std::string> hardDecimals() {
    // Each text must have a finite value and fit JSON's grammar, since the test below demands
    // status ok and parses it as JSON too. 9007199254740993 is 2^53 + 1, halfway between two
    // doubles, and goes to the even one, 9007199254740992. Half the least subnormal is about
    // 2.47032822920623272e-324, so the text ending in 28 rounds up to that subnormal and the one
    // ending in 27 rounds down to zero.
    std::vector<std::string> cases = {
        "0",
        "-0",
        "0.1",
        "1e23",
        "8.98846567431158e307",
        "9007199254740993",
        "9007199254740993.0",
        "123456789012345678901234567890",
        "-9223372036854775809",
        "18446744073709551616",
        // subnormals, and halfway between zero and the least of them
        "4.9406564584124654e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "-2.4703282292062327e-324",
        "2.2250738585072011e-308",
        "2.2250738585072014e-308",
        "1e-400",
        "-1e-400",
        // the largest doubles, and halfway to the next power
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558"
        "632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245"
        "4900903893289440758685541374399999999999999999e-0",
        // more digits than any fast path holds
        "3.14159265358979323846264338327950288419716939937510582097494459230781640628620899",
        "0.10000000000000000555111512312578270211815834045410156250000000000000000000001",
        "0.1000000000000000055511151231257827021181583404541015624999999999999999999999",
    };
    // More than 100,000 digits after the point: the power of ten must be counted in full.
    cases.push_back("0.001" + std::string(100000, '0') + "1");
    // The 1 stands at decimal place 100002, so the value is 10^(99999 - 100002) = 0.001: neither
    // the zeros nor the exponent may be cut short before they are added.
    cases.push_back("0." + std::string(100001, '0') + "1e99999");
    cases.push_back("1" + std::string(400, '0') + "e-400");
    cases.push_back("0." + std::string(400, '0') + "17e401");
    // Underflows to zero but must keep its minus, which sameDouble sees.
    cases.push_back("-0." + std::string(200000, '0') + "1");
    return cases;
}

TEST(number_text, everyDecimalIsTheNearestDoubleHoweverLong) {
    for (const std::string& text : hardDecimals()) {
        SCOPED_TRACE(text.size() > 80 ? text.substr(0, 40) + "..." + text.substr(text.size() - 20)
                                      : text);
        const double expected = reference(text);
        const parsed_number parsed = parseDecimal(text);
        ASSERT_EQ(parsed.status, number_status::ok);
        EXPECT_TRUE(sameDouble(parsed.value, expected)) << parsed.value << " " << expected;
        const json_tree tree = json_tree::parse(text, 4);
        EXPECT_EQ(tree.root().number(), expected);  // "-0" is the whole number 0 there
    }
}

// Random decimals of every length and exponent, against the C library.
TEST(number_text, randomDecimalsAgreeWithTheCLibrary) {
    std::mt19937 random(28);
    std::uniform_int_distribution<int> digit(0, 9), length(1, 40), exponent(-340, 320), coin(0, 3);
    for (int k = 0; k < 20000; ++k) {
        std::string text = coin(random) == 0 ? "-" : "";
        // Gives 0 to 19 digits, with none when length draws 20 or 40. The condition below then
        // forces a point, and at least one digit follows it, so no text is without digits.
        const int before = length(random) % 20;
        for (int i = 0; i < before; ++i) {
            text += static_cast<char>('0' + digit(random));
        }
        if (before == 0 || coin(random) != 0) {
            text += '.';
            const int after = length(random);
            for (int i = 0; i < after; ++i) {
                text += static_cast<char>('0' + digit(random));
            }
        }
        if (coin(random) != 0) {
            text.append("e").append(std::to_string(exponent(random)));
        }
        const double expected = reference(text);
        // Up to 19 digits with an exponent up to 320 can pass the largest double; strtod then
        // returns an infinity, and parseDecimal must answer out_of_range.
        if (!std::isfinite(expected)) {
            EXPECT_EQ(parseDecimal(text).status, number_status::out_of_range) << text;
            continue;
        }
        const parsed_number parsed = parseDecimal(text);
        ASSERT_EQ(parsed.status, number_status::ok) << text;
        ASSERT_TRUE(sameDouble(parsed.value, expected)) << text;
        // JSON's grammar: a digit on each side of the point, no leading zero before a digit.
        const std::size_t first = text.front() == '-' ? 1 : 0;
        // With first past the sign, -.5 is dropped because text[1] is the point, and 007 because a
        // digit follows its leading 0, while 0.5 goes on to the JSON check.
        const bool json = text.back() != '.' && text[first] != '.' &&
                          text.find(".e") == std::string::npos &&
                          !(text[first] == '0' && first + 1 < text.size() &&
                            text[first + 1] >= '0' && text[first + 1] <= '9');
        if (json) {
            ASSERT_EQ(json_tree::parse(text, 4).root().number(), expected) << text;
        }
    }
}

TEST(number_text, takesOnlyDecimalsAndNamesThoseTooLarge) {
    struct decimal_case {
        const char* text;
        number_status status;
        double value;
    };
    // The value counts only in rows with status ok. The last two exponents are too long for a
    // 64-bit integer: upwards that is out of range, downwards it is an ordinary 0.
    const decimal_case cases[] = {
        {"+2.5", number_status::ok, 2.5},
        {".5", number_status::ok, 0.5},
        {"5.", number_status::ok, 5.0},
        {"1E3", number_status::ok, 1000.0},
        {"1e+3", number_status::ok, 1000.0},
        {"", number_status::not_a_number, 0},
        {"-", number_status::not_a_number, 0},
        {".", number_status::not_a_number, 0},
        {"e5", number_status::not_a_number, 0},
        {"1e", number_status::not_a_number, 0},
        {"1e+", number_status::not_a_number, 0},
        {"inf", number_status::not_a_number, 0},
        {"nan", number_status::not_a_number, 0},
        {"0x10", number_status::not_a_number, 0},
        {" 1", number_status::not_a_number, 0},
        {"1 ", number_status::not_a_number, 0},
        {"--1", number_status::not_a_number, 0},
        {"1.2.3", number_status::not_a_number, 0},
        {"1e309", number_status::out_of_range, 0},
        {"-1e309", number_status::out_of_range, 0},
        {"1e999999999999999999999", number_status::out_of_range, 0},
        {"1e-999999999999999999999", number_status::ok, 0.0},
    };
    for (const decimal_case& c : cases) {
        SCOPED_TRACE(c.text);
        const parsed_number parsed = parseDecimal(c.text);
        EXPECT_EQ(parsed.status, c.status);
        if (c.status == number_status::ok) {
            EXPECT_EQ(parsed.value, c.value);
        }
    }
    EXPECT_THROW(json_tree::parse("[1e309]", 4), json_parse_error);
}

}  // namespace
}  // namespace zarn::ink::host
