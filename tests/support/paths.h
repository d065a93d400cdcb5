#pragma once

// The two tessellation paths as the named rows of a parameterized test:
//
//   class my_suite : public some_fixture, public ::testing::WithParamInterface<path_row> {};
//   TEST_P(my_suite, SomeBehaviour) { configuration->smoothing = GetParam().smoothing; ... }
//   INSTANTIATE_TEST_SUITE_P(paths, my_suite, ::testing::ValuesIn(bothPaths), pathName);

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zarn::ink::test {

struct path_row {
    const char* name;
    bool smoothing;
};

inline constexpr path_row bothPaths[] = {{"simple", false}, {"smoothed", true}};

inline std::string pathName(const ::testing::TestParamInfo<path_row>& info) {
    return info.param.name;
}

inline void PrintTo(const path_row& row, std::ostream* out) {
    *out << row.name;
}

}  // namespace zarn::ink::test
