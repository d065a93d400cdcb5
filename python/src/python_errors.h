#pragma once

// Python's exceptions for the module's faults: InkFileError for the readers', OSError and its
// subclasses for files that cannot be opened, and the usual ones for drawing faults.

#include <exception>
#include <string>

#include <pybind11/pybind11.h>

#include "host/ink_document.h"

namespace zarn::ink::python {

// Makes ink_renderer.InkFileError (a ValueError) and adds it to `module`.
void defineInkFileError(pybind11::module_& module);

// Sets a Python exception and throws pybind11::error_already_set.
[[noreturn]] void raise(PyObject* type, const std::string& message);
// OSError(code, message, file): Python picks the subclass (FileNotFoundError, ...) from the code.
[[noreturn]] void raiseOsError(PyObject* type, int code, const char* message,
                               const std::string& file);
// InkFileError with the reader's message, and its file and place as attributes.
[[noreturn]] void raiseInkFileError(const host::ink_file_error& error);
// A failure of drawing as the Python exception it becomes, its message led by `where`:
// MemoryError, ValueError (bad arguments, a drawing that cannot be framed) or RuntimeError.
[[noreturn]] void raiseDrawingFault(std::exception_ptr fault, const std::string& where);

}  // namespace zarn::ink::python
