#pragma once

// Python arguments as C++ numbers, with Python's exceptions: TypeError naming the argument for a
// value of the wrong kind (a string for a number, a float for a count), instead of pybind11's
// bare "Unable to cast".

#include <string>

#include <pybind11/pybind11.h>

namespace zarn::ink::python {

// An integer, or anything with __index__ (NumPy's integers). Raises TypeError otherwise, and
// ValueError beyond the range of long.
long wholeNumberOf(pybind11::handle value, const std::string& what);

// A number: int, float, or anything with __float__ (NumPy's scalars). Raises TypeError otherwise.
double realNumberOf(pybind11::handle value, const std::string& what);

// True or False (NumPy's booleans too). Raises TypeError otherwise.
bool flagOf(pybind11::handle value, const std::string& what);

}  // namespace zarn::ink::python
