#include "zarn/diagnostics.h"

#include <csignal>
#include <locale>
#include <sstream>

#if defined(_WIN32)
#include <intrin.h>
#endif

namespace zarn {

std::function<void(const char*)> traceHandler;
bool suppressStackTraces = false;

namespace {

constexpr const char* kRule =
    "--------------------------------------------------------------------------------";

// Every message in the library is ASCII; anything else is shown as '?' rather than guessed at.
std::string narrow(const wchar_t* text) {
    std::string result;
    if (text == nullptr) {
        return result;
    }
    for (; *text != L'\0'; ++text) {
        const auto c = static_cast<unsigned long>(*text);
        result.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return result;
}

// A host's global locale may group digits; line numbers are written as plain decimal digits.
std::ostringstream reportStream() {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    return stream;
}

void deliver(const std::string& report) {
    if (traceHandler) {
        traceHandler(report.c_str());
    }
}

}  // namespace

std::string captureStackTrace(int, int, bool) {
    return "strack trace not available";
}

void traceAssertion(const char* condition, const wchar_t* message, const char* file,
                    unsigned line) {
    std::ostringstream report = reportStream();
    report << kRule;
    report << "\n!! ASSERTION FAILED: " << (condition ? condition : "");
    report << "\nmessage: " << narrow(message);
    report << "\nfile: " << (file ? file : "");
    report << "\nline: " << line;
    if (!suppressStackTraces) {
        report << "\nstack trace:" << captureStackTrace(2, 10, false);
    }
    report << "\n" << kRule;
    deliver(report.str());
}

void traceException(const std::exception& exception, const char* file, unsigned line,
                    bool withStackTrace, const char* details) {
    std::ostringstream report = reportStream();
    if (details != nullptr) {
        report << "details: " << details << "\r\n";
    }
    report << "what: " << exception.what();
    if (file != nullptr) {
        report << "\r\nfile: " << file;
    }
    report << "\r\nline:" << line;
    if (withStackTrace && !suppressStackTraces) {
        report << "\r\nstack trace:" << captureStackTrace(2, 10, true);
    }
    deliver(report.str());
}

void breakpointTrap() {
#if defined(_WIN32)
    __debugbreak();
#elif defined(SIGTRAP)
    std::raise(SIGTRAP);
#endif
    // A debugger may continue past the trap (or the host may ignore the signal); the caller
    // then goes on as written.
}

}  // namespace zarn
