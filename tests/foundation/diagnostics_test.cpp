/*
 * Pins down the text of assertion and exception reports and the control flow of the macros that
 * raise them. Reports travel from the trace functions through traceHandler into the fixture's
 * list, where they are compared whole or in part. The handler and suppressStackTraces are shared
 * by the whole process, so a test that changes them must put them back before the next one starts.
 * Where SIGTRAP exists, a failed assertion is tried both with the trap ignored and in a child
 * process that the trap ends.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <locale>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "zarn/diagnostics.h"

namespace zarn {
namespace {

const std::string kRule(80, '-');
const std::string kStack = "strack trace not available";

// Collects every report in order; restores the process-wide state afterwards, since each test
// must start from what the library gives at load: no handler, stack traces on.
class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        traceHandler = [this](const char* text) { reports.emplace_back(text); };
        suppressStackTraces = false;
    }
    void TearDown() override {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        traceHandler = nullptr;
        suppressStackTraces = false;
    }
    std::vector<std::string> reports;
};

TEST_F(Diagnostics, AssertionReportTexts) {
    struct row {
        bool suppress;
        unsigned line;
        std::string lineText;
    };
    const char* condition = "_idsMap != nullptr";
    const wchar_t* message = L"Cannot call findIds() without calling populate() first.";
    for (const row& r : {row{false, 57, "57"}, row{false, 0, "0"},
                         row{false, 4294967295u, "4294967295"}, row{true, 57, "57"}}) {
        reports.clear();
        suppressStackTraces = r.suppress;
        traceAssertion(condition, message, "ink_renderer/ink_ids_map/ink_ids_map.cpp", r.line);
        std::string expected =
            kRule + "\n!! ASSERTION FAILED: _idsMap != nullptr" +
            "\nmessage: Cannot call findIds() without calling populate() first." +
            "\nfile: ink_renderer/ink_ids_map/ink_ids_map.cpp" + "\nline: " + r.lineText;
        if (!r.suppress) {
            expected += "\nstack trace:" + kStack;
        }
        expected += "\n" + kRule;
        ASSERT_EQ(reports.size(), 1u) << "line " << r.line;
        EXPECT_EQ(reports[0], expected) << "line " << r.line << " suppress " << r.suppress;
    }
}

TEST_F(Diagnostics, MessageCharactersBeyondAsciiAreShownAsQuestionMarks) {
    suppressStackTraces = true;
    // U+00E9 and U+2192 each turn into one question mark, although the first would fit in a byte.
    traceAssertion("c", L"caf\u00e9 \u2192 ok", "f", 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              kRule + "\n!! ASSERTION FAILED: c\nmessage: caf? ? ok\nfile: f\nline: 1\n" + kRule);
}

TEST_F(Diagnostics, ExceptionReportTexts) {
    struct row {
        const char* details;
        const char* file;
        unsigned line;
        bool withStackTrace;
        bool suppress;
        std::string expected;
    };
    const std::string full = "details: d\r\nwhat: boom\r\nfile: f.cpp\r\nline:12";
    // A null details or file drops its whole line, while the line number stays even at 0. A stack
    // trace needs withStackTrace set and suppression off. Lines are separated by \r\n here, but by
    // \n in assertion reports.
    const row rows[] = {
        {"d", "f.cpp", 12, true, false, full + "\r\nstack trace:" + kStack},
        {"d", "f.cpp", 12, true, true, full},
        {"d", "f.cpp", 12, false, false, full},
        {nullptr, nullptr, 12, false, false, "what: boom\r\nline:12"},
        {nullptr, "f.cpp", 0, true, false,
         "what: boom\r\nfile: f.cpp\r\nline:0\r\nstack trace:" + kStack},
        {"d", nullptr, 3, false, false, "details: d\r\nwhat: boom\r\nline:3"},
    };
    for (const row& r : rows) {
        reports.clear();
        suppressStackTraces = r.suppress;
        traceException(std::runtime_error("boom"), r.file, r.line, r.withStackTrace, r.details);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], r.expected);
    }
}

TEST_F(Diagnostics, TracedThrowReportsThenThrowsItsOwnType) {
    // The throw must stay two lines below this one, or the expected line number is off.
    const unsigned line = __LINE__ + 2;
    try {
        TRACE_THROW(std::logic_error("access denied"));
    } catch (const std::exception& e) {
        // typeid on the reference gives the type actually thrown, so an exception sliced to a base
        // class would fail here.
        EXPECT_EQ(typeid(e), typeid(std::logic_error));
        EXPECT_STREQ(e.what(), "access denied");
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::string("details: std::logic_error(\"access denied\")\r\n") +
                              "what: access denied\r\nfile: " + __FILE__ +
                              "\r\nline:" + std::to_string(line) + "\r\nstack trace:" + kStack);
}

TEST_F(Diagnostics, TracedThrowKeepsADerivedType) {
    EXPECT_THROW(TRACE_THROW(std::out_of_range("index")), std::out_of_range);
    ASSERT_EQ(reports.size(), 1u);
    // rfind limited to position 0 tests for a prefix, so the file and line that follow are left
    // open.
    EXPECT_EQ(reports[0].rfind("details: std::out_of_range(\"index\")\r\nwhat: index\r\n", 0), 0u);
}

// A host may install a global locale with digit grouping; line numbers must stay plain digits.
TEST_F(Diagnostics, LineNumbersIgnoreTheGlobalLocale) {
    struct grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale owns the facet and deletes it, hence the bare new. A stream using it would print
    // 1234567 as 1,234,567.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new grouping));
    traceAssertion("c", L"m", "f", 1234567);
    traceException(std::runtime_error("e"), "f", 1234567, false, nullptr);
    // Put back before the first ASSERT, which could otherwise leave the test with the grouping
    // still installed.
    std::locale::global(previous);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("\nline: 1234567\n"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[1], "what: e\r\nfile: f\r\nline:1234567");
}

// Runs outside the fixture, because SetUp would install a handler. TRACE_THROW must throw even
// when nobody receives the report.
TEST(DiagnosticsWithoutHandler, ReportsGoNowhereAndReturn) {
    ASSERT_FALSE(traceHandler);  // nothing installs one
    EXPECT_FALSE(suppressStackTraces);
    EXPECT_NO_THROW(traceAssertion("c", L"m", "f", 1));
    EXPECT_NO_THROW(traceException(std::runtime_error("e"), nullptr, 1, true, nullptr));
    EXPECT_THROW(TRACE_THROW(std::logic_error("access denied")), std::logic_error);
}

int evaluations = 0;
// The side effect makes a second evaluation of a macro argument visible.
bool countedCheck(bool value) {
    ++evaluations;
    return value;
}

TEST_F(Diagnostics, PassingAssertionEvaluatesOnceAndReportsNothing) {
    evaluations = 0;
    TRACE_ASSERT(countedCheck(true), L"never reported");
    EXPECT_EQ(evaluations, 1);
    EXPECT_TRUE(reports.empty());
}

#if defined(SIGTRAP)
// The trap is POSIX's SIGTRAP here; on Windows it is __debugbreak, which ends a process without
// a debugger.
TEST_F(Diagnostics, FailingAssertionReportsOnceAndContinuesWhenTheTrapIsIgnored) {
    // SIGTRAP ends the process by default; ignored, it lets the code after the assertion run.
    auto* previous = std::signal(SIGTRAP, SIG_IGN);
    evaluations = 0;
    TRACE_ASSERT(countedCheck(false), L"ignored trap");
    std::signal(SIGTRAP, previous);
    EXPECT_EQ(evaluations, 1);
    ASSERT_EQ(reports.size(), 1u);
    // The condition is reported as its source text, not as the value it came to.
    EXPECT_NE(
        reports[0].find("\n!! ASSERTION FAILED: countedCheck(false)\nmessage: ignored trap\n"),
        std::string::npos)
        << reports[0];
}

TEST(DiagnosticsDeathTest, FailingAssertionReportsThenTraps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the handler set there does not reach this one. It
    // writes to stderr because the pattern is matched against that stream.
    EXPECT_EXIT(
        {
            traceHandler = [](const char* text) { std::fputs(text, stderr); };
            const int one = 1;
            TRACE_ASSERT(one == 2, L"one is not two");
        },
        ::testing::KilledBySignal(SIGTRAP),
        "!! ASSERTION FAILED: one == 2\nmessage: one is not two\n");
}

#else
// Without SIGTRAP there is no signal to name, so this checks that the process dies with the
// condition in its stderr output.
TEST(DiagnosticsDeathTest, FailingAssertionReportsThenTraps) {
    EXPECT_DEATH(
        {
            traceHandler = [](const char* text) { std::fputs(text, stderr); };
            const int one = 1;
            TRACE_ASSERT(one == 2, L"one is not two");
        },
        "ASSERTION FAILED: one == 2");
}
#endif

}  // namespace
}  // namespace zarn
