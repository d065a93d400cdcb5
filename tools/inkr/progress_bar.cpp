/*
 * Redraws one line of standard error in place by starting each drawing with a carriage return; it
 * takes no lock, so callers on several threads must serialise their calls.
 */
#include "tools/inkr/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace zarn::ink::inkr {

progress_bar::progress_bar(std::size_t total, const char* noun)
    : _total(total), _noun(noun), _shown(isatty(STDERR_FILENO) != 0) {
    draw();
}

progress_bar::~progress_bar() {
    if (_shown) {
        std::fputc('\n', stderr);
    }
}

void progress_bar::step() {
    ++_done;
    draw();
}

void progress_bar::clear() {
    if (_shown) {
        std::fputs("\r\033[K", stderr);
    }
}

void progress_bar::draw() {
    // A total of 0 would divide by zero below.
    if (!_shown || _total == 0) {
        return;
    }
    constexpr std::size_t width = 30;
    // Rounds down: 7 of 20 fills 10 of the 30 places.
    const std::size_t filled = _done * width / _total;
    std::string bar(filled, '#');
    bar.resize(width, ' ');
    std::fprintf(stderr, "\r[%s] %zu/%zu %s", bar.c_str(), _done, _total, _noun);
    std::fflush(stderr);
}

}  // namespace zarn::ink::inkr
