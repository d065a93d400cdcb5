#pragma once

// The module's functions that draw, tessellate, hit-test and read: arguments checked with the
// GIL held, the work done with it released.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "host/ink_document.h"

namespace zarn::ink::python {

namespace py = pybind11;

py::array_t<std::uint8_t> render(py::handle drawing, py::handle size, const py::object& fit,
                                 double margin, double penWidth, double minWidth, bool invert,
                                 const std::string& mode, bool smooth,
                                 const py::object& dotSegments, std::optional<double> spacing,
                                 std::optional<bool> columns, const py::object& canvas,
                                 const py::object& out);

py::array_t<std::uint8_t> renderMany(py::handle drawings, py::handle size, long threads,
                                     const py::object& fit, double margin, double penWidth,
                                     double minWidth, bool invert, const std::string& mode,
                                     bool smooth, const py::object& dotSegments,
                                     std::optional<double> spacing, std::optional<bool> columns,
                                     const py::object& canvas, const py::object& out);

// Vertices (M x 4 float32: x, y, pressure, edge) and blocks (K x 3 uint32: stroke index, first
// vertex, vertex count) of a drawing tessellated in its own coordinates.
py::tuple tessellate(py::handle drawing, bool smooth, const py::object& dotSegments, double spacing,
                     double penWidth, double minWidth, std::optional<bool> columns);

// The ids of the strokes of a drawing (tessellated in its own coordinates) that touch the
// rectangle (left, top, right, bottom), sorted.
std::vector<unsigned int> hit(py::handle drawing, py::handle rect, bool smooth,
                              const py::object& dotSegments, double spacing, double penWidth,
                              double minWidth, std::optional<bool> columns);

// A file read through the host kit's registry; OSError for a file that cannot be opened,
// InkFileError for one that cannot be used.
host::ink_document readDocument(const std::filesystem::path& path);

}  // namespace zarn::ink::python
