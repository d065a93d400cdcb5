"""Digital ink for Python: read ink files and Quick, Draw! data, and render drawings into NumPy
arrays on every core.

    import ink_renderer as ink
    from PIL import Image
    drawing = [[[10, 10], [60, 40], [110, 10]], [[10, 60], [110, 60]]]
    image = ink.render(drawing, size=(64, 128))   # 64 x 128 uint8, ink dark on white
    Image.fromarray(image).save("drawing.png")

Drawings are Documents (ink_renderer.read), Quick, Draw! records (ink_renderer.quickdraw), or
lists of strokes: N x 2 (x, y) or N x 3 (x, y, pressure) arrays or sequences, or Quick, Draw!'s
[xs, ys] columns. See help(ink_renderer.render) for the options, and docs/python.md.
"""

from itertools import islice as _islice

from ._core import (
    MAX_SIDE,
    Document,
    InkFileError,
    QuickDrawReader,
    QuickDrawRecord,
    available_threads,
    hit,
    quickdraw,
    read,
    render,
    render_many,
    tessellate,
)

__all__ = [
    "MAX_SIDE",
    "Document",
    "InkFileError",
    "QuickDrawReader",
    "QuickDrawRecord",
    "available_threads",
    "hit",
    "quickdraw",
    "read",
    "render",
    "render_iter",
    "render_many",
    "tessellate",
]


def render_iter(drawings, size=(256, 256), *, batch=1024, **options):
    """Render an iterable of drawings batch by batch, for inputs larger than memory.

    Takes up to `batch` drawings at a time from `drawings` (any iterable, read lazily) and
    yields each batch's images as one array of shape (n, H, W) (or (n, H, W, 4) with
    mode="RGBA"), n being `batch` except for the last. The options are render_many's
    (threads, fit, margin, pen_width, min_width, invert, mode, smooth, dot_segments,
    spacing, columns, canvas). A fault
    names the drawing's index in the whole input.

    Example: every record of a Quick, Draw! file into .npy shards of 10,000 images.

        for k, images in enumerate(ink.render_iter(ink.quickdraw("cat.ndjson"),
                                                   size=64, batch=10_000)):
            numpy.save(f"cat-{k:04}.npy", images)
    """
    if isinstance(batch, bool) or not isinstance(batch, int) or batch < 1:
        raise ValueError("batch must be a whole number of drawings, at least 1")
    if "out" in options:
        raise TypeError("render_iter makes its own arrays; out is not taken")
    source = iter(drawings)
    done = 0
    while True:
        chunk = list(_islice(source, batch))
        if not chunk:
            return
        try:
            images = render_many(chunk, size, **options)
        except (ValueError, TypeError, MemoryError, RuntimeError) as fault:
            raise _shifted(fault, done) from None
        done += len(chunk)
        yield images


def _shifted(fault, offset):
    """The fault of a batch with its drawing index counted in the whole input."""
    message = str(fault)
    prefix = "drawing "
    if offset and message.startswith(prefix):
        number, colon, rest = message[len(prefix):].partition(":")
        if colon and number.isdigit():
            return type(fault)(f"{prefix}{int(number) + offset}:{rest}")
    return fault
