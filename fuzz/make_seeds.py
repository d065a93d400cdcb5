#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets (fuzz/NAME/corpus/). The byte layouts follow
fuzz/support/fuzz_input.h: values are read front to back, little-endian. Run it again after
changing a layout; the seeds are only starting points, the fuzzer finds the rest. Inputs the fuzzer
found that once failed are kept beside them as regression seeds (such as
intake/corpus/huge-dot-taken-into-bounds) and are not written here."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def count_raw(v):
    # fuzz_input::count, selector 11 then four bytes
    return bytes([11]) + u32(v)


def count_small(v):
    # fuzz_input::count, selector 13..15 then one byte
    return bytes([13, v])


def number(v):
    # fuzz_input::number, an ordinary value on the 1/64 grid
    return bytes([14]) + struct.pack("<h", int(round(v * 64)))


NAN, INF, NEG_INF, DENORM, FLT_MAX = bytes([2]), bytes([3]), bytes([4]), bytes([5]), bytes([8])


def write(target, name, data):
    folder = os.path.join(HERE, target, "corpus")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def block_len(n):
    # bundling_fuzz blockLength: selector 3 takes one byte, selector 4 a u16
    return bytes([3, n]) if n < 256 else bytes([4]) + u16(n)


def bundling_seeds():
    # mode 0 (constant capacity): the worked example, M = 100, blocks 60, 70, 68, 5
    blocks = b"".join(bytes([0]) + block_len(n) + u16(0) for n in (60, 70, 68, 5))
    write("bundling", "worked-example", bytes([0, 0]) + count_small(100) + bytes([3]) + blocks)
    # mode 0, capacity 3 (flag then byte % 6), a block of 250 and empty blocks
    blocks = b"".join(bytes([1]) + block_len(n) + u16(7) for n in (250, 0, 1, 0))
    write("bundling", "capacity-three", bytes([0, 1, 3, 3]) + blocks)
    # mode 1 (capacity changes between calls): values 100, 10, 0
    values = bytes([3]) + bytes([0]) + u16(100) + bytes([0]) + u16(10) + bytes([1, 0])
    blocks = b"".join(bytes([2]) + block_len(n) + u16(0) for n in (90, 40, 7, 300))
    write("bundling", "changing-capacity", bytes([1, 0]) + count_small(100) + values + bytes([3]) + blocks)
    # mode 2 (append): configuration, three painted data, then appends incl. self and shared
    config = (count_small(16) + count_small(50) + bytes([1, 4]) + count_small(8) + number(1.0)
              + bytes([0]) + u32(0) + bytes([0]))
    paint = lambda counts: bytes([len(counts)]) + b"".join(bytes([0]) + block_len(n) for n in counts) + bytes([4])
    steps = bytes([0, 1, 1]) + bytes([0, 1, 0]) + bytes([3, 1, 0]) + bytes([1, 1, 2]) + bytes([2, 0, 1])
    write("bundling", "append", bytes([2]) + config + paint([5, 9]) + paint([3]) + paint([]) + steps)


def coord_small(v):
    # ids_map_fuzz coordinate: selector 4 then a u16 (% 64)
    return bytes([4]) + u16(v)


def ids_map_seeds():
    def region(x1, y1, x2, y2):
        return coord_small(x1) + coord_small(y1) + bytes([0]) + coord_small(x2) + bytes([0]) + coord_small(y2)
    # one population: origin (2, 3), 8 x 4 cells of one float; palette of ids 0..4 and NaN
    head = bytes([0]) + coord_small(2) + coord_small(3) + bytes([1, 8, 1, 4, 1])
    palette = b"".join(bytes([1, v]) for v in (0, 1, 2, 3, 4, 5, 0, 1)) 
    cells = bytes((i * 37) & 0xFF for i in range(32))
    write("ids_map", "small-map", head + palette + cells + bytes([1, 3]) + region(0, 0, 63, 63) + region(4, 4, 4, 4))
    # origin near 2^32 (selector 1: 2^32 - 1 - byte), special cell values
    head = bytes([0, 1, 10, 1, 10, 1, 4, 1, 4, 1])
    palette = bytes([0, 2, 0, 3, 0, 4, 0, 12, 0, 10, 0, 9, 1, 1, 1, 5])
    cells = bytes((i * 53) & 0xFF for i in range(16))
    write("ids_map", "origin-near-limit", head + palette + cells + bytes([0]) + bytes([1, 20, 1, 20, 0, 1, 0, 0, 1, 0]))
    # populated twice, with three floats per cell the second time
    first = coord_small(0) + coord_small(0) + bytes([1, 2, 1, 2, 1])
    second = coord_small(5) + coord_small(5) + bytes([1, 3, 1, 3, 3])
    palette = b"".join(bytes([1, v]) for v in (1, 2, 3, 4, 5, 1, 2, 0))
    cells = bytes((i * 29) & 0xFF for i in range(27))
    write("ids_map", "repopulated", bytes([1]) + first + second + palette + cells + bytes([0]) + region(5, 5, 7, 7))


def text(target, name, content):
    write(target, name, content.encode())


def reader_seeds():
    text("json_reader", "full", '{"canvas": {"width": 64, "height": 48}, "strokes": [{"id": 7, "width": 2.5, '
         '"color": 4, "highlighter": true, "points": [[1, 2, 0.5], [3, 4], [3, 4, 1]]}]}')
    text("json_reader", "bare-points", '[[23.96, 77.14, 0.5, 0], [24.64, 77.14, 0.5, 177], {"x": 1, "y": 2, "p": 0.3}]')
    text("json_reader", "bare-strokes", '[[[1, 2], [3, 4, 0.5]], [], [{"x": 9, "y": 8, "pressure": 1}], '
         '{"color": "#c00", "points": [[0, 0]]}]')
    text("json_reader", "scene", '{"type": "excalidraw", "version": 2, "elements": [{"type": "freedraw", "x": 100, '
         '"y": 50, "width": 20, "height": 5, "angle": 0.5, "strokeWidth": 4, "strokeColor": "#1971c2", "opacity": 40, '
         '"points": [[0, 0], [10, 5], [20, 0]], "pressures": [0.2, 0.4], "simulatePressure": false}, '
         '{"type": "rectangle"}, {"type": "freedraw", "isDeleted": true, "points": []}]}')
    text("json_reader", "minimal", '{"strokes": [{"points": [[0, 0]]}, {"points": []}]}')
    text("json_reader", "bad-values", '{"strokes": [{"id": -1, "width": 1e39, "points": [[NaN, 1], [1, "2"]]}], "x": {}}')
    text("json_reader", "configuration", '{"getInitialVertexCount": 0, "getVertexGrowthPercent": 4294967295, '
         '"getMaxVerticesPerBundle": 2, "getDotSegmentCount": 16, "getSampleSpacing": -1, '
         '"getSamplingFlag": true, "useSmoothing": false, "enableRenderStateB": true}')
    text("inkml_reader", "plain", '<ink xmlns="http://www.w3.org/2003/InkML"><trace>10 0, 9 14, 8 28</trace>'
         '<trace>1 1</trace></ink>')
    text("inkml_reader", "formats", '<ink><definitions><traceFormat xml:id="f"><channel name="Y"/>'
         '<channel name="X"/><channel name="F" min="0" max="1023"/></traceFormat>'
         '<brush xml:id="b"><brushProperty name="width" value="3"/><brushProperty name="color" value="#FF0000"/>'
         '<brushProperty name="transparency" value="128"/></brush><context xml:id="c" traceFormatRef="#f" brushRef="#b"/>'
         '</definitions><traceGroup contextRef="#c"><trace>1 2 512, \'3 \'4 *, "1 "1 10</trace></traceGroup></ink>')
    text("inkml_reader", "faults", '<ink><trace brushRef="#missing">1 ?, 2</trace><trace type="penUp">1 2</trace>'
         '<traceGroup><traceGroup><trace>1e308 5</trace></traceGroup></traceGroup></ink>')
    text("inkml_reader", "transforms", '<ink><definitions><canvasTransform xml:id="m"><mapping type="affine">'
         '<affine>-1 0 5, 0 -1 5</affine></mapping></canvasTransform><inkSource xml:id="s"><traceFormat>'
         '<channel name="X" units="dev"/><channel name="Y" units="dev"/></traceFormat><channelProperties>'
         '<channelProperty channel="X" name="resolution" value="1000" units="1/cm"/></channelProperties>'
         '</inkSource><brush xml:id="b"><brushProperty name="width" value="0.5" units="mm"/></brush>'
         '<context xml:id="c" canvasTransformRef="#m" inkSourceRef="#s" brushRef="#b"/></definitions>'
         '<trace contextRef="#c">1 2, 3 4</trace><context><canvasTransform><mapping type="affine">'
         '<matrix>2 0 0, 0 2 0, 0 0 1</matrix></mapping></canvasTransform></context><trace>5 6</trace></ink>')
    text("inkml_reader", "iam-session", '<?xml version="1.0" encoding="ISO-8859-1"?>\n<WhiteboardCaptureSession>'
         '<WhiteboardDescription><SensorLocation corner="top_left"/></WhiteboardDescription><StrokeSet>'
         '<Stroke colour="black" start_time="1.5" end_time="1.6"><Point x="1073" y="1058" time="1.5"/>'
         '<Point x="1072" y="1085" time="1.55"/></Stroke><Stroke colour="#00f"><Point x="9" y="-2"/></Stroke>'
         '</StrokeSet></WhiteboardCaptureSession>')


def intake_config(initial, growth, capacity_small, dots, spacing, smoothing):
    # decodeConfiguration in fuzz_host.h, then the selector of a capacity change after creation (none)
    capacity = bytes([1, capacity_small]) if capacity_small < 6 else bytes([0]) + count_small(capacity_small)
    return (count_small(initial) + growth + capacity + dots + spacing + bytes([0]) + u32(smoothing)
            + bytes([0]) + bytes([1]))


def point(x, y, pressure):
    # addPoint in fuzz_host.h: the coincident selector (not 0 mod 4), three numbers, aux1
    return bytes([1]) + x + y + pressure + bytes([0])


def stroke(points, width=number(2.0)):
    # makeStroke: id, highlighter, colour, width, point count, points
    return count_small(len(points)) + bytes([0, 1]) + width + bytes([len(points)]) + b"".join(points)


def line(n, dy=0.0):
    return [point(number(4.0 * i), number(3.0 * i + dy), number(1.0 - 0.05 * i)) for i in range(n)]


def intake_seeds():
    # renderer, operation, then the operation's bytes (intake_fuzz.cpp step)
    add = lambda r, s: bytes([r, 3, s])
    update = lambda r, new_points: bytes([r, 1, 0, 2, len(new_points)]) + b"".join(new_points)
    reset = lambda r, s: bytes([r, 0, 1, s])
    draw = lambda r, ids: bytes([r, 9]) + number(0.01) + number(0.01) + number(0) + number(0) + number(200) + number(100) + bytes([1, 0, 1, 0, 0, ids])
    ids_map = lambda r: bytes([r, 10, 1]) + u16(200) + u16(100) + u32(0) + u16(0) + u16(0) + bytes([1]) + u32(0xFFFFFFFF)
    strokes = stroke(line(3)) + stroke(line(5, 10)) + stroke(line(2, 20)) + stroke(line(1, 30))
    steps = (add(0, 0) + add(0, 1) + draw(0, 0) + reset(1, 2) + update(1, line(2)) + update(1, line(1))
             + bytes([0, 6]) + bytes([0, 5]) + bytes([0, 8, 0, 1]) + draw(0, 1) + ids_map(0) + bytes([1, 7, 1]))
    write("intake", "simple-path", intake_config(16, count_small(50), 100, count_small(8), number(1.0), 0)
          + strokes + steps)
    # smoothed, bundles of 3, no growth margin, empty store, spacing 0
    write("intake", "smoothed-tight", intake_config(0, bytes([0]), 0, count_small(16), bytes([0]), 0xFFFFFFFF)
          + strokes + steps)
    # special values: NaN and infinite points, NaN spacing, a dot of 2^32 - 1 segments
    odd_points = [point(NAN, number(1), number(1)), point(INF, NEG_INF, DENORM), point(FLT_MAX, FLT_MAX, NAN)]
    write("intake", "unusual-values", intake_config(4, bytes([6]), 5, bytes([6]), NAN, 0x5555)
          + stroke(odd_points) + stroke(line(4)) + stroke(odd_points[:1]) + stroke(line(2))
          + add(0, 0) + add(0, 1) + update(0, odd_points) + bytes([0, 5]) + add(0, 2) + draw(0, 0))


def cpu_engine_seeds():
    # cpu_engine_fuzz: width, height, colour flag, program, blend selector, viewport flag (and four
    # numbers), 12 constants, the pixel-host flag, 4 blend-factor numbers, then strips: a vertex
    # count byte and four numbers a vertex.
    def head(width, height, colour, program, blend, viewport=None):
        data = bytes([width, height, colour, program, blend])
        if viewport is None:
            return data + bytes([0])
        return data + bytes([1]) + b"".join(number(v) for v in viewport)

    def constants(id_plus_one=1.0, edge_factor=0.1, a=(0, 0, 0, 1), b=(1, 0, 0, 1)):
        values = [0, 0, id_plus_one, edge_factor] + list(a) + list(b)
        return b"".join(number(v) for v in values) + bytes([1]) + b"".join(number(1) for _ in range(4))

    def strip(vertices):
        return bytes([len(vertices)]) + b"".join(
            v if isinstance(v, bytes) else b"".join(number(c) for c in v) for v in vertices)

    ribbon = [(8 + 2 * i, 20 + (3 if i % 2 else -3) + i % 5, 1.0, (i % 2) * 2.0) for i in range(24)]
    write("cpu_engine", "ballpen-ribbon", head(64, 48, 1, 0, 0) + constants() + strip(ribbon))
    write("cpu_engine", "ids-into-float", head(40, 30, 0, 2, 2) + constants(7.0) + strip(ribbon[:10])
          + strip([(0, 0, 1, 1), (40, 0, 1, 1), (0, 30, 1, 1), (40, 30, 1, 1)]))
    odd_vertices = [NAN * 4, INF + number(3) + number(1) + number(1), FLT_MAX * 2 + number(1) + number(1),
                    NEG_INF * 2 + number(0) + number(0), (20, 20, 1, 1), (300, -200, 1, 1), (5, 5, 1, 1)]
    write("cpu_engine", "non-finite-vertices", head(32, 32, 1, 1, 1) + constants(a=(1, 1, 0, 1), b=(1, 1, 0, 1))
          + strip([bytes(NAN) + number(1) + number(1) + number(1)] + odd_vertices))
    fuzzed_blend = bytes([48, 48, 1, 0, 3]) + bytes([1, 2, 6, 1, 5, 8, 3, 15])
    write("cpu_engine", "narrow-viewport", fuzzed_blend + bytes([1])
          + b"".join(number(v) for v in (10.5, 7.25, 20, 11)) + constants() + strip(ribbon[4:16]))


def web_surface_seeds():
    # head: initial vertices, bundle size, smoothing; then steps (fuzz/web_surface): an operation
    # byte, then its arguments; ids are one byte (below 16 unless a multiple of 8, then a count).
    def pts(values, arity=3):
        return bytes([len(values) // arity]) + b"".join(number(v) for v in values) + bytes([1])

    wave = [v for k in range(12) for v in (10 + 4 * k, 20 + (k % 3), 0.5)]
    samples = [v for k in range(10) for v in (30 + 5 * k, 40 + (k % 2), 0.1 * k, 8.0 * k)]
    style = number(2.0) + count_small(1) + bytes([0])
    write("web_surface", "add-erase-compact", bytes([16, 40, 1]) + bytes([0, 3]) + pts(wave) + style
          + bytes([0, 4]) + pts(wave[:9]) + style + bytes([1, 3, 6]))
    # Two pointers at once, one from points and one from pen samples; one ends, one is cancelled.
    write("web_surface", "live-strokes", bytes([8, 10, 0]) + bytes([2, 5]) + style + bytes([2, 6]) + style
          + bytes([3, 5, 0]) + pts(wave[:6]) + bytes([3, 6, 1]) + pts(samples, 4)
          + bytes([3, 5, 0]) + pts(wave[6:]) + bytes([4, 5, 5, 6]) + bytes([0, 5]) + pts(wave) + style)
    text = b'{"strokes": [{"id": 2, "points": [[1, 2, 0.5], [4, 6, 1]]}, {"id": 2, "points": [[0, 0]]}]}'
    write("web_surface", "load-json", bytes([32, 100, 1]) + bytes([11, (len(text) + 3) // 4]) + text + bytes([1]))
    # A batch of two strokes (4 + 8 points) on the empty surface, then one whose id is in use.
    entry = lambda id, count: bytes([id, count]) + style
    write("web_surface", "batch", bytes([4, 30, 1]) + bytes([9, 1]) + entry(1, 4) + entry(2, 8) + pts(wave)
          + bytes([9, 0]) + entry(2, 3) + pts(wave[:9]) + bytes([1, 1, 9, 0]) + entry(5, 12) + pts(wave))
    # A stroke, a zoomed view, a hit test over it and one with a corner at infinity; a mouse
    # stroke after the pressure mapping is switched off.
    write("web_surface", "view-hit-pressure", bytes([16, 60, 1]) + bytes([0, 3]) + pts(wave) + style
          + bytes([8]) + number(5.0) + number(5.0) + number(2.0) + number(0) + number(0) + number(80) + number(80)
          + bytes([8]) + number(0) + number(0) + number(1.0) + number(0) + number(0) + INF + number(9)
          + bytes([10, 0, 2, 7]) + style + bytes([3, 7, 2]) + pts(samples, 4) + bytes([4, 7]))


def hostile_host_seeds():
    # hostile_host_fuzz.cpp: the configuration as decode reads it, four strokes, then steps: the
    # arming (flag, calls from here, action, eight bytes of a call back into the library) and an
    # operation (renderer, operation, its bytes).
    config = intake_config(16, count_small(50), 40, count_small(8), number(1.0), 0)[:-1]
    strokes = stroke(line(3)) + stroke(line(5, 10)) + stroke(line(2, 20)) + stroke(line(1, 30))
    add = lambda r, s: bytes([r, 2, s])
    append_self = bytes([0, 7, 0, 0])
    draw = lambda r, ids: bytes([r, 8, 64, 48, 0, 0, ids])
    quiet = bytes([0, 0]) + bytes(8)
    def arm(after, action, call):
        return bytes([1, after, action]) + (call + bytes(8))[:8]
    # action 0 throws a host error, 1 the budget signal, 2 bad_alloc, 3 and 4 call back
    write("hostile_host", "errors-during-intake", config + strokes
          + arm(3, 0, b"") + add(0, 1) + arm(9, 1, b"") + add(0, 2) + arm(1, 2, b"") + add(1, 0)
          + quiet + add(0, 3) + arm(20, 0, b"") + draw(0, 0))
    write("hostile_host", "calls-back-into-the-renderer", config + strokes
          + arm(4, 3, add(0, 2)) + add(0, 1) + arm(2, 3, bytes([0, 0, 0])) + add(0, 0)
          + arm(6, 3, add(0, 3)) + draw(0, 1) + arm(1, 3, bytes([0, 5])) + add(0, 2))
    write("hostile_host", "append-onto-itself-while-growing", config + strokes
          + quiet + add(0, 1) + quiet + bytes([0, 5]) + arm(1, 3, bytes([0, 7, 1, 1]))
          + bytes([0, 7, 1, 1]) + arm(2, 3, append_self) + bytes([1, 6, 1]) + append_self
          + arm(3, 4, add(1, 0)) + bytes([0, 7, 1, 1]))


def inkpad_session_seeds():
    # fuzz/inkpad_session: an operation byte, a time step byte, then the operation's fields.
    def pointer(op, x, y, pressure=None, button=0):
        data = bytes([op, 8]) + number(x) + number(y)
        data += (bytes([1]) + number(pressure)) if pressure is not None else bytes([0])
        return data + bytes([button])

    def drag(x1, y1, x2, y2, steps=10, pressure=None, button=0):
        data = pointer(0, x1, y1, pressure, button)
        for i in range(1, steps + 1):
            f = i / steps
            data += pointer(1, x1 + (x2 - x1) * f, y1 + (y2 - y1) * f, pressure, button)
        return data + pointer(2, x2, y2, pressure, button)

    def tool(index):
        return bytes([6, 0, index])

    def key(index, down=1):
        return bytes([5, 0, index, down])

    strokes = drag(100, 100, 300, 120) + drag(100, 200, 300, 180, pressure=0.5)
    write("inkpad_session", "draw-erase-undo",
          strokes + tool(2) + drag(200, 60, 210, 240) + key(0) + key(1) + bytes([7, 0, 1]) +
          drag(150, 60, 160, 240))
    write("inkpad_session", "select-move-paste",
          strokes + tool(3) + drag(80, 80, 320, 130) + drag(200, 110, 260, 160) + key(4) +
          key(6) + key(6) + key(2))
    write("inkpad_session", "pan-zoom-fit",
          strokes + drag(300, 300, 250, 250, button=1) + bytes([4, 0]) + number(100) +
          number(100) + number(3) + number(0) + bytes([1]) + key(8))
    write("inkpad_session", "pen-valuators",
          bytes([11, 0, 0, 1, 1, 0x07, 3]) + number(20) + number(30) + number(200) +
          bytes([11, 0, 1, 1, 1, 0x04, 1]) + number(300))


def stroke_input_seeds():
    # settings: flag (units per pixel 1), two taper lengths, flag (filter on); then operations:
    # 0 begin, 1 move, 3 end with an event: a time step, flag (the running time), x, y, pressure
    head = bytes([1, 6, 12, 1])
    def event(op, dt, x, y, pressure):
        return bytes([op]) + number(dt) + bytes([1]) + number(x) + number(y) + number(pressure)
    tail = lambda ahead: bytes([2]) + number(ahead)
    line = event(0, 0, 10, 20, 0.5)
    for i in range(1, 40):
        line += event(1, 5, 10 + 3 * i, 20, 0.5)
        if i % 3 == 0:
            line += tail(10)
    write("stroke_input", "line-with-frames", head + line + event(3, 5, 130, 20, 0.5))
    corner = event(0, 0, 0, 0, 0.3)
    for i in range(1, 20):
        corner += event(1, 4, 2 * i, 0, 0.3) + tail(0)
    for i in range(1, 20):
        corner += event(1, 4, 38, 2 * i, 0.3) + tail(16)
    write("stroke_input", "corner-mouse-pressure", head + corner + bytes([4]))
    # odd times: a burst at one time, a time going back, a long pause, NaN positions
    odd = event(0, 0, 5, 5, 1) + event(1, 0, 6, 5, 1) + event(1, -3, 7, 5, 1)
    odd += event(1, 500, 9, 5, 1) + bytes([1]) + number(4) + bytes([1]) + NAN + number(1) + number(1)
    odd += tail(33) + event(3, 8, 12, 5, 1)
    write("stroke_input", "bursts-pauses-and-nan", head + odd)


if __name__ == "__main__":
    stroke_input_seeds()
    inkpad_session_seeds()
    web_surface_seeds()
    cpu_engine_seeds()
    reader_seeds()
    intake_seeds()
    bundling_seeds()
    ids_map_seeds()
    hostile_host_seeds()
