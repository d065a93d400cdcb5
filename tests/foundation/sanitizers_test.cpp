#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/sanitizers.h"

// tests/support/sanitizers.h against the build's -fsanitize= flags: the compilers' own signs of
// a sanitizer agree with the flags, and every sanitizer the flags name is one the header knows.

namespace zarn::ink::test {
namespace {

TEST(sanitizers, theSupportHeaderKnowsEverySanitizerTheBuildNames) {
    struct row {
        const char* flag;
        bool detected;
    };
    const row rows[] = {
        {"address", kAddressSanitizer},
        {"thread", kThreadSanitizer},
        {"memory", kMemorySanitizer},
        {"hwaddress", kHWAddressSanitizer},
    };
    for (const row& r : rows) {
        EXPECT_EQ(builtWithSanitizer(r.flag), r.detected)
            << r.flag << " in \"" << INK_SANITIZERS << "\"";
    }
    const std::set<std::string> known = {"address",   "thread", "memory", "hwaddress",
                                         "undefined", "leak",   "fuzzer", "fuzzer-no-link"};
    std::istringstream flags(INK_SANITIZERS);
    for (std::string name; std::getline(flags, name, ',');) {
        EXPECT_TRUE(known.count(name) == 1) << "-fsanitize=" << name << " is not known";
    }
}

}  // namespace
}  // namespace zarn::ink::test
