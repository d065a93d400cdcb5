/*
 * Decodes one trace in a single pass from left to right. decodeTrace keeps a channel_state for
 * each channel of the format, outside the loop over points, so that a prefix, the last value and
 * the last step carry over from one point to the next. Whatever way a value is written, it is
 * first resolved to an absolute one, then checked, and only then stored in the state and the
 * point. A fault leaves as trace_fault with a byte offset into the trace's text, and the points
 * decoded so far are dropped.
 */
#include "host/formats/inkml_trace.h"

#include <cmath>

#include "host/formats/number_text.h"

namespace zarn::ink::host::inkml {

namespace {

enum class order { explicit_value, first_difference, second_difference };

// The value is kept in absolute terms and the velocity is the step between the last two, however
// they were written, so a channel can change its order in mid-trace.
struct channel_state {
    order mode = order::explicit_value;
    double value = 0.0;
    double velocity = 0.0;
    int known = 0;  // values seen so far, up to 2: a second difference needs a velocity
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the number at the start of `text`: sign, digits with at most one point, and an
// optional exponent. 0 when no number starts there.
std::size_t numberLength(std::string_view text) {
    // Stopping at the first character that cannot continue the number is what splits values
    // written together: "1-2" gives length 1, and the next call starts at "-2". ".5" and "5." are
    // numbers; a lone sign or point is not.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    // The exponent counts only when a digit follows it. In "1e" the length stays 1, and the "e" is
    // left to be rejected as the next value.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

double parseNumber(std::string_view token, std::size_t offset) {
    const parsed_number parsed = parseDecimal(token);
    // numberLength has already settled the token's shape, so a failure here is reported as one of
    // range.
    if (parsed.status != number_status::ok) {
        throw trace_fault(offset, "number out of range");
    }
    return parsed.value;
}

}  // namespace

trace_format defaultTraceFormat() {
    trace_format format;
    // The order has to match the default positions in trace_format, x = 0 and y = 1, which are not
    // set here.
    format.channels = {{"X", false}, {"Y", false}};
    format.regularCount = 2;
    return format;
}

decoded_trace decodeTrace(std::string_view text, const trace_format& format, double maxValue) {
    const std::size_t total = format.channels.size();
    std::vector<channel_state> states(total);
    decoded_trace trace;
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
    };
    skipSpace();
    if (i == text.size()) {
        return trace;  // a trace without points
    }
    double lastForce = 1.0;
    std::size_t pointIndex = 0;
    for (;;) {
        const std::size_t pointStart = i;
        std::size_t count = 0;
        point p;
        bool hasForce = false;
        for (;;) {
            skipSpace();
            if (i == text.size() || text[i] == ',') {
                break;
            }
            const std::size_t valueStart = i;
            // Has to come before states and channels are indexed with count.
            if (count == total) {
                throw trace_fault(valueStart, "point " + std::to_string(pointIndex + 1) +
                                                  " has more than the " + std::to_string(total) +
                                                  " values of its trace format");
            }
            channel_state& state = states[count];
            const channel& current = format.channels[count];
            if (text[i] == '!' || text[i] == '\'' || text[i] == '"') {
                state.mode = text[i] == '!'    ? order::explicit_value
                             : text[i] == '\'' ? order::first_difference
                                               : order::second_difference;
                ++i;
                skipSpace();
            }
            double value = 0.0;
            // The end is tested again because a prefix may have been the last character; the
            // number branch then finds length 0 and throws.
            if (i < text.size() && (text[i] == '*' || text[i] == '?')) {
                // Continued with no change at its order, or unknown: both keep the prediction.
                if (text[i] == '?') {
                    trace.unknownValues = true;
                }
                ++i;
                if (state.known == 0) {
                    throw trace_fault(valueStart, "a continued value without an earlier value");
                }
                // With differences in force, * repeats the last step: "10,'3,*" gives 10, 13, 16.
                // After a single value the velocity is still 0, so the value stays as it is. A ?
                // repeats the last value in any mode.
                value = state.mode == order::explicit_value || text[i - 1] == '?'
                            ? state.value
                            : state.value + state.velocity;
            } else if (current.boolean && i < text.size() && (text[i] == 'T' || text[i] == 'F')) {
                value = text[i] == 'T' ? 1.0 : 0.0;
                ++i;
            } else {
                std::size_t length = numberLength(text.substr(i));
                if (length == 0) {
                    throw trace_fault(valueStart, "expected a number for channel " + current.name +
                                                      " in point " +
                                                      std::to_string(pointIndex + 1));
                }
                double number = parseNumber(text.substr(i, length), valueStart);
                i += length;
                switch (state.mode) {
                    case order::explicit_value:
                        value = number;
                        break;
                    case order::first_difference:
                        if (state.known == 0) {
                            throw trace_fault(valueStart, "a difference without an earlier value");
                        }
                        value = state.value + number;
                        break;
                    case order::second_difference:
                        if (state.known < 2) {
                            throw trace_fault(valueStart,
                                              "a second difference without two earlier values");
                        }
                        // For example 10,'3,"2 gives 10, then 13 with velocity 3, then 13 + 3 + 2
                        // = 18, which leaves a velocity of 5.
                        value = state.value + state.velocity + number;
                        break;
                }
            }
            // Only the coordinates and the force are held to maxValue; other channels, such as
            // time, need only be finite. An absent channel's npos never equals count, which is
            // below total here.
            const bool used = count == format.x || count == format.y || count == format.force;
            if (!std::isfinite(value) || (used && std::fabs(value) > maxValue)) {
                throw trace_fault(valueStart, "value of channel " + current.name +
                                                  " out of range in point " +
                                                  std::to_string(pointIndex + 1));
            }
            // Has to be worked out before state.value is overwritten. The first value has nothing
            // to differ from and gets 0.
            state.velocity = state.known > 0 ? value - state.value : 0.0;
            state.value = value;
            state.known = state.known < 2 ? state.known + 1 : 2;
            if (count == format.x) {
                p.x = value;
            } else if (count == format.y) {
                p.y = value;
            } else if (count == format.force) {
                p.force = value;
                hasForce = true;
            } else if (count == format.time) {
                p.time = value;
            }
            ++count;
        }
        // Intermittent channels come last, so a short point lacks only those and is accepted from
        // regularCount values up. In "1 2,,3 4" with the default format, point 2 has 0 values and
        // is a fault.
        if (count < format.regularCount) {
            throw trace_fault(pointStart, "point " + std::to_string(pointIndex + 1) + " has " +
                                              std::to_string(count) + " values, expected " +
                                              std::to_string(format.regularCount));
        }
        if (format.force != trace_format::npos) {
            // An intermittent force left out keeps the last one.
            if (!hasForce) {
                // When the very first point leaves its force out, this is the initial 1.0.
                p.force = lastForce;
            }
            lastForce = p.force;
        }
        trace.points.push_back(p);
        ++pointIndex;
        if (i == text.size()) {
            return trace;
        }
        ++i;  // the comma
        skipSpace();
        // Without this test the loop would start another point at the end of the text and report
        // it as one with too few values.
        if (i == text.size()) {
            throw trace_fault(i, "a comma not followed by a point");
        }
    }
}

}  // namespace zarn::ink::host::inkml
