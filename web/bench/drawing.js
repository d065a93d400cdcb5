// Drawing on a page of 2,000 strokes, the package against the pipeline whiteboard apps use
// (perfect-freehand's getStroke, an SVG path, a Path2D, a Canvas 2D fill), each with an overlay
// canvas for the stroke being drawn, in the same page, alternating: every round runs each case
// of both sides once, the side that goes first turning from round to round, after one round that
// is not counted. The figures are medians. Sets window.drawingResult.
//
// Two times per case: `cpu`, until the calls return (what the page's main thread spends), and
// `done`, until the pixels are there (a one-pixel read of the canvas waits for the GPU, or for
// SwiftShader, the CPU rasterizer headless Chromium draws WebGL with). The cases:
// - page: the whole page from points to pixels. Ours: addStrokes with every stroke's
//   Float32Array (copied into the module, tessellated), one frame (the kept ink drawn onto the
//   dry canvas). Theirs: getStroke, the SVG path and a Path2D per stroke, the canvas filled
//   white and every path filled. Making the surface or the context is outside.
// - frame while drawing: a stroke of the page drawn again over it, LIVE_POINTS points a frame
//   (a pen at 240 Hz on a 60 Hz display gives four). Ours: extendStroke and a frame (the overlay
//   cleared, the live stroke drawn; the dry canvas untouched). Theirs: the points appended,
//   getStroke of the whole live stroke, its path, the overlay cleared and the path filled.
// - hit test: the strokes under an eraser of 16 x 16 pixels put on a point of a stroke. Ours:
//   hitTest (exact, on the strips). Theirs: isPointInPath of the eraser's centre on every path,
//   newest first, until one holds it.
// - erase one stroke: that hit test, the stroke removed and the page's next frame. Ours:
//   removeStroke and a frame (the dry canvas drawn again). Theirs: the path dropped, the canvas
//   filled white and every other path filled again.

import { createInkSurface } from '../dist/ink.js';
import { getStroke } from '/node_modules/perfect-freehand/dist/esm/index.mjs';
import { pathOf } from './freehand_pipeline.js';

const params = new URLSearchParams(location.search);
const rounds = Number(params.get('rounds') ?? 7);
const source = params.get('data') ?? '/workload.json';
const livePoints = Number(params.get('livePoints') ?? 4);
const erasures = Number(params.get('erasures') ?? 8);
const width = 1200;
const height = 737;
const eraser = 8;  // half the eraser's side

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const stage = document.getElementById('stage');

function canvasPair(kind, willReadFrequently) {
    stage.replaceChildren();
    const make = () => {
        const c = document.createElement('canvas');
        c.width = width;
        c.height = height;
        stage.append(c);
        return c;
    };
    const dry = make();
    const overlay = make();
    if (kind === '2d') {
        // Said either way, so that the one-pixel reads that wait for the drawing do not move the
        // canvases between the GPU and the CPU.
        const options = { willReadFrequently };
        return { dry, overlay, dryContext: dry.getContext('2d', options), overlayContext: overlay.getContext('2d', options) };
    }
    return { dry, overlay };
}

// A one-pixel read: the browser finishes the canvas's drawing first.
const waitWebGL = (canvas) => canvas.getContext('webgl2').readPixels(0, 0, 1, 1, 0x1908, 0x1401, new Uint8Array(4));
const wait2d = (context) => context.getImageData(0, 0, 1, 1);

function timed(body, wait) {
    const start = performance.now();
    const value = body();
    const cpu = performance.now() - start;
    wait();
    return { cpu, done: performance.now() - start, value };
}

// Each side's four cases on one fresh pair of canvases; returns their times.
async function ours(strokes, live, targets) {
    const { dry, overlay } = canvasPair('webgl');
    const ink = await createInkSurface(dry, { overlay });
    const out = { frames: [], hits: [], erases: [] };
    try {
        const batch = strokes.map((s) => ({ id: s.id, width: s.width, points: s.points }));
        out.page = timed(() => { ink.addStrokes(batch); ink.draw(); }, () => waitWebGL(dry));
        ink.beginStroke({ width: live.width, id: 1e6 });
        for (let k = 0; k < live.points.length; k += 3 * livePoints) {
            const chunk = live.points.subarray(k, k + 3 * livePoints);
            out.frames.push(timed(() => { ink.extendStroke(chunk); ink.draw(); }, () => waitWebGL(overlay)));
        }
        ink.cancelStroke();
        ink.draw();
        for (const [x, y] of targets) out.hits.push(timed(() => ink.hitTest(x - eraser, y - eraser, x + eraser, y + eraser), () => {}));
        for (const [x, y] of targets.slice(0, erasures)) {
            out.erases.push(timed(() => {
                const found = ink.hitTest(x - eraser, y - eraser, x + eraser, y + eraser);
                if (found.length > 0) ink.removeStroke(found[found.length - 1]);
                ink.draw();
            }, () => waitWebGL(dry)));
        }
    } finally {
        ink.dispose();
    }
    return out;
}

async function theirs(strokes, live, targets, onCpu) {
    const { dryContext, overlayContext } = canvasPair('2d', onCpu);
    const out = { frames: [], hits: [], erases: [] };
    let paths = [];
    const drawPage = () => {
        dryContext.fillStyle = '#ffffff';
        dryContext.fillRect(0, 0, width, height);
        dryContext.fillStyle = '#000000';
        for (const p of paths) dryContext.fill(p.path);
    };
    out.page = timed(() => {
        paths = strokes.map((s) => ({ id: s.id, path: pathOf(getStroke, s.tuples, s.width) }));
        drawPage();
    }, () => wait2d(dryContext));
    const wet = [];
    for (let k = 0; k < live.tuples.length; k += livePoints) {
        const chunk = live.tuples.slice(k, k + livePoints);
        out.frames.push(timed(() => {
            wet.push(...chunk);
            const path = pathOf(getStroke, wet, live.width);
            overlayContext.clearRect(0, 0, width, height);
            overlayContext.fill(path);
        }, () => wait2d(overlayContext)));
    }
    overlayContext.clearRect(0, 0, width, height);
    const find = (x, y) => {
        for (let k = paths.length - 1; k >= 0; --k) {
            if (dryContext.isPointInPath(paths[k].path, x, y)) return k;
        }
        return -1;
    };
    for (const [x, y] of targets) out.hits.push(timed(() => find(x, y), () => {}));
    for (const [x, y] of targets.slice(0, erasures)) {
        out.erases.push(timed(() => {
            const k = find(x, y);
            if (k >= 0) paths.splice(k, 1);
            drawPage();
        }, () => wait2d(dryContext)));
    }
    return out;
}

async function run() {
    const document = await (await fetch(source)).json();
    const strokes = document.strokes.map((s, id) => {
        const tuples = s.points.map((p) => [p[0], p[1], p.length > 2 ? p[2] : 1]);
        return { id, width: s.width ?? 1, tuples, points: Float32Array.from(tuples.flat()) };
    });
    const points = strokes.reduce((n, s) => n + s.tuples.length, 0);
    // The live stroke: the page's longest stroke inside the canvas, drawn again.
    const inside = strokes.filter((s) => s.tuples.every(([x, y]) => x < width && y < height));
    const live = inside.reduce((a, b) => (b.tuples.length > a.tuples.length ? b : a));
    // Eraser positions: the middle point of strokes spread over the visible part of the page.
    const step = Math.max(1, Math.floor(inside.length / 48));
    const targets = inside.filter((_, k) => k % step === 0).slice(0, 48)
        .map((s) => s.tuples[Math.floor(s.tuples.length / 2)]);

    // Canvas 2D draws on the GPU where the browser has one (a page's canvas that is only shown),
    // and on the CPU when the page says it reads the canvas often; both are measured.
    const sides = [
        ['ink_renderer', ours],
        ['perfect-freehand', (...args) => theirs(...args, false)],
        ['perfect-freehand, 2D on the CPU', (...args) => theirs(...args, true)],
    ];
    const results = Object.fromEntries(sides.map(([name]) => [name, { page: [], frames: [], hits: [], erases: [] }]));
    for (let r = 0; r <= rounds; ++r) {
        const order = sides.map((_, k) => sides[(k + r) % sides.length]);
        for (const [name, body] of order) {
            const outcome = await body(strokes, live, targets);
            if (r === 0) continue;
            const into = results[name];
            into.page.push(outcome.page);
            into.frames.push(...outcome.frames);
            into.hits.push(...outcome.hits);
            into.erases.push(...outcome.erases);
        }
        // A task between rounds: the browser's own work (garbage, compositing) runs here.
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const summary = (list) => ({ cpu: median(list.map((t) => t.cpu)), done: median(list.map((t) => t.done)), count: list.length });
    const result = {
        strokes: strokes.length, points, rounds, canvas: [width, height], livePoints,
        liveStroke: { points: live.tuples.length, frames: Math.ceil(live.tuples.length / livePoints) },
        renderer: (() => {
            const gl = window.document.createElement('canvas').getContext('webgl2');
            const info = gl.getExtension('WEBGL_debug_renderer_info');
            return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
        })(),
    };
    for (const [name] of sides) {
        const x = results[name];
        result[name] = { page: summary(x.page), frame: summary(x.frames), hit: summary(x.hits), erase: summary(x.erases) };
    }
    window.document.getElementById('status').textContent = JSON.stringify(result);
    return result;
}

window.drawingResult = run().catch((error) => {
    window.document.getElementById('status').textContent = error.message;
    throw error;
});
