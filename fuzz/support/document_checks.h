/*
 * Walks a parsed document from its canvas through each stroke to each point and aborts at the
 * first value out of bounds.
 */
#pragma once

// What every ink document a reader returns must satisfy, whatever bytes it was read from.

#include <cmath>

#include "fuzz/support/fuzz_input.h"
#include "host/ink_document.h"
#include "host/ink_stroke.h"

namespace zarn::ink::fuzz {

// The limit itself is allowed, with either sign; NaN and infinities fail.
inline bool withinInkRange(float value) {
    return std::isfinite(value) && std::fabs(double{value}) <= host::maxInkValue;
}

inline void checkDocument(const host::ink_document& document) {
    FUZZ_CHECK(std::isfinite(document.canvas.x) && std::isfinite(document.canvas.y));
    // A canvas size of 0 fails, while its origin may be negative.
    FUZZ_CHECK(std::isfinite(document.canvas.width) && document.canvas.width > 0.0f);
    FUZZ_CHECK(std::isfinite(document.canvas.height) && document.canvas.height > 0.0f);
    for (const auto& stroke : document.strokes) {
        FUZZ_CHECK(stroke != nullptr);
        FUZZ_CHECK(withinInkRange(stroke->getWidth()) && stroke->getWidth() >= 0.0f);
        const auto points = stroke->getPoints();
        FUZZ_CHECK(points != nullptr);
        // A stroke without points passes, but a null list does not.
        for (std::uint32_t i = 0; i < points->size(); ++i) {
            const ink_point& p = points->at(i);
            FUZZ_CHECK(withinInkRange(p.x) && withinInkRange(p.y) && withinInkRange(p.pressure));
        }
    }
}

}  // namespace zarn::ink::fuzz
