#pragma once

// Script events for the window tests, as text for inkpad --script (tools/inkpad/input_script.h).

#include <cstdio>
#include <string>

namespace zarn::ink::inkpad::test {

// A drag of 20 moves over 100 ms from (x1, y1) to (x2, y2); `extra` adds fields (", \"pressure\":
// 0.5").
inline std::string drag(float x1, float y1, float x2, float y2, const char* extra = "") {
    char text[200];
    std::snprintf(
        text, sizeof text,
        R"({"do": "drag", "from": [%g, %g], "to": [%g, %g], "steps": 20, "duration": 100%s})", x1,
        y1, x2, y2, extra);
    return text;
}

}  // namespace zarn::ink::inkpad::test
