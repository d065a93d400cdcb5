#pragma once

// Documents as Python values: their strokes as NumPy arrays, and the state pickle keeps.

#include <memory>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "host/ink_document.h"

namespace zarn::ink::python {

// A stroke's points as an N x 3 float32 array: x, y and the pressure (or, with `times`, the
// time in aux1).
pybind11::array_t<float> pointsArray(const host::ink_stroke& stroke, bool times);
// pointsArray of every stroke.
pybind11::list strokeArrays(const host::ink_document& document, bool times);

// A document as pickle keeps it: per stroke its points as raw ink_point bytes (aux values, such
// as Quick, Draw! times, kept), id, width (None without), colour code and kind; the canvas; the
// warnings and notes.
pybind11::tuple documentState(const host::ink_document& document);
// The document of a state; ValueError for a state that is not one, or whose points are out of
// the range strokes from Python are held to.
std::shared_ptr<host::ink_document> documentFromState(const pybind11::tuple& state);

}  // namespace zarn::ink::python
