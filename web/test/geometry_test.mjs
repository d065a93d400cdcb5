// The WebAssembly build tessellates exactly as the native build: the vertices of the golden
// strokes, under every golden configuration, equal those of the native `inkr tessellate` bit for
// bit, and so do those of the generated page of handwriting (3,000 strokes); kept strokes
// (added whole) and live ones (the surface's live stroke extended point by point, as a pen
// feeds it, against `inkr tessellate --live`) alike.
//
//   node web/test/geometry_test.mjs --inkr build/test/tools/inkr/inkr

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createHash } from 'node:crypto';

import { loadModule } from './wasm_module.mjs';
import { goldenStrokes, goldenConfigurations } from './golden_strokes.mjs';

const inkrIndex = process.argv.indexOf('--inkr');
const inkr = inkrIndex > 0 ? process.argv[inkrIndex + 1] : process.env.INK_INKR;
if (!inkr || !existsSync(inkr)) {
    throw new Error('give the native inkr with --inkr PATH (or INK_INKR)');
}

const M = await loadModule();
const work = mkdtempSync(path.join(tmpdir(), 'ink-web-geometry-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function floatsOf(vertices) {
    const floats = new Float32Array(vertices.length * 4);
    vertices.forEach((v, k) => floats.set(v, 4 * k));
    return floats;
}

function nativeGeometry(inkFile, configuration, live) {
    const configFile = path.join(work, 'config.json');
    writeFileSync(configFile, JSON.stringify(configuration));
    const out = path.join(work, 'geometry.json');
    execFileSync(inkr, ['tessellate', inkFile, '--config', configFile, '-o', out, ...(live ? ['--live'] : [])],
                 { maxBuffer: 1 << 26 });
    return JSON.parse(readFileSync(out, 'utf8'));
}

function nativeVertices(inkFile, configuration) {
    return floatsOf(nativeGeometry(inkFile, configuration, false).geometry.vertices);
}

// One Float32Array per stroke: its geometry after the update for its last point.
function nativeLiveVertices(inkFile, configuration) {
    return nativeGeometry(inkFile, configuration, true).geometries.map((g) => floatsOf(g.vertices));
}

// The numbers of a call, put into the module's memory as ink.js does.
function stage(xyp) {
    const at = M.stagePoints(xyp.length);
    M.HEAPF32.set(xyp, at >>> 2);
    return xyp.length;
}

function wasmVertices(text, configuration) {
    const surface = M.createSurface(JSON.stringify(configuration), 0, 0);
    assert.equal(M.takeError(), '');
    try {
        surface.load(text, 'strokes.json');
        assert.equal(M.takeError(), '');
        return surface.vertices();
    } finally {
        surface.delete();
    }
}

// The strokes as the module's reader reads the file (the native reader's code), fed to one
// surface's live stroke a point at a time, as the drawing page does: one array per stroke.
function wasmLiveVertices(text, configuration) {
    const reader = M.createSurface('', 0, 0);
    const surface = M.createSurface(JSON.stringify(configuration), 0, 0);
    assert.equal(M.takeError(), '');
    try {
        reader.load(text, 'strokes.json');
        assert.equal(M.takeError(), '');
        const geometries = [];
        for (let k = 0, n = reader.strokeCount(); k < n; ++k) {
            const stroke = reader.strokeAt(k);
            surface.beginStroke(stroke.id, stroke.width, stroke.color, stroke.highlighter, 1);
            for (let j = 0; j < stroke.points.length; j += 3) {
                surface.extendStroke(stroke.id, stage(stroke.points.subarray(j, j + 3)), 0, 0);
            }
            assert.equal(M.takeError(), '');
            geometries.push(surface.liveVertices(stroke.id));
            surface.cancelStroke(stroke.id);
        }
        return geometries;
    } finally {
        surface.delete();
        reader.delete();
    }
}

// The first vertex whose bits differ, or null.
function firstDifference(a, b) {
    const x = new Uint32Array(a.buffer, a.byteOffset, a.length);
    const y = new Uint32Array(b.buffer, b.byteOffset, b.length);
    for (let k = 0; k < x.length; ++k) {
        if (x[k] !== y[k]) {
            const v = Math.floor(k / 4);
            return `vertex ${v}: wasm ${a.slice(4 * v, 4 * v + 4)}, native ${b.slice(4 * v, 4 * v + 4)}`;
        }
    }
    return null;
}

function firstLiveDifference(wasm, native) {
    if (wasm.length !== native.length) return `${wasm.length} live strokes in wasm, ${native.length} native`;
    for (let k = 0; k < wasm.length; ++k) {
        if (wasm[k].length !== native[k].length) return `stroke ${k}: ${wasm[k].length / 4} vertices in wasm, ${native[k].length / 4} native`;
        const difference = firstDifference(wasm[k], native[k]);
        if (difference !== null) return `stroke ${k}: ${difference}`;
    }
    return null;
}

test('golden strokes: wasm vertices equal native ones bit for bit', () => {
    const file = path.join(work, 'golden.json');
    const text = JSON.stringify(goldenStrokes());
    writeFileSync(file, text);
    for (const configuration of goldenConfigurations) {
        const native = nativeVertices(file, configuration);
        const wasm = wasmVertices(text, configuration);
        assert.ok(native.length > 1000, 'the golden strokes make vertices');
        assert.equal(wasm.length, native.length, JSON.stringify(configuration));
        assert.equal(firstDifference(wasm, native), null, JSON.stringify(configuration));
    }
});

test('golden strokes drawn live: wasm vertices equal native ones bit for bit', () => {
    const file = path.join(work, 'golden.json');
    const text = JSON.stringify(goldenStrokes());
    writeFileSync(file, text);
    for (const configuration of goldenConfigurations) {
        const native = nativeLiveVertices(file, configuration);
        assert.ok(native.reduce((n, v) => n + v.length, 0) > 1000, 'the golden strokes make vertices');
        assert.equal(firstLiveDifference(wasmLiveVertices(text, configuration), native), null, JSON.stringify(configuration));
    }
});

// The page the build generates for the tests (tests/CMakeLists.txt); ctest passes its folder.
const page = path.join(process.env.INK_WORKLOADS ?? '', 'page.json');
test('the handwriting page: wasm vertices hash like native ones', () => {
    const text = readFileSync(page, 'utf8');
    for (const configuration of [{ useSmoothing: true }, { useSmoothing: false }]) {
        const hash = (floats) => createHash('sha256').update(new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength)).digest('hex');
        const native = nativeVertices(page, configuration);
        const wasm = wasmVertices(text, configuration);
        assert.equal(wasm.length, native.length);
        assert.equal(hash(wasm), hash(native), firstDifference(wasm, native) ?? '');
    }
});

test('the handwriting page drawn live: wasm vertices hash like native ones', () => {
    const text = readFileSync(page, 'utf8');
    const hash = (geometries) => {
        const h = createHash('sha256');
        for (const floats of geometries) h.update(new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength));
        return h.digest('hex');
    };
    for (const configuration of [{ useSmoothing: true }, { useSmoothing: false }]) {
        const native = nativeLiveVertices(page, configuration);
        const wasm = wasmLiveVertices(text, configuration);
        assert.equal(hash(wasm), hash(native), firstLiveDifference(wasm, native) ?? '');
    }
});
