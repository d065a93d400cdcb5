#pragma once

// The ways tldraw has written the points of a draw or highlight shape's segment, and which a
// file uses: each shape type's schema version says how its segments are to be read.
// - versions before `text` (draw 0 to 2, highlight 0 and 1): "points", an array of {x, y, z};
// - from `text` (draw 3, highlight 2): "path", base64 of a float32 first point and float16
//   differences from each point to the next, little-endian; 12 + 6 (n - 1) bytes, or with
//   "dim": 2 (a mouse or finger, the pressure left out) 8 + 4 (n - 1) bytes and z 0.5. Files
//   written by tldraw's first releases of that version hold "points" as base64 of float16
//   x, y, z triples instead; those are read too;
// - from `residuals` (draw 6, highlight 5): "path" on a grid of 1/100 unit, each point the
//   difference from its prediction by the two before it, interleaved x, y[, z], zigzag-signed,
//   written as base-32 digits in the base64 alphabet, least significant first, 32 added to
//   every digit but a number's last.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::ink::host {

struct tldraw_shape_versions {
    unsigned text;       // the first whose segments are base64 text
    unsigned residuals;  // the first whose paths are predicted residuals
    unsigned newest;     // the newest read
};

constexpr tldraw_shape_versions tldrawDrawVersions{3, 6, 6};
constexpr tldraw_shape_versions tldrawHighlightVersions{2, 5, 5};

struct tldraw_point {
    double x, y, z;
};

// The points of a "points" string: float16 triples. Nothing for text that is not base64 of
// whole triples, or a value that is not finite.
std::optional<std::vector<tldraw_point>> tldrawHalfTriples(std::string_view text);

// The points of a "path" of float16 differences, of two (dim 2) or three values a point.
// Nothing for text that is not base64 of such points, or a point that is not finite.
std::optional<std::vector<tldraw_point>> tldrawDeltaPath(std::string_view text, unsigned dim);

// The points of a "path" of predicted residuals. Nothing for a character outside the base64
// alphabet, a path that ends inside a point, or a value beyond `limit` in magnitude.
std::optional<std::vector<tldraw_point>> tldrawResidualPath(std::string_view text, unsigned dim,
                                                            double limit);

}  // namespace zarn::ink::host
