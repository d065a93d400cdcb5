// ink_renderer in the browser: pen strokes tessellated by the WebAssembly build of the library,
// drawn by its WebGL 2 engine on a <canvas>, hit-tested on the GPU by stroke ids.
//
//   import { createInkSurface } from './ink.js';
//   const ink = await createInkSurface(canvas);
//   canvas.onpointerdown = (e) => { canvas.setPointerCapture(e.pointerId); ink.beginStroke({ width: 2 }); ink.extendStroke(e); };
//   canvas.onpointermove = (e) => { if (ink.liveStroke !== null) ink.extendStroke(e); };
//   canvas.onpointerup = () => ink.endStroke();
//
// Coordinates are the canvas's drawing-buffer pixels, y down. Every error is a JavaScript Error
// whose message is the library's. See ink.d.ts for each operation.

import createInkModule from '../dist/ink_module.js';

let modulePromise = null;

// The WebAssembly module, loaded once per page and shared by every surface.
export function loadInkModule() {
    modulePromise ??= createInkModule();
    return modulePromise;
}

export const colors = Object.freeze({
    black: 1, red: 2, yellow: 3, blueToRed: 4, blue: 5, green: 6, magenta: 7,
});

const configurationNames = {
    initialVertexCount: 'getInitialVertexCount',
    vertexGrowthPercent: 'getVertexGrowthPercent',
    maxVerticesPerBundle: 'getMaxVerticesPerBundle',
    dotSegmentCount: 'getDotSegmentCount',
    sampleSpacing: 'getSampleSpacing',
    samplingFlag: 'getSamplingFlag',
    smoothing: 'useSmoothing',
};

let canvasCount = 0;

function colorCode(color) {
    if (color === undefined) return colors.black;
    if (typeof color === 'string') {
        if (!(color in colors)) throw new Error(`unknown colour "${color}" (one of ${Object.keys(colors).join(', ')})`);
        return colors[color];
    }
    if (!Number.isInteger(color) || color < 0 || color > 0xffffffff) throw new Error(`a colour code is an integer from 0 to 2^32 - 1, not ${color}`);
    return color;
}

function cssColorToArgb(css) {
    const m = /^#([0-9a-f]{6})$/i.exec(css ?? '#ffffff');
    if (!m) throw new Error(`background "${css}" is not a #rrggbb colour`);
    return (0xff000000 | parseInt(m[1], 16)) >>> 0;
}

// The samples of one pointer event (its coalesced events first), in drawing-buffer pixels.
function eventPoints(canvas, event) {
    const events = typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
    const samples = events.length > 0 ? events : [event];
    const rect = canvas.getBoundingClientRect();
    const sx = rect.width > 0 ? canvas.width / rect.width : 1;
    const sy = rect.height > 0 ? canvas.height / rect.height : 1;
    const out = new Float32Array(samples.length * 3);
    samples.forEach((e, k) => {
        // A mouse reports 0.5 while a button is down; touch screens without force report 0.
        const pressure = e.pressure > 0 ? e.pressure : 0.5;
        out.set([(e.clientX - rect.left) * sx, (e.clientY - rect.top) * sy, pressure], 3 * k);
    });
    return out;
}

// [[x, y, pressure?], ...], a flat Float32Array of triples, or PointerEvents.
function pointsOf(canvas, points) {
    if (points instanceof Float32Array) return points;
    if (typeof PointerEvent !== 'undefined' && points instanceof PointerEvent) return eventPoints(canvas, points);
    if (!Array.isArray(points)) throw new Error('points are an array of [x, y, pressure], a Float32Array of triples or PointerEvents');
    const isEvent = (p) => typeof PointerEvent !== 'undefined' && p instanceof PointerEvent;
    if (!points.some(isEvent)) {
        // Tuples straight into one array, without a small array per point.
        const out = new Float32Array(points.length * 3);
        points.forEach((p, k) => {
            out[3 * k] = p[0];
            out[3 * k + 1] = p[1];
            out[3 * k + 2] = p.length > 2 ? p[2] : 1;
        });
        return out;
    }
    const parts = points.map((p) => (isEvent(p) ? eventPoints(canvas, p) : Float32Array.of(p[0], p[1], p.length > 2 ? p[2] : 1)));
    const out = new Float32Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
        out.set(part, at);
        at += part.length;
    }
    return out;
}

// Copies a Float32Array of point triples into the module's memory for the next call (one copy,
// however many points); returns the number of floats.
function stagePoints(M, xyp) {
    const at = staged(M, M.stagePoints(xyp.length));
    M.HEAPF32.set(xyp, at >>> 2);
    return xyp.length;
}

// An address from the module's staging, or the module's Error when it had no room.
function staged(M, at) {
    if (at === 0) throw new Error(M.takeError() || 'the module has no room for the points');
    return at;
}

// Stages a batch of strokes ({points, width, color, highlighter, id}) for addStrokes: all their
// points in one run, and an entry per stroke. Returns [floats, count, ids, next id].
function stageBatch(M, canvas, strokes, nextId, style) {
    if (!Array.isArray(strokes)) throw new Error('addStrokes takes an array of strokes ({ points, width, color, highlighter, id })');
    const parts = [];
    const entries = [];
    const ids = [];
    let next = nextId;
    let floats = 0;
    strokes.forEach((stroke, k) => {
        const part = pointsOf(canvas, stroke.points);
        if (part.length % 3 !== 0) throw new Error(`stroke ${k} of the batch: points come as x, y, pressure triples; got ${part.length} numbers`);
        const id = stroke.id ?? next;
        if (!Number.isInteger(id) || id < 0 || id > 0xffffffff) throw new Error(`a stroke id is an integer from 0 to 2^32 - 1, not ${id}`);
        next = Math.max(next, id + 1);
        parts.push(part);
        entries.push([id, part.length / 3, ...style(stroke)]);
        ids.push(id);
        floats += part.length;
    });
    const points = staged(M, M.stagePoints(floats)) >>> 2;
    const table = staged(M, M.stageEntries(entries.length)) >>> 2;
    // Both areas are reserved before either is written: a reservation may grow the memory and
    // leave earlier views of it detached.
    const f32 = M.HEAPF32;
    const u32 = M.HEAPU32;
    let at = points;
    for (const part of parts) {
        f32.set(part, at);
        at += part.length;
    }
    entries.forEach(([id, count, width, color, highlighter], k) => {
        const e = table + 5 * k;
        u32[e] = id;
        u32[e + 1] = count;
        u32[e + 2] = color;
        u32[e + 3] = highlighter ? 1 : 0;
        f32[e + 4] = width;
    });
    return [floats, entries.length, ids, next];
}

export class InkSurface {
    #M;
    #surface;
    #canvas;
    #background;
    #nextId = 0;
    #live = null;
    #frame = 0;

    constructor(M, surface, canvas, background) {
        this.#M = M;
        this.#surface = surface;
        this.#canvas = canvas;
        this.#background = background;
    }

    #check(result) {
        const error = this.#M.takeError();
        if (error !== '') throw new Error(error);
        return result;
    }

    #alive() {
        if (this.#surface === null) throw new Error('the ink surface was disposed');
        return this.#surface;
    }

    #style(options = {}) {
        const width = options.width ?? 1;
        if (typeof width !== 'number') throw new Error('a stroke width is a number');
        return [width, colorCode(options.color), !!options.highlighter];
    }

    #takeId(options = {}) {
        const id = options.id ?? this.#nextId;
        if (!Number.isInteger(id) || id < 0 || id > 0xffffffff) throw new Error(`a stroke id is an integer from 0 to 2^32 - 1, not ${id}`);
        this.#nextId = Math.max(this.#nextId, id + 1);
        return id;
    }

    get canvas() { return this.#canvas; }
    // The id of the stroke under the pen, or null.
    get liveStroke() { return this.#live; }
    get strokeCount() { return this.#alive().strokeCount(); }
    // Points of the kept strokes.
    get pointCount() { return this.#alive().pointCount(); }

    addStroke(points, options = {}) {
        const surface = this.#alive();
        const id = this.#takeId(options);
        surface.addStroke(id, stagePoints(this.#M, pointsOf(this.#canvas, points)), ...this.#style(options));
        this.#check();
        this.#requestFrame();
        return id;
    }

    // Finished strokes at once ({points, width, color, highlighter, id} each): all or none, and
    // on an empty surface the store is sized for all of them. Returns their ids.
    addStrokes(strokes) {
        const surface = this.#alive();
        const [floats, count, ids, next] = stageBatch(this.#M, this.#canvas, strokes, this.#nextId, (s) => this.#style(s));
        surface.addStrokes(floats, count);
        this.#check();
        this.#nextId = next;
        this.#requestFrame();
        return ids;
    }

    removeStroke(id) {
        const removed = this.#check(this.#alive().removeStroke(id));
        this.#requestFrame();
        return removed;
    }

    clear() {
        this.#check(this.#alive().clearStrokes());
        this.#requestFrame();
    }

    beginStroke(options = {}) {
        const surface = this.#alive();
        const id = this.#takeId(options);
        surface.beginStroke(id, ...this.#style(options));
        this.#check();
        this.#live = id;
        return id;
    }

    extendStroke(points) {
        this.#alive().extendStroke(stagePoints(this.#M, pointsOf(this.#canvas, points)));
        this.#check();
        this.#requestFrame();
    }

    endStroke() {
        this.#alive().endStroke();
        this.#live = null;
        this.#check();
        this.#requestFrame();
    }

    cancelStroke() {
        this.#alive().cancelStroke();
        this.#live = null;
        this.#check();
        this.#requestFrame();
    }

    // Draws a frame now (surfaces also draw by themselves on the next animation frame after a
    // change). Follows the canvas's width and height.
    draw() {
        const surface = this.#alive();
        if (this.#frame !== 0) {
            cancelAnimationFrame(this.#frame);
            this.#frame = 0;
        }
        surface.resize(this.#canvas.width, this.#canvas.height);
        this.#check(surface.draw(this.#background));
    }

    #requestFrame() {
        if (this.#frame === 0 && typeof requestAnimationFrame === 'function') {
            this.#frame = requestAnimationFrame(() => {
                this.#frame = 0;
                if (this.#surface !== null) this.draw();
            });
        }
    }

    // The ids of the kept strokes with ink in the rectangle (pixels, corners included).
    hitTest(x1, y1, x2, y2) {
        const surface = this.#alive();
        surface.resize(this.#canvas.width, this.#canvas.height);
        const ids = this.#check(surface.hitTest(Math.floor(x1), Math.floor(y1), Math.floor(x2), Math.floor(y2)));
        return ids;
    }

    // What draw shows, as RGBA bytes, top row first.
    readPixels() {
        const surface = this.#alive();
        surface.resize(this.#canvas.width, this.#canvas.height);
        return this.#check(surface.readPixels(this.#background));
    }

    get strokes() {
        const surface = this.#alive();
        const strokes = [];
        for (let k = 0, n = surface.strokeCount(); k < n; ++k) {
            const s = this.#check(surface.strokeAt(k));
            const points = [];
            for (let j = 0; j < s.points.length; j += 3) points.push([s.points[j], s.points[j + 1], s.points[j + 2]]);
            strokes.push({ id: s.id, width: s.width, color: s.color, highlighter: s.highlighter, points });
        }
        return strokes;
    }

    // Replaces the strokes with those of a JSON ink file (the format inkr reads); returns its
    // canvas {x, y, width, height, given}.
    loadJSON(text, name = 'ink.json') {
        const canvas = this.#check(this.#alive().load(text, name));
        this.#live = null;
        this.#nextId = Math.max(0, ...this.strokes.map((s) => s.id + 1));
        this.#requestFrame();
        return { x: canvas[0], y: canvas[1], width: canvas[2], height: canvas[3], given: canvas[4] !== 0 };
    }

    saveJSON() {
        const strokes = this.strokes.map((s) => ({ id: s.id, width: s.width, color: s.color, highlighter: s.highlighter, points: s.points }));
        return JSON.stringify({ canvas: { width: this.#canvas.width, height: this.#canvas.height }, strokes });
    }

    loadInkML(text, name = 'ink.inkml') {
        return this.loadJSON(JSON.stringify(inkmlToJson(text, name)), name);
    }

    saveInkML() {
        return jsonToInkml(this.strokes);
    }

    // Frees the surface's WebAssembly memory and its WebGL context.
    dispose() {
        if (this.#surface === null) return;
        if (this.#frame !== 0) cancelAnimationFrame(this.#frame);
        this.#surface.delete();
        this.#surface = null;
    }
}

// An ink surface on `canvas` (an HTMLCanvasElement in the document). Options: background
// ('#rrggbb', default white), smoothing (default true) and the configuration values by name
// (sampleSpacing, dotSegmentCount, ...).
export async function createInkSurface(canvas, options = {}) {
    const M = await loadInkModule();
    if (!canvas.id) canvas.id = `ink-canvas-${++canvasCount}`;
    const configuration = {};
    for (const [name, operation] of Object.entries(configurationNames)) {
        if (options[name] !== undefined) configuration[operation] = options[name];
    }
    const surface = M.createSurface(Object.keys(configuration).length ? JSON.stringify(configuration) : '', `#${CSS.escape(canvas.id)}`);
    const error = M.takeError();
    if (error !== '') throw new Error(error);
    const ink = new InkSurface(M, surface, canvas, cssColorToArgb(options.background));
    ink.draw();
    return ink;
}

// A surface without a canvas: tessellation only (benchmarks, tests, workers).
export async function createInkGeometry(options = {}) {
    const M = await loadInkModule();
    const configuration = {};
    for (const [name, operation] of Object.entries(configurationNames)) {
        if (options[name] !== undefined) configuration[operation] = options[name];
    }
    const surface = M.createSurface(JSON.stringify(configuration), '');
    const error = M.takeError();
    if (error !== '') throw new Error(error);
    return new InkGeometry(M, surface);
}

export class InkGeometry {
    #M;
    #surface;
    constructor(M, surface) { this.#M = M; this.#surface = surface; }
    #check(result) {
        const error = this.#M.takeError();
        if (error !== '') throw new Error(error);
        return result;
    }
    addStroke(id, xyp, width = 1) {
        this.#surface.addStroke(id, stagePoints(this.#M, pointsOf(null, xyp)), width, 1, false);
        this.#check();
    }
    // [{id, points, width}, ...] at once, the store sized for all of them when it is empty.
    addStrokes(strokes) {
        const [floats, count] = stageBatch(this.#M, null, strokes, 0, (s) => [s.width ?? 1, 1, false]);
        this.#surface.addStrokes(floats, count);
        this.#check();
    }
    // The live stroke, as on a surface: begin, extend with points, end (it joins the kept ink).
    beginStroke(id, width = 1) { this.#surface.beginStroke(id, width, 1, false); this.#check(); }
    extendStroke(xyp) { this.#surface.extendStroke(stagePoints(this.#M, pointsOf(null, xyp))); this.#check(); }
    endStroke() { this.#surface.endStroke(); this.#check(); }
    /** x, y, pressure, edge per vertex of the live stroke. */
    liveVertices() { return this.#check(this.#surface.liveVertices()); }
    loadJSON(text) { this.#check(this.#surface.load(text, 'ink.json')); }
    get vertexCount() { return this.#surface.vertexCount(); }
    vertices() { return this.#check(this.#surface.vertices()); }
    dispose() { this.#surface.delete(); }
}

// Bytes the module's allocator holds (for leak checks).
export async function heapBytesInUse() {
    return (await loadInkModule()).heapBytesInUse();
}

// --- InkML, read with the browser's XML parser into the JSON form ---

const codeToHex = { 1: '#000000', 2: '#ff0000', 3: '#ffff00', 4: '#0000ff', 5: '#0000ff', 6: '#008000', 7: '#ff00ff' };
const hexToCode = Object.fromEntries(Object.entries(codeToHex).filter(([c]) => c !== '4').map(([c, h]) => [h, Number(c)]));

function inkmlColorCode(text) {
    if (!text) return 1;
    let hex = text.trim().toLowerCase();
    if (/^#[0-9a-f]{3}$/.test(hex)) hex = '#' + [...hex.slice(1)].map((c) => c + c).join('');
    if (!/^#[0-9a-f]{6}([0-9a-f]{2})?$/.test(hex)) return 1;
    const r = parseInt(hex.slice(1, 3), 16), g = parseInt(hex.slice(3, 5), 16), b = parseInt(hex.slice(5, 7), 16);
    if (hexToCode[hex.slice(0, 7)]) return hexToCode[hex.slice(0, 7)];
    // Nearest solid colour at full brightness; greys are black.
    const max = Math.max(r, g, b), min = Math.min(r, g, b);
    if (max - min <= 64) return 1;
    const n = [r / max, g / max, b / max];
    let best = 1, distance = Infinity;
    for (const [code, c] of [[2, [1, 0, 0]], [3, [1, 1, 0]], [5, [0, 0, 1]], [6, [0, 0.5, 0]], [7, [1, 0, 1]]]) {
        const d = (n[0] - c[0]) ** 2 + (n[1] - c[1]) ** 2 + (n[2] - c[2]) ** 2;
        if (d < distance) { distance = d; best = code; }
    }
    return best;
}

// The subset of InkML this reader takes: traces of X, Y and optional F values written
// explicitly (in the channel order of a traceFormat), brushes with width, color and
// transparency referred to by brushRef. Anything it cannot read throws an Error naming it.
export function inkmlToJson(text, name = 'ink.inkml') {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    const fault = doc.querySelector('parsererror');
    if (fault) throw new Error(`${name}: not XML: ${fault.textContent.split('\n')[0]}`);
    const all = (tag) => [...doc.getElementsByTagNameNS('*', tag)];
    let channels = ['X', 'Y'];
    const format = all('traceFormat')[0];
    if (format) channels = [...format.getElementsByTagNameNS('*', 'channel')].map((c) => c.getAttribute('name'));
    const ix = channels.indexOf('X'), iy = channels.indexOf('Y'), iff = channels.indexOf('F');
    if (ix < 0 || iy < 0) throw new Error(`${name}: the trace format has no X and Y channels`);
    const brushes = {};
    for (const brush of all('brush')) {
        const props = {};
        for (const p of brush.getElementsByTagNameNS('*', 'brushProperty')) props[p.getAttribute('name')] = p.getAttribute('value');
        brushes[brush.getAttribute('xml:id') ?? brush.getAttribute('id')] = props;
    }
    const brushOf = (element) => {
        for (let e = element; e && e.getAttribute; e = e.parentNode) {
            const ref = e.getAttribute('brushRef');
            if (ref) return brushes[ref.replace(/^#/, '')] ?? {};
        }
        return {};
    };
    const strokes = [];
    let maxForce = 0;
    for (const trace of all('trace')) {
        const points = trace.textContent.split(',').map((s) => s.trim()).filter((s) => s !== '').map((s, k) => {
            const values = s.split(/\s+/).map(Number);
            if (values.length !== channels.length || values.some((v) => !Number.isFinite(v))) {
                throw new Error(`${name}: trace ${strokes.length}: point ${k} is not ${channels.length} explicit numbers`);
            }
            if (iff >= 0) maxForce = Math.max(maxForce, values[iff]);
            return [values[ix], values[iy], iff >= 0 ? values[iff] : 1];
        });
        const brush = brushOf(trace);
        strokes.push({
            id: strokes.length,
            width: brush.width !== undefined ? Number(brush.width) / 2 : 1,
            color: inkmlColorCode(brush.color),
            highlighter: Number(brush.transparency ?? 0) > 0,
            points,
        });
    }
    if (maxForce > 1) for (const s of strokes) for (const p of s.points) p[2] /= maxForce;
    return { strokes };
}

export function jsonToInkml(strokes) {
    const lines = ['<ink xmlns="http://www.w3.org/2003/InkML">', '  <definitions>',
        '    <context xml:id="ctx"><traceFormat><channel name="X" type="decimal"/><channel name="Y" type="decimal"/>'
        + '<channel name="F" type="decimal" min="0" max="1"/></traceFormat></context>'];
    strokes.forEach((s, k) => {
        lines.push(`    <brush xml:id="b${k}"><brushProperty name="width" value="${2 * s.width}"/>`
            + `<brushProperty name="color" value="${codeToHex[s.color] ?? '#000000'}"/>`
            + `<brushProperty name="transparency" value="${s.highlighter ? 128 : 0}"/></brush>`);
    });
    lines.push('  </definitions>');
    strokes.forEach((s, k) => {
        lines.push(`  <trace contextRef="#ctx" brushRef="#b${k}">${s.points.map((p) => p.join(' ')).join(', ')}</trace>`);
    });
    lines.push('</ink>');
    return lines.join('\n') + '\n';
}
