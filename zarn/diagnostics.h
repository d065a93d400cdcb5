#pragma once

// Checks of internal invariants and the framework's traced throws. Reports go to one
// process-wide handler, which nothing installs by default.

#include <exception>
#include <functional>
#include <string>

namespace zarn {

// Receives every finished report as one NUL-terminated text. Empty unless a program installs one.
extern std::function<void(const char*)> traceHandler;
// While set, reports leave out their stack-trace section.
extern bool suppressStackTraces;

// Builds the assertion report and hands it to traceHandler (if any); returns normally.
// Characters of `message` outside ASCII appear as '?' in the 8-bit report.
void traceAssertion(const char* condition, const wchar_t* message, const char* file, unsigned line);
// Builds the exception report and hands it to traceHandler (if any); returns normally.
// `file` and `details` may be null.
void traceException(const std::exception& exception, const char* file, unsigned line,
                    bool withStackTrace, const char* details);
// Stack traces are not collected on any platform yet; the text says so.
std::string captureStackTrace(int skipFrames, int maxFrames, bool forException);
// The platform's break into an attached debugger (SIGTRAP on POSIX, __debugbreak on Windows).
// Without a debugger the default action ends the process; if execution continues, it returns.
void breakpointTrap();

// Reports `exception` and throws a copy of it as its own type.
template <typename E>
[[noreturn]] void throwTraced(const E& exception, const char* file, unsigned line,
                              const char* details) {
    traceException(exception, file, line, true, details);
    throw exception;
}

}  // namespace zarn

// The condition is evaluated once: a condition that changes between two evaluations could
// otherwise report without trapping, or trap without a report.
#define TRACE_ASSERT(condition, message)                                     \
    do {                                                                     \
        if (!(condition)) {                                                  \
            ::zarn::traceAssertion(#condition, message, __FILE__, __LINE__); \
            ::zarn::breakpointTrap();                                        \
        }                                                                    \
    } while (false)

#define TRACE_THROW(exception) ::zarn::throwTraced((exception), __FILE__, __LINE__, #exception)
