/*
 * Converts Python values through the C API, testing the type first so that the message can name
 * the argument, and passes on any exception that a value's own conversion method raises.
 */
#include "python/src/python_arguments.h"

namespace zarn::ink::python {

namespace py = pybind11;

long wholeNumberOf(py::handle value, const std::string& what) {
    // bool is a subclass of int in Python and would pass PyIndex_Check, so it is refused first;
    // True would otherwise count as 1.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(what + " must be a whole number, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long number = PyLong_AsLongAndOverflow(index.ptr(), &overflow);
    // Tested before the -1 below, because an overflow also returns -1 but sets no Python
    // exception.
    if (overflow != 0) {
        throw py::value_error(what + " is out of range");
    }
    // -1 is both a valid number and the error mark, so only PyErr_Occurred can tell them apart.
    if (number == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    return number;
}

double realNumberOf(py::handle value, const std::string& what) {
    if (PyBool_Check(value.ptr()) ||
        !(PyFloat_Check(value.ptr()) || PyIndex_Check(value.ptr()) ||
          py::hasattr(value, "__float__")) ||
        PyUnicode_Check(value.ptr())) {
        throw py::type_error(what + " must be a number, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    const double number = PyFloat_AsDouble(value.ptr());
    // The same double meaning as in wholeNumberOf: a real -1.0 passes, a failed __float__ does
    // not.
    if (number == -1.0 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    return number;
}

bool flagOf(py::handle value, const std::string& what) {
    if (PyBool_Check(value.ptr())) {
        return value.ptr() == Py_True;
    }
    const std::string type = py::str(py::type::handle_of(value).attr("__name__"));
    if (type == "bool_") {  // NumPy's
        return PyObject_IsTrue(value.ptr()) == 1;
    }
    throw py::type_error(what + " must be True or False, not " + type);
}

}  // namespace zarn::ink::python
