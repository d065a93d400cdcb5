// Points per second of tessellation: the library (kept strokes, smoothed and simple paths) and
// perfect-freehand's getStroke with its default options, on the same points, in one run. Every
// round times each case once, in an order that turns from round to round, after one round that
// is not counted (compilation, the heap's first growth); the figures are medians. Sets
// window.benchResult. With ?order=grouped each case runs all its rounds in a row instead.
//
// What each timed region holds:
// - ink_renderer, addStrokes: one call for all strokes: their Float32Arrays copied into the
//   module's memory, every stroke tessellated into the kept store (sized once for the batch)
//   with its blocks and bundles. Not timed: making and disposing the geometry surface.
// - ink_renderer, addStroke each: the same, one call (one copy, one tessellation) per stroke,
//   the store growing as it fills.
// - perfect-freehand: getStroke(points) per stroke on its input, arrays of [x, y, pressure],
//   giving the outline polygon (not yet filled or drawn).
// Each side's input is made before the rounds in the form its API takes.

import { createInkGeometry } from '../dist/ink.js';
import { getStroke } from '/node_modules/perfect-freehand/dist/esm/index.mjs';

const params = new URLSearchParams(location.search);
const rounds = Number(params.get('rounds') ?? 7);
const source = params.get('data') ?? '/workload.json';
// 'grouped': all rounds of one case, then the next (each case warm from its own last round).
const grouped = params.get('order') === 'grouped';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function run() {
    const document = await (await fetch(source)).json();
    const strokes = document.strokes.map((s, id) => ({
        id,
        width: s.width ?? 1,
        tuples: s.points.map((p) => [p[0], p[1], p.length > 2 ? p[2] : 1]),
        points: Float32Array.from(s.points.flatMap((p) => [p[0], p[1], p.length > 2 ? p[2] : 1])),
    }));
    const points = strokes.reduce((n, s) => n + s.tuples.length, 0);

    const ours = (smoothing, batch) => async () => {
        const geometry = await createInkGeometry({ smoothing });
        try {
            const start = performance.now();
            if (batch) {
                geometry.addStrokes(strokes);
            } else {
                for (const s of strokes) geometry.addStroke(s.id, s.points, s.width);
            }
            const ms = performance.now() - start;
            return { ms, vertices: geometry.vertexCount };
        } finally {
            geometry.dispose();
        }
    };
    const freehand = async () => {
        const start = performance.now();
        let outline = 0;
        for (const s of strokes) outline += getStroke(s.tuples).length;
        return { ms: performance.now() - start, outlinePoints: outline };
    };
    const cases = [
        ['smoothed', 'ink_renderer smoothed, addStrokes', ours(true, true)],
        ['smoothedEach', 'ink_renderer smoothed, addStroke each', ours(true, false)],
        ['simple', 'ink_renderer simple, addStrokes', ours(false, true)],
        ['perfectFreehand', 'perfect-freehand getStroke', freehand],
    ];
    const times = Object.fromEntries(cases.map(([key]) => [key, []]));
    const last = {};
    const plan = [];
    for (let r = 0; r <= rounds; ++r) {
        for (let k = 0; k < cases.length; ++k) plan.push(grouped ? [k, r] : [(k + r) % cases.length, r]);
    }
    if (grouped) plan.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    for (const [k, r] of plan) {
        const [key, , body] = cases[k];
        const outcome = await body();
        if (r > 0) times[key].push(outcome.ms);
        last[key] = outcome;
    }

    const rate = (ms) => points / (ms / 1000);
    const result = { strokes: strokes.length, points, rounds, cases: cases.map(([key, name]) => ({ key, name })) };
    for (const [key] of cases) {
        const ms = median(times[key]);
        result[key] = { ...last[key], ms, pointsPerSecond: rate(ms) };
    }
    const pf = result.perfectFreehand.pointsPerSecond;
    result.smoothedRatio = result.smoothed.pointsPerSecond / pf;
    result.smoothedEachRatio = result.smoothedEach.pointsPerSecond / pf;
    result.simpleRatio = result.simple.pointsPerSecond / pf;
    const table = window.document.getElementById('results');
    for (const [key, name] of cases) {
        const r = result[key];
        table.insertAdjacentHTML('beforeend', `<tr><td>${name}</td><td>${(r.pointsPerSecond / 1e6).toFixed(2)} M</td><td>${r.ms.toFixed(1)}</td><td>${(r.pointsPerSecond / pf).toFixed(2)}×</td></tr>`);
    }
    result.order = grouped ? 'grouped' : 'turning';
    window.document.getElementById('status').textContent =
        `${points} points in ${strokes.length} strokes, median of ${rounds} rounds (${result.order} order)`;
    return result;
}

window.benchResult = run().catch((error) => {
    window.document.getElementById('status').textContent = error.message;
    throw error;
});
