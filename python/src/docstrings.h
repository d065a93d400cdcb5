/*
 * Holds the help texts of the Python module as raw string literals, so line breaks, quotes and
 * indentation reach the reader exactly as typed. A closing parenthesis directly followed by a
 * double quote would end a literal early. The constants are inline, so several translation units
 * can include them without clashing definitions.
 */
#pragma once

// The Python docstrings of the module's classes and functions, each with an example.

namespace zarn::ink::python::docs {

// In the example both strokes have two points, which makes 4, and only the second gives a width,
// so the first reads None. The promise that a document never changes is what lets renderBatch read
// documents from several threads without a lock.
inline constexpr const char* document =
    R"(A drawing: strokes with points, pressure, width, colour and kind.

Read from a file with read(), or made from strokes given in Python; it never changes once made,
so the same documents may be drawn by many threads at once.

Document(strokes, columns=None): strokes as render() takes them.

Example:
    doc = ink_renderer.Document([[[0, 0], [50, 20]], {"points": [[0, 30], [50, 30]], "width": 4}])
    len(doc), doc.point_count, doc.widths     # (2, 4, [None, 4.0])
)";

// Whole milliseconds are exact in float32 up to 16,777,216, about 4.6 hours.
inline constexpr const char* quickdrawRecord = R"(One record of a Quick, Draw! ndjson file.

word, countrycode, recognized (True, False or None), key_id (a string), timestamp, raw (the raw
form, with times), strokes (N x 2 float32 arrays of x and y; N x 3 with the times in
milliseconds for the raw form) and drawing (the Document that is drawn).

Example:
    record = next(ink_renderer.quickdraw("cat.ndjson"))
    record.word, record.key_id, len(record.strokes)
)";

// An exception ends a Python for loop, so a caller who wants to pass over bad lines has to call
// next() inside a try block.
inline constexpr const char* quickdrawReader =
    R"(The records of a Quick, Draw! ndjson file, one line after another.

A line that is not a record raises InkFileError naming the file and the line; the next call
goes on with the line after it. `line` is the number of the last line read.

Example:
    for record in ink_renderer.quickdraw("cat.ndjson"):
        print(record.word, len(record.strokes))
)";

// Since InkFileError is a ValueError, a handler for ValueError catches bad content, but not the
// failures to open, which are kinds of OSError.
inline constexpr const char* read = R"(Read an ink file into a Document.

Every format the host kit's registry knows (JSON, InkML, IAM, ...), told by the bytes. Raises
FileNotFoundError, IsADirectoryError or PermissionError when the file cannot be opened, and
InkFileError (a ValueError; attributes file and place) when its content cannot be used.

Example:
    doc = ink_renderer.read("examples/hello.json")
    image = ink_renderer.render(doc, size=(120, 300))
)";

// Simplified coordinates of 0 to 255 fit the (0, 0, 256, 256) canvas that the text of render
// suggests.
inline constexpr const char* quickdraw = R"(Iterate over the records of a Quick, Draw! ndjson file.

Both forms: simplified ([xs, ys], 0 to 255) and raw ([xs, ys, ts]). Raises FileNotFoundError
for a missing file; see QuickDrawReader for bad lines.

Example:
    images = ink_renderer.render_many(ink_renderer.quickdraw("cat.ndjson"), size=64)
)";

// Sizes are height first, while points are x first: size=(64, 128) gives 64 rows of 128 pixels.
// The columns option matters where the shape is ambiguous: [[0, 0], [50, 20]] is the points (0, 0)
// and (50, 20), or, read as columns, (0, 50) and (0, 20).
inline constexpr const char* render = R"(Draw one drawing into a new uint8 array (or into `out`).

drawing: a Document, a Quick, Draw! record (or its json.loads dict), or a list of strokes: N x 2
    (x, y) or N x 3 (x, y, pressure) arrays or sequences, [xs, ys] columns, or dicts with
    "points" and optionally "width" (full width, drawing units), "color", "highlighter".
size: (height, width) or one side, 1 to MAX_SIDE pixels.
fit: frame the drawing (its canvas, or its tessellated strokes inside `margin` pixels) and
    centre it; "points" frames by the points and pen widths (no tessellation to frame); "inkr"
    frames by the tessellated strokes exactly as `inkr render` does (measured, then tessellated
    again at the scale that fills the room: the same pixels as inkr, slower); False draws the
    coordinates as pixels.
canvas: (x, y, width, height) that every drawing is drawn as, fitted and centred, in place of
    framing (Quick, Draw!'s simplified form: (0, 0, 256, 256)): drawings keep their places.
pen_width: full width in pixels of strokes without a width; min_width: the thinnest drawn.
mode: "L" (H x W grey, ink dark on white; invert=True for light on black) or "RGBA"
    (H x W x 4).
smooth: along the smoothed curve (True) or straight segments; dot_segments: segments of the
    round caps and joins (None: chosen by the width drawn); spacing: pixels between curve
    samples (None: 2, where the library's default is 1); columns: read 2 x N strokes as
    [xs, ys] (True) or as points (False).
Raises TypeError or ValueError for bad drawings and options (the message names the stroke and
point), MemoryError when memory runs out. The GIL is released while it draws.

Example:
    image = ink_renderer.render([[[10, 10], [60, 40], [110, 10]]], size=(64, 128))
    PIL.Image.fromarray(image).save("drawing.png")
)";

// Equal arrays for any thread count match renderBatch, where each drawing is written by one worker
// at its own offset. The quick stop matches its 20 ms poll, after which drawings in hand are still
// finished.
inline constexpr const char* renderMany =
    R"(Draw many drawings into one N x H x W uint8 array (N x H x W x 4 for "RGBA").

Takes render()'s options, and threads: workers (0: every core this process may run on). Every
drawing is checked first, then they are drawn with the GIL released; any thread count gives the
same arrays. A fault raises an exception whose message starts with "drawing INDEX: ", before
anything is drawn for a bad input. Ctrl-C stops it within a fraction of a second.

Example:
    records = list(ink_renderer.quickdraw("cat.ndjson"))
    images = ink_renderer.render_many(records, size=64, invert=True)   # len(records) x 64 x 64
)";

// A block of (1, 12, 8) says that stroke 1 owns vertices 12 to 19, a strip of 6 triangles. Strips
// are to be drawn separately, or false triangles would join them.
inline constexpr const char* tessellate =
    R"(The triangle strips of a drawing, in its own coordinates.

Returns (vertices, blocks): vertices an M x 4 float32 array of x, y, pressure and edge (1 on the
centre line, 0 or 2 on the outline); blocks a K x 3 uint32 array of stroke index, first vertex
and vertex count, one triangle strip each. A stroke without a width is pen_width units wide.

Example:
    vertices, blocks = ink_renderer.tessellate([[[0, 0], [40, 10], [80, 0]]])
    for stroke, first, count in blocks:
        strip = vertices[first:first + count]
)";

// The rectangle is given by its edges, unlike the canvas of render, which takes a width and
// height. In the example it spans y from -5 to 10, so it meets the stroke at y = 0 and misses the
// one at y = 50.
inline constexpr const char* hit = R"(The ids of the strokes whose strips touch a rectangle.

rect: (left, top, right, bottom) in the drawing's coordinates. Every stroke there is found,
also one that later strokes cover; the ids are sorted (a drawing made in Python numbers its
strokes from 0).

Example:
    ink_renderer.hit([[[0, 0], [100, 0]], [[0, 50], [100, 50]]], (40, -5, 60, 10))   # [0]
)";

// The number in the example is one machine's; the result follows the cores allowed to the process
// and is at least 1.
inline constexpr const char* availableThreads =
    R"(The cores this process may run on: what threads=0 uses.

Example:
    ink_renderer.available_threads()   # 15
)";

}  // namespace zarn::ink::python::docs
