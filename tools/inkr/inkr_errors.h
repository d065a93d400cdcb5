#pragma once

// The two kinds of failure the tool tells apart in its exit code: bad usage or bad input (2),
// and everything else (1).

#include <stdexcept>

namespace zarn::ink::inkr {

// Bad usage or bad input. what() is the one-line message, naming the file and the fault.
class usage_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

}  // namespace zarn::ink::inkr
