#pragma once

// A bar of files (or pictures) done on standard error, drawn only when standard error is a
// terminal, so that logs and pipes see only the messages.

#include <cstddef>

namespace zarn::ink::inkr {

class progress_bar {
public:
    // `noun`: what is counted, "files" or "pictures"; a literal.
    progress_bar(std::size_t total, const char* noun);
    ~progress_bar();
    progress_bar(const progress_bar&) = delete;
    progress_bar& operator=(const progress_bar&) = delete;

    void step();
    // Clears the bar's line, so that a message can be printed in its place.
    void clear();

private:
    void draw();
    std::size_t _total;
    const char* _noun;
    std::size_t _done = 0;
    bool _shown;
};

}  // namespace zarn::ink::inkr
