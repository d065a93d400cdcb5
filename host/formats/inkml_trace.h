#pragma once

// Decoding of the text of an InkML trace into points, given the channels of its trace format.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::ink::host::inkml {

struct channel {
    std::string name;
    bool boolean = false;  // values T and F instead of numbers
};

struct trace_format {
    std::vector<channel> channels;  // regular channels first, then intermittent ones
    std::size_t regularCount = 0;   // every point has at least these values
    std::size_t x = 0;              // positions of the X, Y and F channels in `channels`
    std::size_t y = 1;
    std::size_t force = npos;  // npos: no force channel
    std::size_t time = npos;   // the T channel, a regular one; npos: none
    double timeScaleMs = 1.0;  // milliseconds per unit of T (its units: ms by default, or s)
    bool forceRange = false;   // forceMin and forceMax come from the channel
    double forceMin = 0.0;
    double forceMax = 1.0;
    std::string xUnits;                      // the X channel's units attribute, empty when none
    std::optional<double> xStepMillimetres;  // xUnits in millimetres, when a length unit
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

// The format used when a trace has none: X and Y.
trace_format defaultTraceFormat();

struct point {
    double x = 0.0;
    double y = 0.0;
    double force = 1.0;  // raw value of the force channel; 1 without one
    double time = 0.0;   // raw value of the T channel; 0 without one
};

// A fault in a trace's text at byte `offset` of that text.
class trace_fault : public std::runtime_error {
public:
    trace_fault(std::size_t offset, const std::string& message)
        : std::runtime_error(message), offset(offset) {}
    std::size_t offset;
};

struct decoded_trace {
    std::vector<point> points;
    bool unknownValues = false;  // a "?" was met; the channel kept its previous value
};

// Decodes points separated by commas, each with one value per channel in the format's order,
// separated by white space or, where unambiguous, written together ("1-2" is 1 and -2). Values
// may be prefixed by ! (explicit), ' (first difference) or " (second difference); the prefix holds
// for that channel until another is given. * continues a channel unchanged, ? keeps its previous
// value. Throws trace_fault for a point with too few or too many values, a value that is not a
// number, a difference without an earlier value, or a coordinate or force that is not finite or
// beyond `maxValue` in magnitude.
decoded_trace decodeTrace(std::string_view text, const trace_format& format, double maxValue);

}  // namespace zarn::ink::host::inkml
