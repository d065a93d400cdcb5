/*
 * Turns C++ faults into Python exceptions: the raise functions set the interpreter's current error
 * and throw pybind11's error_already_set, which carries it back to the Python caller.
 * defineInkFileError makes the error type and keeps it in a static pointer, so it must run before
 * raiseInkFileError uses that pointer. As they create Python objects, these functions need the GIL
 * held.
 */
#include "python/src/python_errors.h"

#include <new>
#include <stdexcept>

#include "python/src/drawing_frame.h"

namespace zarn::ink::python {

namespace py = pybind11;

namespace {

// ink_renderer.InkFileError; kept for the life of the process (never released at exit, when the
// interpreter may already be gone).
PyObject* inkFileErrorType = nullptr;

}  // namespace

void defineInkFileError(py::module_& module) {
    inkFileErrorType = PyErr_NewExceptionWithDoc(
        "ink_renderer.InkFileError",
        "An ink file the readers cannot use: the message names the file, the place (LINE, "
        "LINE:COLUMN or an element) and the fault; the attributes file and place hold the first "
        "two.",
        PyExc_ValueError, nullptr);
    if (inkFileErrorType == nullptr) {
        throw py::error_already_set();
    }
    // Borrowed, so that the module takes a reference of its own and the static pointer keeps the
    // one it was created with.
    module.attr("InkFileError") = py::reinterpret_borrow<py::object>(inkFileErrorType);
}

[[noreturn]] void raiseOsError(PyObject* type, int code, const char* message,
                               const std::string& file) {
    // A tuple given as the value becomes the constructor's arguments, so OSError receives code,
    // message and file separately.
    PyErr_SetObject(type, py::make_tuple(code, message, file).ptr());
    throw py::error_already_set();
}

[[noreturn]] void raiseInkFileError(const host::ink_file_error& error) {
    py::object exception = py::reinterpret_borrow<py::object>(inkFileErrorType)(error.what());
    exception.attr("file") = error.file();
    exception.attr("place") = error.place();
    PyErr_SetObject(inkFileErrorType, exception.ptr());
    throw py::error_already_set();
}

[[noreturn]] void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// Rethrows the stored fault to sort it by type. An error already raised by Python passes
// unchanged, without `where`. The std::exception handler must stay last, or it would take the more
// specific types.
[[noreturn]] void raiseDrawingFault(std::exception_ptr fault, const std::string& where) {
    try {
        std::rethrow_exception(fault);
    } catch (py::error_already_set&) {
        throw;
    } catch (const std::bad_alloc&) {
        raise(PyExc_MemoryError, where + "out of memory");
    } catch (const frame_error& error) {
        raise(PyExc_ValueError, where + error.what());
    } catch (const std::invalid_argument& error) {
        raise(PyExc_ValueError, where + error.what());
    } catch (const std::length_error& error) {
        raise(PyExc_ValueError, where + error.what());
    } catch (const std::out_of_range& error) {
        raise(PyExc_ValueError, where + error.what());
    } catch (const std::exception& error) {
        raise(PyExc_RuntimeError, where + error.what());
    }
}

}  // namespace zarn::ink::python
