// ink_renderer in the browser: pen strokes tessellated by the WebAssembly build of the library,
// drawn by its WebGL 2 engine on a <canvas> (or an OffscreenCanvas in a worker), hit-tested
// against the strokes' geometry.
//
//   import { createInkSurface } from 'ink-renderer-web';
//   const ink = await createInkSurface(canvas);
//   canvas.onpointerdown = (e) => { canvas.setPointerCapture(e.pointerId); ink.beginStroke({ width: 2 }); ink.extendStroke(e); };
//   canvas.onpointermove = (e) => { if (ink.liveStroke !== null) ink.extendStroke(e); };
//   canvas.onpointerup = () => ink.endStroke();
//
// Ink coordinates are the canvas's drawing-buffer pixels, y down, until a view (pan, zoom, fit)
// says otherwise. Every error is an Error (RangeError or TypeError for a bad argument) with the
// library's message, and a method that throws leaves the surface as it was. See ink.d.ts.

let modulePromise = null;

// The WebAssembly module, loaded once per page and shared by every surface. `wasmURL` says
// where ink_module.wasm is (default: beside this file), `locateFile` the same as emscripten's.
// The .wasm is fetched and compiled as it arrives, on the browser's threads, while the module's
// JavaScript loads.
export function loadInkModule(options = {}) {
    if (options === null || typeof options !== 'object') throw new TypeError('loadInkModule takes an options object');
    modulePromise ??= (async () => {
        const { wasmURL, locateFile } = options;
        const wasmAddress = wasmURL !== undefined ? String(wasmURL)
            : typeof locateFile === 'function' ? null : new URL('./ink_module.wasm', import.meta.url).href;
        const settings = {
            locateFile: (file, prefix) => {
                if (file.endsWith('.wasm') && wasmAddress !== null) return wasmAddress;
                return typeof locateFile === 'function' ? locateFile(file, prefix) : prefix + file;
            },
        };
        let failed = null;
        if (options.wasmBinary !== undefined) {
            settings.wasmBinary = options.wasmBinary;
        } else if (wasmAddress !== null && typeof fetch === 'function') {
            // The compilation begins with the response (and goes on, on the browser's threads,
            // while the page's thread makes the WebGL context), not when the module's JavaScript
            // asks for it.
            const response = fetch(wasmAddress, { credentials: 'same-origin' });
            const compiled = response.then((r) => {
                if (!r.ok) throw new Error(`${wasmAddress} answered ${r.status}`);
                const copy = r.clone();
                // A server that does not say application/wasm: compiled from the bytes.
                return WebAssembly.compileStreaming(r).catch(async () => WebAssembly.compile(await copy.arrayBuffer()));
            });
            compiled.catch(() => {});
            let fail;
            failed = new Promise((_, reject) => { fail = reject; });
            settings.instantiateWasm = (imports, receive) => {
                compiled.then(async (module) => receive(await WebAssembly.instantiate(module, imports), module)).catch(fail);
                return {};
            };
        }
        try {
            const { default: createInkModule } = await import('./ink_module.js');
            return await (failed === null ? createInkModule(settings) : Promise.race([createInkModule(settings), failed]));
        } catch (error) {
            modulePromise = null;
            throw new Error(`the ink WebAssembly module cannot load: ${error?.message ?? error} (give its address as wasmURL)`);
        }
    })();
    return modulePromise;
}

export const colors = Object.freeze({
    black: 1, red: 2, yellow: 3, blueToRed: 4, blue: 5, green: 6, magenta: 7,
});

// The largest stroke id: ids are 32-bit and 2^32 - 1 is never one.
export const largestStrokeId = 4294967294;

const configurationNames = {
    initialVertexCount: 'getInitialVertexCount',
    vertexGrowthPercent: 'getVertexGrowthPercent',
    maxVerticesPerBundle: 'getMaxVerticesPerBundle',
    dotSegmentCount: 'getDotSegmentCount',
    sampleSpacing: 'getSampleSpacing',
    samplingFlag: 'getSamplingFlag',
    smoothing: 'useSmoothing',
};

function describe(value) {
    if (typeof value === 'string') return JSON.stringify(value.length > 40 ? `${value.slice(0, 40)}...` : value);
    if (typeof value === 'bigint') return `${value}n`;
    if (value === null || typeof value !== 'object') return String(value);
    return Array.isArray(value) ? 'an array' : `an object (${value.constructor?.name ?? 'Object'})`;
}

// A file's bytes as a Uint8Array, or null for anything that is not bytes.
function bytesOf(value) {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    return null;
}

function checkId(id, what = 'a stroke id') {
    if (typeof id !== 'number' || !Number.isInteger(id) || id < 0 || id > largestStrokeId) {
        throw new RangeError(`${what} is an integer from 0 to ${largestStrokeId}, not ${describe(id)}`);
    }
    return id;
}

function checkFinite(value, what) {
    if (typeof value !== 'number' || !Number.isFinite(value)) throw new RangeError(`${what} is a finite number, not ${describe(value)}`);
    return value;
}

function checkOptions(options, what) {
    if (options === undefined) return {};
    if (options === null || typeof options !== 'object' || Array.isArray(options)) throw new TypeError(`${what} takes an options object, not ${describe(options)}`);
    return options;
}

function colorCode(color) {
    if (color === undefined) return colors.black;
    if (typeof color === 'string') {
        if (!Object.hasOwn(colors, color)) throw new RangeError(`unknown colour ${describe(color)} (one of ${Object.keys(colors).join(', ')})`);
        return colors[color];
    }
    if (typeof color !== 'number' || !Number.isInteger(color) || color < 0 || color > 0xffffffff) throw new RangeError(`a colour code is an integer from 0 to 2^32 - 1, not ${describe(color)}`);
    return color;
}

// 0xAARRGGBB: '#rrggbb' is opaque, 'transparent' leaves the canvas clear where there is no ink.
function backgroundOf(css) {
    if (css === undefined) return 0xffffffff;
    if (css === 'transparent') return 0;
    const m = typeof css === 'string' ? /^#([0-9a-f]{6})$/i.exec(css) : null;
    if (!m) throw new RangeError(`background ${describe(css)} is neither a #rrggbb colour nor 'transparent'`);
    return (0xff000000 | parseInt(m[1], 16)) >>> 0;
}

function isCanvas(canvas) {
    return (typeof HTMLCanvasElement !== 'undefined' && canvas instanceof HTMLCanvasElement)
        || (typeof OffscreenCanvas !== 'undefined' && canvas instanceof OffscreenCanvas);
}

// The canvas's WebGL 2 context as the engine wants it. A canvas keeps the first context it
// gives, so a canvas that already has one of another kind, or whose context a disposed surface
// lost, cannot serve.
function checkCanvas(canvas, role) {
    if (!isCanvas(canvas)) throw new TypeError(`the ${role} is an HTMLCanvasElement or an OffscreenCanvas, not ${describe(canvas)}`);
}

function contextOf(canvas, role, transparent) {
    checkCanvas(canvas, role);
    const context = canvas.getContext('webgl2', {
        alpha: transparent, depth: false, stencil: false, antialias: false,
        premultipliedAlpha: true, preserveDrawingBuffer: true,
    });
    if (context === null) {
        throw new Error(`the ${role} gives no WebGL 2 context: the browser offers none, or the canvas already has a context of another kind`);
    }
    if (context.isContextLost()) {
        throw new Error(`the ${role}'s WebGL context is lost (a canvas whose surface was disposed cannot serve again: use a new canvas)`);
    }
    return context;
}

// The page's clock, which PointerEvent.timeStamp is on.
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

// Canvas pixels per pixel of the page (devicePixelRatio, as the canvas's CSS size says it); 1 for
// an OffscreenCanvas or a canvas not laid out.
function canvasPixelsPerPagePixel(canvas) {
    const rect = typeof canvas?.getBoundingClientRect === 'function' ? canvas.getBoundingClientRect() : null;
    return rect !== null && rect.width > 0 && canvas.width > 0 ? canvas.width / rect.width : 1;
}

function registerContext(M, context) {
    return M.registerContext(context);
}

// The samples of one pointer event (its coalesced events first), in canvas pixels.
function eventPixels(canvas, event) {
    const events = typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
    const samples = events.length > 0 ? events : [event];
    const rect = typeof canvas?.getBoundingClientRect === 'function' ? canvas.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
    const sx = rect.width > 0 ? canvas.width / rect.width : 1;
    const sy = rect.height > 0 ? canvas.height / rect.height : 1;
    return samples.map((e) => [(e.clientX - rect.left) * sx, (e.clientY - rect.top) * sy, e.pressure, e.pointerType]);
}

const isPointerEvent = (p) => typeof PointerEvent !== 'undefined' && p instanceof PointerEvent;

// Points to a flat Float32Array of x, y, pressure triples in ink units: [[x, y, pressure?], ...],
// a Float32Array of triples (as it is), or PointerEvents (through the view and the pressure
// mapping).
function pointsOf(points, fromEvent) {
    if (points instanceof Float32Array) return points;
    if (isPointerEvent(points)) return fromEvent(points);
    if (!Array.isArray(points)) throw new TypeError(`points are an array of [x, y, pressure], a Float32Array of triples or PointerEvents, not ${describe(points)}`);
    if (!points.some(isPointerEvent)) {
        // Tuples straight into one array, without a small array per point.
        const out = new Float32Array(points.length * 3);
        points.forEach((p, k) => {
            if (!Array.isArray(p) && !ArrayBuffer.isView(p)) throw new TypeError(`point ${k} is [x, y] or [x, y, pressure], not ${describe(p)}`);
            out[3 * k] = p[0];
            out[3 * k + 1] = p[1];
            out[3 * k + 2] = p.length > 2 ? p[2] : 1;
        });
        return out;
    }
    const parts = points.map((p) => (isPointerEvent(p) ? fromEvent(p) : pointsOf([p], fromEvent)));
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
// points in one run, and an entry per stroke. Strokes without an id take the ones `nextIds`
// gives. Returns [floats, count, ids].
function stageBatch(M, strokes, nextIds, style, fromEvent) {
    if (!Array.isArray(strokes)) throw new TypeError(`addStrokes takes an array of strokes ({ points, width, color, highlighter, id }), not ${describe(strokes)}`);
    const parts = [];
    const entries = [];
    const given = new Set();
    strokes.forEach((stroke, k) => {
        if (stroke === null || typeof stroke !== 'object') throw new TypeError(`stroke ${k} of the batch is an object ({ points, ... }), not ${describe(stroke)}`);
        if (stroke.id !== undefined) given.add(checkId(stroke.id, `stroke ${k} of the batch: a stroke id`));
    });
    const defaults = nextIds(strokes.filter((s) => s.id === undefined).length, given);
    let nextDefault = 0;
    const ids = [];
    let floats = 0;
    strokes.forEach((stroke, k) => {
        const part = pointsOf(stroke.points, fromEvent);
        if (part.length % 3 !== 0) throw new RangeError(`stroke ${k} of the batch: points come as x, y, pressure triples; got ${part.length} numbers`);
        const id = stroke.id ?? defaults[nextDefault++];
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
    return [floats, entries.length, ids];
}

// The input pipeline's defaults (host/input): prediction a frame plus a frame of latency ahead,
// the One Euro filter, tapers over 6 and 12 pixels.
const inputDefaults = Object.freeze({
    prediction: true, frameMs: 1000 / 60, latencyMs: 1000 / 60,
    filter: Object.freeze({ minCutoffHz: 2, beta: 0.16, derivativeCutoffHz: 20 }),
    taper: Object.freeze({ start: 6, end: 12 }),
});

function checkKeys(options, known, what) {
    for (const key of Object.keys(options)) {
        if (!known.includes(key)) throw new TypeError(`${what}: unknown option ${describe(key)} (one of ${known.join(', ')})`);
    }
}

function checkBoolean(value, what) {
    if (typeof value !== 'boolean') throw new TypeError(`${what} is true or false, not ${describe(value)}`);
    return value;
}

function checkAtLeast(value, least, what, above = false) {
    checkFinite(value, what);
    if (above ? !(value > least) : !(value >= least)) throw new RangeError(`${what} is a finite number ${above ? 'above' : 'not below'} ${least}, not ${describe(value)}`);
    return value;
}

// The module's setInput arguments for input options: false (the samples as they come), or
// { prediction, frameMs, latencyMs, filter: boolean or { minCutoffHz, beta, derivativeCutoffHz },
// taper: false or { start, end } (lengths in the page's pixels) }, each defaulting to
// inputDefaults. A wrong value is a RangeError or TypeError naming it.
function inputArguments(input, what) {
    if (input === false) return [false, false, 0, 0, false, 1, 0, 1, 0, 0];
    if (input === true) input = {};
    input = checkOptions(input, what);
    checkKeys(input, ['prediction', 'frameMs', 'latencyMs', 'filter', 'taper'], what);
    const prediction = checkBoolean(input.prediction ?? inputDefaults.prediction, 'input.prediction');
    const frameMs = checkAtLeast(input.frameMs ?? inputDefaults.frameMs, 0, 'input.frameMs', true);
    const latencyMs = checkAtLeast(input.latencyMs ?? inputDefaults.latencyMs, 0, 'input.latencyMs');
    const filter = input.filter ?? true;
    const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
    if (typeof filter !== 'boolean' && !isObject(filter)) throw new TypeError(`input.filter is true, false or { minCutoffHz, beta, derivativeCutoffHz }, not ${describe(filter)}`);
    if (isObject(filter)) checkKeys(filter, Object.keys(inputDefaults.filter), 'input.filter');
    const f = { ...inputDefaults.filter, ...(isObject(filter) ? filter : {}) };
    checkAtLeast(f.minCutoffHz, 0, 'input.filter.minCutoffHz', true);
    checkAtLeast(f.beta, 0, 'input.filter.beta');
    checkAtLeast(f.derivativeCutoffHz, 0, 'input.filter.derivativeCutoffHz', true);
    let taper = input.taper ?? inputDefaults.taper;
    if (taper === false) taper = { start: 0, end: 0 };
    if (!isObject(taper)) throw new TypeError(`input.taper is false or { start, end }, not ${describe(taper)}`);
    checkKeys(taper, Object.keys(inputDefaults.taper), 'input.taper');
    const start = checkAtLeast(taper.start ?? inputDefaults.taper.start, 0, 'input.taper.start');
    const end = checkAtLeast(taper.end ?? inputDefaults.taper.end, 0, 'input.taper.end');
    return [true, prediction, frameMs, latencyMs, filter !== false, f.minCutoffHz, f.beta, f.derivativeCutoffHz, start, end];
}

// The options setInput's arguments stand for, every value given.
function inputOptionsOf(args) {
    if (!args[0]) return false;
    const [, prediction, frameMs, latencyMs, filter, minCutoffHz, beta, derivativeCutoffHz, start, end] = args;
    return {
        prediction, frameMs, latencyMs,
        filter: filter ? { minCutoffHz, beta, derivativeCutoffHz } : false,
        taper: { start, end },
    };
}

function styleOf(options) {
    const width = options.width ?? 1;
    if (typeof width !== 'number' || !Number.isFinite(width) || width < 0) throw new RangeError(`a stroke width is a finite number not below 0, not ${describe(width)}`);
    return [width, colorCode(options.color), !!options.highlighter];
}

// The module's calls on one surface: each error the module kept becomes an Error.
class Binding {
    #M;
    #surface;
    constructor(M, surface) { this.#M = M; this.#surface = surface; }
    get M() { return this.#M; }
    get alive() { return this.#surface !== null; }
    call(name, ...args) {
        if (this.#surface === null) throw new Error('the ink surface was disposed');
        const result = this.#surface[name](...args);
        const error = this.#M.takeError();
        if (error !== '') throw new Error(error);
        return result;
    }
    // The default ids for `count` strokes, none of them in `taken`.
    nextIds(count, taken) {
        const ids = [];
        // The module's next id skips ids in use; ids of the same batch are skipped here.
        let probe = this.call('nextId');
        while (ids.length < count) {
            if (!taken.has(probe) && !ids.includes(probe)) ids.push(probe);
            probe = probe >= largestStrokeId ? 0 : probe + 1;
            if (ids.length < count && probe === ids[0]) throw new RangeError('every stroke id is in use');
        }
        return ids;
    }
    delete() {
        if (this.#surface !== null) this.#surface.delete();
        this.#surface = null;
    }
}

export class InkSurface {
    #ink;
    #canvas;
    #overlay;
    #transparent;
    #background;
    #frame = 0;
    #live = [];  // ids of the live strokes, oldest first
    #view = { x: 0, y: 0, scale: 1 };
    #lost = new Set();
    #listeners = [];
    #contexts;
    #startTime = new Map();  // live stroke id -> timeStamp of its first sample
    #input = inputOptionsOf(inputArguments({}, 'input'));

    constructor(binding, canvas, overlay, background) {
        this.#ink = binding;
        this.#contexts = [canvas, overlay].filter((c) => c !== null).map((c) => c.getContext('webgl2'));
        this.#canvas = canvas;
        this.#overlay = overlay;
        this.#background = background;
        this.#transparent = (background >>> 24) !== 0xff;
        for (const c of [canvas, overlay]) {
            if (c === null || typeof c.addEventListener !== 'function') continue;
            this.#listen(c, 'webglcontextlost', (event) => {
                // Without this the browser never restores the context.
                event.preventDefault();
                this.#lost.add(c);
                this.#ink.call('contextLost');
            });
            this.#listen(c, 'webglcontextrestored', () => {
                this.#lost.delete(c);
                if (this.#lost.size === 0 && this.#ink.alive) this.#restore();
            });
        }
        // The background shows at the next animation frame, with whatever the page adds first.
        this.#requestFrame();
    }

    #listen(target, type, handler) {
        target.addEventListener(type, handler);
        this.#listeners.push([target, type, handler]);
    }

    #restore() {
        // The old contexts' objects go before the restored contexts are registered anew.
        this.#ink.call('releaseContexts');
        const M = this.#ink.M;
        const dry = registerContext(M, contextOf(this.#canvas, 'canvas', this.#transparent));
        const overlay = this.#overlay !== null ? registerContext(M, contextOf(this.#overlay, 'overlay canvas', true)) : 0;
        this.#ink.call('contextRestored', dry, overlay);
        this.#contexts = [this.#canvas, this.#overlay].filter((c) => c !== null).map((c) => c.getContext('webgl2'));
        this.#requestFrame();
    }

    // Canvas pixels of one pointer event's samples, in ink units with their pressure.
    #fromEvent = (event) => {
        const samples = eventPixels(this.#canvas, event);
        const out = new Float32Array(samples.length * 3);
        const { x, y, scale } = this.#view;
        samples.forEach(([px, py, pressure], k) => {
            out[3 * k] = px / scale + x;
            out[3 * k + 1] = py / scale + y;
            // Touch screens without force report 0: the mean pressure's factor then.
            out[3 * k + 2] = pressure > 0 ? pressure : 0.5;
        });
        return out;
    };

    // A pointer's samples for the pressure mapping: x, y (ink units), device pressure and time
    // (ms since the stroke's first sample); and whether they are a mouse's.
    #samplesOf(events, strokeId) {
        const list = Array.isArray(events) ? events : [events];
        const out = [];
        let mouse = false;
        const { x, y, scale } = this.#view;
        for (const event of list) {
            const coalesced = typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
            const samples = coalesced.length > 0 ? coalesced : [event];
            const pixels = eventPixels(this.#canvas, event);
            mouse = mouse || event.pointerType === 'mouse';
            samples.forEach((e, k) => {
                const start = this.#startTime.get(strokeId) ?? e.timeStamp;
                this.#startTime.set(strokeId, start);
                const [px, py, pressure] = pixels[k];
                out.push(px / scale + x, py / scale + y, e.pointerType === 'touch' && !(pressure > 0) ? 0.5 : pressure, e.timeStamp - start);
            });
        }
        return [Float32Array.from(out), mouse ? 2 : 1];
    }

    get canvas() { return this.#canvas; }
    get overlay() { return this.#overlay; }
    // The id of the newest live stroke, or null.
    get liveStroke() { return this.#live.length > 0 ? this.#live[this.#live.length - 1] : null; }
    // The ids of every live stroke (one per pointer), oldest first.
    get liveStrokes() { return [...this.#live]; }
    get strokeCount() { return this.#ink.call('strokeCount'); }
    // Points of the kept strokes.
    get pointCount() { return this.#ink.call('pointCount'); }
    get contextLost() { return this.#lost.size > 0; }

    #takeId(options) {
        return options.id === undefined ? this.#ink.call('nextId') : checkId(options.id);
    }

    addStroke(points, options) {
        options = checkOptions(options, 'addStroke');
        const id = this.#takeId(options);
        const style = styleOf(options);
        const floats = stagePoints(this.#ink.M, pointsOf(points, this.#fromEvent));
        this.#ink.call('addStroke', id, floats, ...style);
        this.#requestFrame();
        return id;
    }

    // Finished strokes at once ({points, width, color, highlighter, id} each): all or none, and
    // on an empty surface the store is sized for all of them. Returns their ids.
    addStrokes(strokes) {
        const [floats, count, ids] = stageBatch(this.#ink.M, strokes, (n, taken) => this.#ink.nextIds(n, taken),
            (s) => styleOf(s), this.#fromEvent);
        this.#ink.call('addStrokes', floats, count);
        this.#requestFrame();
        return ids;
    }

    removeStroke(id) {
        const removed = this.#ink.call('removeStroke', checkId(id));
        if (removed) this.#requestFrame();
        return removed;
    }

    clear() {
        this.#ink.call('clearStrokes');
        this.#requestFrame();
    }

    // Starts a live stroke (one per pointer: several may be live at once); returns its id.
    beginStroke(options) {
        options = checkOptions(options, 'beginStroke');
        const id = this.#takeId(options);
        // The pipeline's lengths and speeds are in the page's pixels (CSS pixels).
        this.#ink.call('beginStroke', id, ...styleOf(options), canvasPixelsPerPagePixel(this.#canvas) / this.#view.scale);
        this.#live.push(id);
        return id;
    }

    #liveId(id, what) {
        if (id === undefined) {
            if (this.#live.length === 1) return this.#live[0];
            throw new Error(this.#live.length === 0
                ? `${what} without a live stroke (call beginStroke first)`
                : `${what}: ${this.#live.length} strokes are live; name the one meant`);
        }
        return checkId(id);
    }

    extendStroke(points, id) {
        const stroke = this.#liveId(id, 'extendStroke');
        const events = isPointerEvent(points) || (Array.isArray(points) && points.length > 0 && points.every(isPointerEvent));
        if (events) {
            // Pointer samples go through the pressure mapping (a mouse's pressure from its speed).
            const [samples, kind] = this.#samplesOf(points, stroke);
            this.#ink.call('extendStroke', stroke, stagePoints(this.#ink.M, samples), kind, this.#startTime.get(stroke) ?? 0);
        } else {
            this.#ink.call('extendStroke', stroke, stagePoints(this.#ink.M, pointsOf(points, this.#fromEvent)), 0, 0);
        }
        this.#requestFrame();
    }

    // How pointer pressure draws, for strokes begun from now on: { curve: 'linear' (default),
    // 'soft', 'firm' or [[pressure, shaped], ...], range: widest over narrowest (default 3),
    // meanPressure: the pressure that draws the stroke's width (default 0.5) }, or false to
    // take pointer pressures as the library's factors.
    setPressure(pressure) {
        if (pressure === false) {
            this.#ink.call('setPressure', 'none', 0, 0, []);
            return;
        }
        pressure = checkOptions(pressure, 'setPressure');
        const curve = pressure.curve ?? 'linear';
        const range = checkFinite(pressure.range ?? 3, 'a pressure range');
        const mean = checkFinite(pressure.meanPressure ?? 0.5, 'a mean pressure');
        if (Array.isArray(curve)) {
            const flat = curve.flatMap((p) => {
                if (!Array.isArray(p) || p.length !== 2) throw new TypeError('a pressure curve\'s points are [pressure, shaped] pairs');
                return [checkFinite(p[0], 'a curve point\'s pressure'), checkFinite(p[1], 'a curve point\'s shaped value')];
            });
            this.#ink.call('setPressure', 'points', range, mean, flat);
        } else if (typeof curve === 'string') {
            this.#ink.call('setPressure', curve, range, mean, []);
        } else {
            throw new TypeError(`a pressure curve is 'linear', 'soft', 'firm' or [[pressure, shaped], ...], not ${describe(curve)}`);
        }
    }

    // How PointerEvents become points, for strokes begun from now on (see inputArguments), or
    // false to take the samples as they come.
    setInput(input) {
        const args = inputArguments(input, 'setInput');
        this.#ink.call('setInput', ...args);
        this.#input = inputOptionsOf(args);
    }
    // The input options in force (every value), or false.
    get input() { return this.#input === false ? false : structuredClone(this.#input); }

    // The provisional tail the last frame drew after a live stroke: { points: [[x, y, pressure],
    // ...] (the stroke's last point, the head, then the predicted points), predicted: how many of
    // the last are predicted }. Never part of the kept stroke.
    liveTail(id) {
        const stroke = this.#liveId(id, 'liveTail');
        const tail = this.#ink.call('liveTail', stroke);
        const points = [];
        for (let j = 0; j < tail.points.length; j += 3) points.push([tail.points[j], tail.points[j + 1], tail.points[j + 2]]);
        return { points, predicted: tail.predicted };
    }

    endStroke(id) {
        const stroke = this.#liveId(id, 'endStroke');
        this.#ink.call('endStroke', stroke);
        this.#live = this.#live.filter((k) => k !== stroke);
        this.#startTime.delete(stroke);
        this.#requestFrame();
    }

    cancelStroke(id) {
        if (id === undefined && this.#live.length === 0) return;
        const stroke = this.#liveId(id, 'cancelStroke');
        this.#ink.call('cancelStroke', stroke);
        this.#live = this.#live.filter((k) => k !== stroke);
        this.#startTime.delete(stroke);
        this.#requestFrame();
    }

    // Draws a frame now (surfaces also draw by themselves on the next animation frame after a
    // change). Follows the canvas's width and height (the overlay takes the canvas's size).
    draw() {
        if (this.#frame !== 0) {
            cancelAnimationFrame(this.#frame);
            this.#frame = 0;
        }
        // A context is lost at once, its event comes later: no frame in between.
        if (this.#lostNow()) return;
        this.#fitSize();
        // Predicted ink is drawn again next frame (and taken back once the pen rests).
        if (this.#ink.call('draw', this.#background, now())) this.#requestFrame();
    }

    #lostNow() {
        if (this.#lost.size === 0 && !this.#contexts.some((c) => c.isContextLost())) return false;
        this.#ink.call('contextLost');
        return true;
    }

    #fitSize() {
        if (this.#overlay !== null && (this.#overlay.width !== this.#canvas.width || this.#overlay.height !== this.#canvas.height)) {
            this.#overlay.width = this.#canvas.width;
            this.#overlay.height = this.#canvas.height;
        }
        this.#ink.call('resize', this.#canvas.width, this.#canvas.height);
    }

    #requestFrame() {
        if (this.#frame === 0 && typeof requestAnimationFrame === 'function') {
            this.#frame = requestAnimationFrame(() => {
                this.#frame = 0;
                if (this.#ink.alive) this.draw();
            });
        }
    }

    // The view: canvas pixel = (ink - {x, y}) * scale.
    get view() { return { ...this.#view }; }
    setView(view) {
        view = checkOptions(view, 'setView');
        const x = checkFinite(view.x ?? this.#view.x, 'a view\'s x');
        const y = checkFinite(view.y ?? this.#view.y, 'a view\'s y');
        const scale = checkFinite(view.scale ?? this.#view.scale, 'a view\'s scale');
        if (!(scale > 0)) throw new RangeError(`a view's scale is above 0, not ${scale}`);
        this.#ink.call('setView', x, y, scale);
        this.#view = { x, y, scale };
        this.#requestFrame();
    }
    // Moves the ink by (dx, dy) canvas pixels.
    pan(dx, dy) {
        checkFinite(dx, 'pan\'s dx');
        checkFinite(dy, 'pan\'s dy');
        const { x, y, scale } = this.#view;
        this.setView({ x: x - dx / scale, y: y - dy / scale, scale });
    }
    // Scales the view by `factor` about the canvas pixel (cx, cy), which stays where it is.
    zoom(factor, cx = this.#canvas.width / 2, cy = this.#canvas.height / 2) {
        checkFinite(factor, 'zoom\'s factor');
        checkFinite(cx, 'zoom\'s x');
        checkFinite(cy, 'zoom\'s y');
        if (!(factor > 0)) throw new RangeError(`zoom's factor is above 0, not ${factor}`);
        const { x, y, scale } = this.#view;
        const next = scale * factor;
        this.setView({ x: x + cx / scale - cx / next, y: y + cy / scale - cy / next, scale: next });
    }
    // Fits a rectangle of ink ({left, top, right, bottom}; default: the kept ink's bounds) into
    // the canvas with `margin` pixels around it. Without ink the view becomes the identity.
    fit(rect = this.bounds, { margin = 16 } = {}) {
        checkFinite(margin, 'fit\'s margin');
        if (rect === null) {
            this.setView({ x: 0, y: 0, scale: 1 });
            return;
        }
        for (const side of ['left', 'top', 'right', 'bottom']) checkFinite(rect[side], `fit's ${side}`);
        const width = Math.max(rect.right - rect.left, 1e-6);
        const height = Math.max(rect.bottom - rect.top, 1e-6);
        const roomX = Math.max(this.#canvas.width - 2 * margin, 1);
        const roomY = Math.max(this.#canvas.height - 2 * margin, 1);
        const scale = Math.min(roomX / width, roomY / height);
        this.setView({
            x: (rect.left + rect.right) / 2 - this.#canvas.width / 2 / scale,
            y: (rect.top + rect.bottom) / 2 - this.#canvas.height / 2 / scale,
            scale,
        });
    }
    // The kept ink's bounds in ink units, or null.
    get bounds() {
        const b = this.#ink.call('bounds');
        return b.length === 4 ? { left: b[0], top: b[1], right: b[2], bottom: b[3] } : null;
    }
    // A canvas pixel (or a PointerEvent) in ink units.
    toInk(x, y) {
        if (isPointerEvent(x)) {
            const p = this.#fromEvent(x);
            return [p[p.length - 3], p[p.length - 2]];
        }
        checkFinite(x, 'toInk\'s x');
        checkFinite(y, 'toInk\'s y');
        return [x / this.#view.scale + this.#view.x, y / this.#view.scale + this.#view.y];
    }

    // The ids of the kept strokes whose ink meets the rectangle (ink units, corners in either
    // order, edges included), ascending.
    hitTest(x1, y1, x2, y2) {
        checkFinite(x1, 'hitTest\'s x1');
        checkFinite(y1, 'hitTest\'s y1');
        checkFinite(x2, 'hitTest\'s x2');
        checkFinite(y2, 'hitTest\'s y2');
        return this.#ink.call('hitTest', x1, y1, x2, y2);
    }

    // What draw shows (with an overlay, both canvases composited), as RGBA bytes, top row first.
    readPixels() {
        if (this.#lostNow()) throw new Error('readPixels: the WebGL context is lost');
        this.#fitSize();
        return this.#ink.call('readPixels', this.#background);
    }

    get strokes() {
        const strokes = [];
        for (let k = 0, n = this.#ink.call('strokeCount'); k < n; ++k) {
            const s = this.#ink.call('strokeAt', k);
            const points = [];
            for (let j = 0; j < s.points.length; j += 3) points.push([s.points[j], s.points[j + 1], s.points[j + 2]]);
            strokes.push({ id: s.id, width: s.width, color: s.color, highlighter: s.highlighter, points });
        }
        return strokes;
    }

    // Replaces the strokes with those of an ink file, read by the host kit's readers, the same
    // as inkr's (the format known by the text: JSON, InkML, a whiteboard's export, ...);
    // returns its canvas {x, y, width, height, given} and the reader's warnings (what it could
    // not use, such as the other drawings of a file of several). All or nothing.
    // The file may be given as its bytes (an ArrayBuffer or a typed array, as File.arrayBuffer()
    // gives): then UTF-16 text and gzip are told by the bytes.
    load(text, name = 'ink') {
        const bytes = bytesOf(text);
        if (bytes === null && typeof text !== 'string') throw new TypeError(`load takes the file's text as a string or its bytes, not ${describe(text)}`);
        if (typeof name !== 'string') throw new TypeError(`a file name is a string, not ${describe(name)}`);
        const { canvas, warnings } = bytes === null ? this.#ink.call('load', text, name) : this.#ink.call('loadBytes', bytes, name);
        this.#live = [];
        this.#requestFrame();
        return { x: canvas[0], y: canvas[1], width: canvas[2], height: canvas[3], given: canvas[4] !== 0, warnings };
    }
    loadJSON(text, name = 'ink.json') { return this.#loadAs('loadJSON', text, name); }
    loadInkML(text, name = 'ink.inkml') { return this.#loadAs('loadInkML', text, name); }
    #loadAs(what, text, name) {
        if (typeof text !== 'string' && bytesOf(text) === null) throw new TypeError(`${what} takes the file's text as a string or its bytes, not ${describe(text)}`);
        return this.load(text, name);
    }

    // The kept strokes as the host kit writes them (its readers, and inkr, read them back).
    saveJSON() { return this.#ink.call('save', 'json', this.#canvas.width, this.#canvas.height); }
    saveInkML() { return this.#ink.call('save', 'inkml', this.#canvas.width, this.#canvas.height); }

    // Frees the surface's WebAssembly memory and loses its WebGL contexts at once (the browser
    // keeps only a few alive, and would otherwise drop the oldest while they wait for garbage
    // collection). The surface and its canvases cannot be used afterwards.
    dispose() {
        if (!this.#ink.alive) return;
        if (this.#frame !== 0) cancelAnimationFrame(this.#frame);
        this.#frame = 0;
        for (const [target, type, handler] of this.#listeners) target.removeEventListener(type, handler);
        this.#listeners = [];
        this.#ink.delete();
        for (const c of [this.#canvas, this.#overlay]) {
            if (c === null) continue;
            const context = c.getContext('webgl2');
            if (context !== null && !context.isContextLost()) context.getExtension('WEBGL_lose_context')?.loseContext();
        }
    }
}

function configurationOf(options) {
    const configuration = {};
    for (const [name, operation] of Object.entries(configurationNames)) {
        if (options[name] !== undefined) configuration[operation] = options[name];
    }
    return Object.keys(configuration).length ? JSON.stringify(configuration) : '';
}

// An ink surface on `canvas` (an HTMLCanvasElement, in the document or not, or an
// OffscreenCanvas). Options: background ('#rrggbb', default white, or 'transparent'), overlay (a
// canvas laid over this one that shows only the live strokes, so a frame while drawing costs
// only them), smoothing (default true), the configuration values by name (sampleSpacing,
// dotSegmentCount, ...), and wasmURL / locateFile for where the module's .wasm lies.
export async function createInkSurface(canvas, options) {
    options = checkOptions(options, 'createInkSurface');
    const background = backgroundOf(options.background);
    const overlay = options.overlay ?? null;
    // Said before anything is made.
    if (options.input !== undefined) inputArguments(options.input, 'createInkSurface\'s input option');
    if (overlay !== null && overlay === canvas) throw new RangeError('the overlay is a canvas of its own, not the surface\'s canvas');
    // The contexts first: a wrong canvas is said before the module loads. The module's download
    // and compilation have begun already and go on meanwhile.
    const loading = loadInkModule(options);
    let dryContext, overlayContext;
    try {
        dryContext = contextOf(canvas, 'canvas', (background >>> 24) !== 0xff);
        overlayContext = overlay !== null ? contextOf(overlay, 'overlay canvas', true) : null;
    } catch (error) {
        loading.catch(() => {});
        throw error;
    }
    const M = await loading;
    const dry = registerContext(M, dryContext);
    const wet = overlayContext !== null ? registerContext(M, overlayContext) : 0;
    const surface = M.createSurface(configurationOf(options), dry, wet);
    const error = M.takeError();
    if (error !== '') {
        // Nothing of the failed surface stays: the canvases can serve another.
        M.unregisterContext(dry);
        if (wet !== 0) M.unregisterContext(wet);
        throw new Error(error);
    }
    const ink = new InkSurface(new Binding(M, surface), canvas, overlay, background);
    try {
        if (options.pressure !== undefined) ink.setPressure(options.pressure);
        if (options.input !== undefined) ink.setInput(options.input);
    } catch (failure) {
        ink.dispose();
        throw failure;
    }
    return ink;
}

// A surface without a canvas: tessellation and hit testing only (benchmarks, tests, workers).
export async function createInkGeometry(options) {
    options = checkOptions(options, 'createInkGeometry');
    const M = await loadInkModule(options);
    const surface = M.createSurface(configurationOf(options), 0, 0);
    const error = M.takeError();
    if (error !== '') throw new Error(error);
    return new InkGeometry(new Binding(M, surface));
}

export class InkGeometry {
    #ink;
    constructor(binding) { this.#ink = binding; }
    #fromEvent = () => { throw new TypeError('a geometry surface takes points, not pointer events'); };
    addStroke(id, xyp, width = 1) {
        this.#ink.call('addStroke', checkId(id), stagePoints(this.#ink.M, pointsOf(xyp, this.#fromEvent)), ...styleOf({ width }));
    }
    // [{id, points, width}, ...] at once, the store sized for all of them when it is empty.
    addStrokes(strokes) {
        const [floats, count] = stageBatch(this.#ink.M, strokes, (n, taken) => this.#ink.nextIds(n, taken),
            (s) => styleOf({ width: s.width }), this.#fromEvent);
        this.#ink.call('addStrokes', floats, count);
    }
    removeStroke(id) { return this.#ink.call('removeStroke', checkId(id)); }
    // A live stroke, as on a surface: begin, extend with points, end (it joins the kept ink).
    beginStroke(id, width = 1) { this.#ink.call('beginStroke', checkId(id), ...styleOf({ width }), 1); }
    extendStroke(xyp, id) { this.#ink.call('extendStroke', checkId(id ?? this.#onlyLive()), stagePoints(this.#ink.M, pointsOf(xyp, this.#fromEvent)), 0, 0); }
    endStroke(id) { this.#ink.call('endStroke', checkId(id ?? this.#onlyLive())); }
    #onlyLive() {
        const live = this.#ink.call('liveStrokes');
        if (live.length !== 1) throw new Error(`${live.length} strokes are live; name the one meant`);
        return live[0];
    }
    /** x, y, pressure, edge per vertex of a live stroke. */
    liveVertices(id) { return this.#ink.call('liveVertices', checkId(id ?? this.#onlyLive())); }
    // Any ink file the host kit reads (JSON, InkML, ...), by its content.
    loadJSON(text, name = 'ink.json') {
        if (typeof text !== 'string') throw new TypeError(`loadJSON takes the file's text as a string, not ${describe(text)}`);
        this.#ink.call('load', text, String(name));
    }
    hitTest(x1, y1, x2, y2) {
        for (const [v, n] of [[x1, 'x1'], [y1, 'y1'], [x2, 'x2'], [y2, 'y2']]) checkFinite(v, `hitTest's ${n}`);
        return this.#ink.call('hitTest', x1, y1, x2, y2);
    }
    get vertexCount() { return this.#ink.call('vertexCount'); }
    get strokeCount() { return this.#ink.call('strokeCount'); }
    vertices() { return this.#ink.call('vertices'); }
    dispose() { this.#ink.delete(); }
}

// Bytes the module's allocator holds (for leak checks).
export async function heapBytesInUse() {
    return (await loadInkModule()).heapBytesInUse();
}
