// Points per second of tessellation: the library (kept strokes, smoothed and simple paths)
// and perfect-freehand's getStroke with its default options, on the same points, medians of
// several rounds in one run. Sets window.benchResult.

import { createInkGeometry } from '../src/ink.js';
import { getStroke } from '/node_modules/perfect-freehand/dist/esm/index.mjs';

const params = new URLSearchParams(location.search);
const rounds = Number(params.get('rounds') ?? 7);
const source = params.get('data') ?? '/data/scribble.json';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function run() {
    const document = await (await fetch(source)).json();
    const strokes = document.strokes.map((s) => ({
        width: s.width ?? 1,
        tuples: s.points.map((p) => [p[0], p[1], p.length > 2 ? p[2] : 1]),
        flat: Float32Array.from(s.points.flatMap((p) => [p[0], p[1], p.length > 2 ? p[2] : 1])),
    }));
    const points = strokes.reduce((n, s) => n + s.tuples.length, 0);

    const ours = async (smoothing) => {
        const times = [];
        let vertices = 0;
        for (let r = 0; r < rounds; ++r) {
            const geometry = await createInkGeometry({ smoothing });
            const start = performance.now();
            strokes.forEach((s, id) => geometry.addStroke(id, s.flat, s.width));
            times.push(performance.now() - start);
            vertices = geometry.vertexCount;
            geometry.dispose();
        }
        return { ms: median(times), vertices };
    };
    const freehand = () => {
        const times = [];
        let outline = 0;
        for (let r = 0; r < rounds; ++r) {
            const start = performance.now();
            let n = 0;
            for (const s of strokes) n += getStroke(s.tuples).length;
            times.push(performance.now() - start);
            outline = n;
        }
        return { ms: median(times), outline };
    };

    const smoothed = await ours(true);
    const simple = await ours(false);
    const pf = freehand();
    const rate = (ms) => points / (ms / 1000);
    const result = {
        strokes: strokes.length, points, rounds,
        smoothed: { ms: smoothed.ms, pointsPerSecond: rate(smoothed.ms), vertices: smoothed.vertices },
        simple: { ms: simple.ms, pointsPerSecond: rate(simple.ms), vertices: simple.vertices },
        perfectFreehand: { ms: pf.ms, pointsPerSecond: rate(pf.ms), outlinePoints: pf.outline },
    };
    result.smoothedRatio = result.smoothed.pointsPerSecond / result.perfectFreehand.pointsPerSecond;
    result.simpleRatio = result.simple.pointsPerSecond / result.perfectFreehand.pointsPerSecond;
    const table = window.document.getElementById('results');
    for (const [name, r] of [['ink_renderer, smoothed', result.smoothed], ['ink_renderer, simple', result.simple], ['perfect-freehand getStroke', result.perfectFreehand]]) {
        table.insertAdjacentHTML('beforeend', `<tr><td>${name}</td><td>${(r.pointsPerSecond / 1e6).toFixed(2)} M</td><td>${r.ms.toFixed(1)}</td></tr>`);
    }
    window.document.getElementById('status').textContent =
        `${points} points in ${strokes.length} strokes, ${rounds} rounds; smoothed ${result.smoothedRatio.toFixed(2)}× and simple ${result.simpleRatio.toFixed(2)}× perfect-freehand's points/s`;
    return result;
}

window.benchResult = run().catch((error) => {
    window.document.getElementById('status').textContent = error.message;
    throw error;
});
