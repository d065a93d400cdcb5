#pragma once

// The fuzzed host: the tests' fake configuration with every value taken from the input, and the
// tests' fake strokes over fuzzed points. Their point lists abort when asked for an index they
// do not have, since the library must never do that (and a fuzz step may catch exceptions).

#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "ink_renderer/ink_renderer.h"
#include "tests/support/test_host.h"

namespace zarn::ink::fuzz {

using test::test_configuration;
using test::test_point_list;
using test::test_stroke;

// Every value from the input. The initial store is kept small: memory, not behaviour, is what a
// larger one would test. The n-th useSmoothing answers bit n % 32 of a fuzzed pattern.
inline void decodeConfiguration(fuzz_input& in, test_configuration& configuration,
                                std::uint32_t maxInitialVertices) {
    configuration.initialVertexCount = in.count() % (maxInitialVertices + 1);
    configuration.vertexGrowthPercent = in.count();
    configuration.maxVerticesPerBundle = in.flag() ? in.byte() % 6 : in.count();
    configuration.dotSegmentCount = in.count();
    configuration.sampleSpacing = in.number();
    configuration.samplingFlag = in.flag();
    const std::uint32_t pattern = in.u32();
    configuration.smoothingAnswers.clear();
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        configuration.smoothingAnswers.push_back(((pattern >> bit) & 1u) != 0);
    }
    configuration.renderStateB = in.flag();
}

// A stroke without points whose list aborts on a read past its points.
inline std::shared_ptr<test_stroke> makeEmptyStroke() {
    auto stroke = std::make_shared<test_stroke>();
    stroke->list->abortOnBadRead = true;
    return stroke;
}

inline void addPoint(fuzz_input& in, test_stroke& stroke) {
    std::vector<ink_point>& points = stroke.list->points;
    ink_point p{};
    // Repeating the previous point is a common case of its own: coincident points.
    const bool repeat = in.byte() % 4 == 0;
    if (repeat && !points.empty()) {
        p = points.back();
    } else {
        p.x = in.number();
        p.y = in.number();
        p.pressure = in.number();
    }
    p.aux1 = in.byte();
    p.aux2 = 0;
    points.push_back(p);
}

// The stroke's id, pen, colour, width and up to `maxPoints` points from the input.
inline void decodeStroke(fuzz_input& in, test_stroke& stroke, std::uint32_t maxPoints) {
    stroke.id = in.count();
    stroke.highlighter = in.flag();
    stroke.color = in.byte() % 10;
    stroke.width = in.number();
    const std::uint32_t points = in.byte() % (maxPoints + 1);
    for (std::uint32_t i = 0; i < points && !in.empty(); ++i) {
        addPoint(in, stroke);
    }
}

inline std::shared_ptr<test_stroke> makeStroke(fuzz_input& in, std::uint32_t maxPoints) {
    auto stroke = makeEmptyStroke();
    decodeStroke(in, *stroke, maxPoints);
    return stroke;
}

}  // namespace zarn::ink::fuzz
