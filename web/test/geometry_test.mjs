// The WebAssembly build tessellates exactly as the native build: the vertices of the golden
// strokes, under every golden configuration, equal those of the native `inkr tessellate` bit for
// bit, and so do those of the 2,000-stroke handwriting workload when it is there.
//
//   node web/test/geometry_test.mjs --inkr build/test/tools/inkr/inkr

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createHash } from 'node:crypto';

import { loadModule, projectRoot } from './wasm_module.mjs';
import { goldenStrokes, goldenConfigurations } from './golden_strokes.mjs';

const inkrIndex = process.argv.indexOf('--inkr');
const inkr = inkrIndex > 0 ? process.argv[inkrIndex + 1] : process.env.INK_INKR;
if (!inkr || !existsSync(inkr)) {
    throw new Error('give the native inkr with --inkr PATH (or INK_INKR)');
}

const M = await loadModule();
const work = mkdtempSync(path.join(tmpdir(), 'ink-web-geometry-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function nativeVertices(inkFile, configuration) {
    const configFile = path.join(work, 'config.json');
    writeFileSync(configFile, JSON.stringify(configuration));
    const out = path.join(work, 'geometry.json');
    execFileSync(inkr, ['tessellate', inkFile, '--config', configFile, '-o', out]);
    const vertices = JSON.parse(readFileSync(out, 'utf8')).geometry.vertices;
    const floats = new Float32Array(vertices.length * 4);
    vertices.forEach((v, k) => floats.set(v, 4 * k));
    return floats;
}

function wasmVertices(text, configuration) {
    const surface = M.createSurface(JSON.stringify(configuration), '');
    assert.equal(M.takeError(), '');
    try {
        surface.load(text, 'strokes.json');
        assert.equal(M.takeError(), '');
        return surface.vertices();
    } finally {
        surface.delete();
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

const scribble = path.join(process.env.INK_SHARED_DATA ?? path.join(projectRoot, '..', 'shared', 'data'), 'scribble.json');
test('scribble.json: wasm vertices hash like native ones', { skip: !existsSync(scribble) && 'no ../shared/data/scribble.json' }, () => {
    const text = readFileSync(scribble, 'utf8');
    for (const configuration of [{ useSmoothing: true }, { useSmoothing: false }]) {
        const hash = (floats) => createHash('sha256').update(new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength)).digest('hex');
        const native = nativeVertices(scribble, configuration);
        const wasm = wasmVertices(text, configuration);
        assert.equal(wasm.length, native.length);
        assert.equal(hash(wasm), hash(native), firstDifference(wasm, native) ?? '');
    }
});
