#pragma once

// The options of render, render_many, render_iter, tessellate and hit, checked and turned into
// the drawing code's requests; faults raise TypeError or ValueError naming the option.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "host/ink_document.h"
#include "python/src/drawing_context.h"

namespace zarn::ink::python {

// Most threads a batch takes: far beyond any machine's cores, it is a mistake.
inline constexpr long maxThreads = 1024;

// size: one side, or (height, width); each from 1 to the CPU engine's largest side.
std::pair<std::uint32_t, std::uint32_t> sizeOf(pybind11::handle size);
// A width in pixels: finite, from 0 (or above 0) to the largest side.
float widthOf(double value, const char* name, bool zeroAllowed);
// The curve sample spacing of render, render_many and render_iter when none is given: two
// pixels of the image (the library's default, and inkr's, is one). Images of Quick, Draw!'s
// sizes look the same (a tenth to half a grey level apart on average, a few edge pixels more)
// and are drawn from fewer triangles: 1.2 times as fast at 64 x 64, 1.5 at 256 x 256
// (docs/python.md). tessellate and hit keep the library's 1, in the drawing's units.
inline constexpr double imageSampleSpacing = 2.0;

// Dot segments: None chooses them by the width drawn (dotSegmentsAuto); otherwise as the host
// kit's configuration accepts them. Spacing: above 0, at most the largest side.
tessellation_settings tessellationOf(bool smooth, const pybind11::object& dotSegments,
                                     double spacing);
// Four numbers (a rectangle), or nothing for a value that is not a sequence of four; TypeError
// for an element that is not a number.
std::optional<std::array<double, 4>> fourNumbersOf(pybind11::handle value, const std::string& what);
// (x, y, width, height), finite, the sides greater than 0 and at most the readers' largest.
std::optional<host::ink_canvas> canvasOf(const pybind11::object& canvas);
// fit: True, "points" or False.
render_request requestOf(pybind11::handle size, const pybind11::object& fit, double margin,
                         double penWidth, double minWidth, bool invert, const std::string& mode,
                         const tessellation_settings& tessellation, const pybind11::object& canvas);
// The output array: `out` when given (checked: writable, C-contiguous uint8 of the shape), else
// a new one of `count` images (one image without).
pybind11::array_t<std::uint8_t> outputOf(const render_request& request,
                                         std::optional<std::size_t> count,
                                         const pybind11::object& out);
// "drawing INDEX: ", the start of a batch's messages.
std::string drawingWhere(std::size_t index);

}  // namespace zarn::ink::python
