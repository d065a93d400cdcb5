// The Python module _core: its classes and functions, defined with pybind11 over the drawing
// code (drawing_context, batch_render) and the calls that check arguments (python_calls).

#include <Python.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "engines/cpu/cpu_engine.h"
#include "host/ink_document.h"
#include "python/src/batch_render.h"
#include "python/src/docstrings.h"
#include "python/src/document_state.h"
#include "python/src/python_calls.h"
#include "python/src/python_errors.h"
#include "python/src/python_strokes.h"
#include "python/src/python_types.h"
#include "python/src/quickdraw_records.h"

namespace py = pybind11;
using namespace zarn::ink;
using namespace zarn::ink::python;

namespace {

// The iterator quickdraw() returns.
struct quickdraw_iterator {
    // Constructing the reader is where quickdraw() catches an ink_file_error, so a failure here
    // surfaces at the call to quickdraw() and not at the first record.
    explicit quickdraw_iterator(const std::filesystem::path& path) : file(path) {}
    // The reading position lives in this object, and __iter__ returns the object itself, so a
    // second loop goes on where the first one stopped.
    quickdraw_file file;
};

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The ink renderer's drawing core; use the package ink_renderer.";
    defineInkFileError(m);
    // Taken from the CPU engine's own constant, so Python code sees the same limit as the engine.
    m.attr("MAX_SIDE") = zarn::graphics::cpu::maxSurfaceSide;

    // A document_object holds a shared pointer to a const host::ink_document, so several Python
    // objects can refer to one document and the properties only read it. widths, colors,
    // highlighters and ids follow the order of document->strokes, so index i means the same stroke
    // in each of them.
    py::class_<document_object>(m, "Document", docs::document)
        .def(py::init([](py::handle strokes, std::optional<bool> columns) {
                 return document_object{toDocument(strokes, columns, "")};
             }),
             py::arg("strokes"), py::arg("columns") = py::none())
        .def_property_readonly(
            "strokes",
            [](const document_object& self) { return strokeArrays(*self.document, false); })
        .def_property_readonly(
            "widths",
            [](const document_object& self) {
                // Built anew at each access, so changing the returned list does not change the
                // document.
                py::list widths;
                for (const auto& stroke : self.document->strokes) {
                    // The stroke's width() is doubled for Python: 1.5 is reported as 3.0. A stroke
                    // without a width gives None instead of being left out, which keeps the list
                    // as long as the strokes. Both arms are wrapped in py::object because the
                    // conditional operator needs one common type.
                    widths.append(stroke->hasWidth() ? py::object(py::float_(2.0 * stroke->width()))
                                                     : py::object(py::none()));
                }
                return widths;
            })
        .def_property_readonly("colors",
                               [](const document_object& self) {
                                   py::list colors;
                                   for (const auto& stroke : self.document->strokes) {
                                       // The colour is passed on as getColor returns it, with no
                                       // conversion beyond pybind11's own.
                                       colors.append(stroke->getColor());
                                   }
                                   return colors;
                               })
        .def_property_readonly("highlighters",
                               [](const document_object& self) {
                                   py::list kinds;
                                   for (const auto& stroke : self.document->strokes) {
                                       // One entry per stroke, so the flags can be paired with ids
                                       // and colors by position.
                                       kinds.append(stroke->isHighlighter());
                                   }
                                   return kinds;
                               })
        .def_property_readonly("ids",
                               [](const document_object& self) {
                                   py::list ids;
                                   for (const auto& stroke : self.document->strokes) {
                                       ids.append(stroke->getId());
                                   }
                                   return ids;
                               })
        .def_property_readonly("canvas",
                               [](const document_object& self) -> py::object {
                                   const host::ink_canvas& c = self.document->canvas;
                                   // The flag decides, not the numbers, so a canvas given with
                                   // zeros still comes back as a tuple and None means that the
                                   // document has no canvas.
                                   if (!c.given) {
                                       return py::none();
                                   }
                                   return py::make_tuple(c.x, c.y, c.width, c.height);
                               })
        .def_property_readonly("warnings",
                               [](const document_object& self) { return self.document->warnings; })
        .def_property_readonly("notes",
                               [](const document_object& self) { return self.document->notes; })
        .def_property_readonly("point_count",
                               [](const document_object& self) {
                                   // Summed over the strokes at each access, not stored: strokes
                                   // of 3 and 5 points give 8, and a document without strokes
                                   // gives 0.
                                   std::size_t count = 0;
                                   for (const auto& stroke : self.document->strokes) {
                                       count += stroke->points()->points().size();
                                   }
                                   return count;
                               })
        .def("__len__", [](const document_object& self) { return self.document->strokes.size(); })
        .def(py::pickle(
            [](const document_object& self) { return documentState(*self.document); },
            [](const py::tuple& state) { return document_object{documentFromState(state)}; }))
        .def("__repr__", [](const document_object& self) {
            // The same sum as point_count, so the text and the property agree.
            std::size_t points = 0;
            for (const auto& stroke : self.document->strokes) {
                points += stroke->points()->points().size();
            }
            return "<ink_renderer.Document: " + std::to_string(self.document->strokes.size()) +
                   " strokes, " + std::to_string(points) + " points>";
        });

    // A quickdraw_object holds its record by value, but the record's drawing is behind a shared
    // pointer. The drawing property therefore returns a Document on the same ink, without copying
    // the points.
    py::class_<quickdraw_object>(m, "QuickDrawRecord", docs::quickdrawRecord)
        .def_property_readonly("word",
                               [](const quickdraw_object& self) { return self.record.word; })
        .def_property_readonly("countrycode",
                               [](const quickdraw_object& self) { return self.record.countrycode; })
        .def_property_readonly("recognized",
                               [](const quickdraw_object& self) { return self.record.recognized; })
        .def_property_readonly("key_id",
                               [](const quickdraw_object& self) { return self.record.keyId; })
        .def_property_readonly("timestamp",
                               [](const quickdraw_object& self) { return self.record.timestamp; })
        .def_property_readonly("raw",
                               [](const quickdraw_object& self) { return self.record.hasTimes; })
        .def_property_readonly(
            "strokes",
            [](const quickdraw_object& self) {
                // A list with one array per stroke, since strokes differ in length and could not
                // share one rectangular array.
                py::list strokes;
                for (const auto& stroke : self.record.drawing->strokes) {
                    // hasTimes, which Python sees as raw, also tells pointsArray what to put in
                    // the columns.
                    py::array_t<float> points = pointsArray(*stroke, self.record.hasTimes);
                    // Without times only the first two columns are kept, so a stroke of 5 points
                    // comes out with shape (5, 2). The slice alone would be a view that keeps the
                    // wider array alive; the copy gives the result memory of its own.
                    if (!self.record.hasTimes) {
                        // x and y only: the file has no pressure
                        points = py::array_t<float>(
                            points[py::make_tuple(py::slice(0, {}, {}), py::slice(0, 2, {}))].attr(
                                "copy")());
                    }
                    strokes.append(points);
                }
                return strokes;
            })
        .def_property_readonly(
            "drawing",
            [](const quickdraw_object& self) { return document_object{self.record.drawing}; })
        .def(py::pickle(
            [](const quickdraw_object& self) {
                // The state is a tuple of seven read back by position below, so a change to its
                // order or length must be made in both functions, and states pickled earlier will
                // no longer fit.
                const quickdraw_record& r = self.record;
                return py::make_tuple(r.word, r.countrycode, r.keyId, r.timestamp, r.recognized,
                                      r.hasTimes, documentState(*r.drawing));
            },
            [](const py::tuple& state) {
                // Checked before any indexing, so a tuple of another length gives a clear
                // ValueError. An element of the wrong type is refused later by py::cast.
                if (state.size() != 7) {
                    raise(PyExc_ValueError, "not the state of an ink_renderer.QuickDrawRecord");
                }
                quickdraw_object made;
                made.record.word = py::cast<std::string>(state[0]);
                made.record.countrycode = py::cast<std::string>(state[1]);
                made.record.keyId = py::cast<std::string>(state[2]);
                made.record.timestamp = py::cast<std::string>(state[3]);
                // None comes back as an empty optional, so "not known" stays distinct from False
                // across pickling.
                made.record.recognized = py::cast<std::optional<bool>>(state[4]);
                made.record.hasTimes = py::cast<bool>(state[5]);
                // The ink is stored as a nested tuple, in the form Document's own pickling uses,
                // so both go through documentFromState.
                made.record.drawing = documentFromState(py::cast<py::tuple>(state[6]));
                return made;
            }))
        .def("__repr__", [](const quickdraw_object& self) {
            // Reads through record.drawing, as strokes does, so a record must have its drawing set
            // before it is handed to Python.
            return "<ink_renderer.QuickDrawRecord " + self.record.word + " " + self.record.keyId +
                   ": " + std::to_string(self.record.drawing->strokes.size()) + " strokes>";
        });

    // No constructor is bound, so Python code gets a reader only from quickdraw().
    py::class_<quickdraw_iterator>(m, "QuickDrawReader", docs::quickdrawReader)
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__",
             [](quickdraw_iterator& self) {
                 std::optional<quickdraw_record> record;
                 // Only ink_file_error is translated here; any other exception goes on to
                 // pybind11's own translation.
                 try {
                     record = self.file.next();
                 } catch (const host::ink_file_error& fault) {
                     raiseInkFileError(fault);
                 }
                 // An empty optional marks the end of the file, and stop_iteration is what ends a
                 // Python for loop.
                 if (!record) {
                     throw py::stop_iteration();
                 }
                 // The record is moved, as nothing reads it afterwards and its strings need not be
                 // copied.
                 return quickdraw_object{std::move(*record)};
             })
        .def_property_readonly(
            "line", [](const quickdraw_iterator& self) { return self.file.lineNumber(); });

    m.def(
        "read",
        [](const std::filesystem::path& path) {
            // The document becomes const as soon as it is read, which is what lets Document
            // objects share it.
            return document_object{std::make_shared<const host::ink_document>(readDocument(path))};
        },
        docs::read, py::arg("path"));
    m.def(
        "quickdraw",
        [](const std::filesystem::path& path) {
            try {
                // Returned by unique_ptr so that pybind11 takes ownership of the iterator as it
                // stands, without moving or copying the open file.
                return std::make_unique<quickdraw_iterator>(path);
            } catch (const host::ink_file_error& fault) {
                // Looked at only once construction has failed, to choose the exception: a missing
                // path gives FileNotFoundError, as Python's open does, and any other failure keeps
                // the reader's own error.
                if (!std::filesystem::exists(path)) {
                    raiseOsError(PyExc_FileNotFoundError, ENOENT, "No such file or directory",
                                 path.string());
                }
                raiseInkFileError(fault);
            }
        },
        docs::quickdraw, py::arg("path"));
    // The names are matched to render's C++ parameters by position, so their order must follow its
    // signature; everything after size must be passed by name. spacing defaults to None, which
    // render replaces with imageSampleSpacing.
    m.def("render", &render, docs::render, py::arg("drawing"),
          py::arg("size") = py::make_tuple(256, 256), py::kw_only(), py::arg("fit") = true,
          py::arg("margin") = 2.0, py::arg("pen_width") = 2.0, py::arg("min_width") = 1.0,
          py::arg("invert") = false, py::arg("mode") = "L", py::arg("smooth") = true,
          py::arg("dot_segments") = py::none(), py::arg("spacing") = py::none(),
          py::arg("columns") = py::none(), py::arg("canvas") = py::none(),
          py::arg("out") = py::none());
    // threads comes straight after size because it is renderMany's third parameter. The other
    // defaults equal those of render, so a drawing gets the same options from either call unless
    // the caller changes them; keep the two lists in step.
    m.def("render_many", &renderMany, docs::renderMany, py::arg("drawings"),
          py::arg("size") = py::make_tuple(256, 256), py::kw_only(), py::arg("threads") = 0,
          py::arg("fit") = true, py::arg("margin") = 2.0, py::arg("pen_width") = 2.0,
          py::arg("min_width") = 1.0, py::arg("invert") = false, py::arg("mode") = "L",
          py::arg("smooth") = true, py::arg("dot_segments") = py::none(),
          py::arg("spacing") = py::none(), py::arg("columns") = py::none(),
          py::arg("canvas") = py::none(), py::arg("out") = py::none());
    // Works in the drawing's own coordinates, so spacing has a fixed default of 1.0 instead of
    // None, and min_width is 0.0 where render has 1.0.
    m.def("tessellate", &tessellate, docs::tessellate, py::arg("drawing"), py::kw_only(),
          py::arg("smooth") = true, py::arg("dot_segments") = py::none(), py::arg("spacing") = 1.0,
          py::arg("pen_width") = 2.0, py::arg("min_width") = 0.0, py::arg("columns") = py::none());
    // The defaults equal those of tessellate, so by default hit tests strokes placed and
    // tessellated with the same settings. Only drawing and rect may be passed by position.
    m.def("hit", &hit, docs::hit, py::arg("drawing"), py::arg("rect"), py::kw_only(),
          py::arg("smooth") = true, py::arg("dot_segments") = py::none(), py::arg("spacing") = 1.0,
          py::arg("pen_width") = 2.0, py::arg("min_width") = 0.0, py::arg("columns") = py::none());
    m.def("available_threads", &availableThreads, docs::availableThreads);
}
