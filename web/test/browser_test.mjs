// The web package in a real browser (Debian's Chromium, headless, WebGL 2 on SwiftShader):
// - the sample ink drawn by the page matches `inkr render` of it (edges may move by a pixel);
// - the drawing page takes scripted mouse and touch input: the strokes are saved and found by a
//   hit test;
// - errors arrive as Errors with the library's messages, and many add/remove cycles do not grow
//   the WebAssembly heap;
// - the module's vertices in the browser equal the native ones on the golden strokes, kept
//   (from a file, from a batch, in a module worker) and live.
// Skips, saying why, only when the browser cannot start.
//
//   node web/test/browser_test.mjs --inkr build/test/tools/inkr/inkr

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { launchBrowser } from './browser.mjs';
import { startServer } from './static_server.mjs';
import { readPng, writePng } from './png.mjs';
import { projectRoot } from './wasm_module.mjs';
import { goldenStrokes, goldenConfigurations } from './golden_strokes.mjs';

const inkrIndex = process.argv.indexOf('--inkr');
const inkr = inkrIndex > 0 ? process.argv[inkrIndex + 1] : process.env.INK_INKR;
if (!inkr || !existsSync(inkr)) throw new Error('give the native inkr with --inkr PATH (or INK_INKR)');

const work = mkdtempSync(path.join(tmpdir(), 'ink-web-browser-'));
const { browser, error: launchError } = await launchBrowser();
const skip = launchError ?? false;
if (skip) console.log(`# browser tests skipped: ${launchError}`);
let server = null;
let url = '';

before(async () => {
    if (skip) return;
    ({ server, url } = await startServer());
});
after(async () => {
    await browser?.close();
    server?.close();
    rmSync(work, { recursive: true, force: true });
});

async function openPage(pagePath, viewport = { width: 800, height: 600 }) {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    await page.setViewport(viewport);
    await page.goto(`${url}${pagePath}`, { waitUntil: 'load' });
    return { page, problems };
}

test('hello.json drawn in the page matches inkr render within a pixel of every edge', { skip }, async () => {
    const png = path.join(work, 'hello.png');
    execFileSync(inkr, ['render', path.join(projectRoot, 'examples', 'hello.json'), '-o', png, '--min-width', '0']);
    const native = readPng(readFileSync(png));
    const text = readFileSync(path.join(projectRoot, 'examples', 'hello.json'), 'utf8');
    const { page, problems } = await openPage('/test/page.html');
    const drawn = await page.evaluate(async (text, width, height) => {
        const { createInkSurface } = await import('/src/ink.js');
        const canvas = document.getElementById('c');
        canvas.width = width;
        canvas.height = height;
        const ink = await createInkSurface(canvas);
        ink.loadJSON(text, 'hello.json');
        ink.draw();
        const pixels = ink.readPixels();
        ink.dispose();
        return Array.from(pixels);
    }, text, native.width, native.height);
    await page.close();
    assert.deepEqual(problems, []);
    assert.equal(drawn.length, native.rgba.length);

    const levels = 4;
    const at = (image, x, y) => 4 * (y * native.width + x);
    const close = (a, i, b, j) => [0, 1, 2, 3].every((c) => Math.abs(a[i + c] - b[j + c]) <= levels);
    let differing = 0, unexplained = 0, inked = 0;
    for (let y = 0; y < native.height; ++y) {
        for (let x = 0; x < native.width; ++x) {
            const i = at(native, x, y);
            if (native.rgba[i] !== 255 || native.rgba[i + 1] !== 255 || native.rgba[i + 2] !== 255) ++inked;
            if (close(drawn, i, native.rgba, i)) continue;
            ++differing;
            // The mask: where a pixel differs, each channel must lie within the range the native
            // picture spans in the pixel's 3 x 3 neighbourhood: an edge moved by less than a
            // pixel, or anti-aliased a little differently by another rasterizer.
            let explained = true;
            for (let c = 0; c < 4 && explained; ++c) {
                let lo = 255, hi = 0;
                for (let dy = -1; dy <= 1; ++dy) {
                    for (let dx = -1; dx <= 1; ++dx) {
                        const nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= native.width || ny >= native.height) continue;
                        const v = native.rgba[at(native, nx, ny) + c];
                        lo = Math.min(lo, v);
                        hi = Math.max(hi, v);
                    }
                }
                explained = drawn[i + c] >= lo - levels && drawn[i + c] <= hi + levels;
            }
            if (!explained) ++unexplained;
        }
    }
    const pixels = native.width * native.height;
    if (unexplained > 0 || differing > 0.01 * pixels) {
        const keep = process.env.INK_WEB_TEST_OUTPUT ?? work;
        writeFileSync(path.join(keep, 'hello_browser.png'), writePng(native.width, native.height, Uint8Array.from(drawn)));
        writeFileSync(path.join(keep, 'hello_inkr.png'), readFileSync(png));
        console.log(`# pictures in ${keep}: hello_browser.png, hello_inkr.png`);
    }
    assert.ok(inked > pixels / 50, 'the picture holds ink');
    assert.equal(unexplained, 0, `${unexplained} pixels differ from inkr render beyond a one-pixel edge (${differing} differ at all)`);
    // SwiftShader and llvmpipe anti-alias edges a few levels apart (0.35 % of the pixels when
    // this was written); a stroke a pixel wider or thinner all along would pass the mask but not
    // this.
    assert.ok(differing <= 0.01 * pixels, `${differing} of ${pixels} pixels differ`);
});

test('the drawing page: mouse and touch strokes are kept, saved, found by a hit test and erased', { skip }, async () => {
    const { page, problems } = await openPage('/demo/', { width: 900, height: 700, hasTouch: true });
    await page.evaluate(() => window.demo.ready);
    const box = await page.evaluate(() => {
        const r = document.getElementById('pad').getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
    });
    // A mouse stroke: a horizontal wave across the left half.
    await page.mouse.move(box.x + 100, box.y + 200);
    await page.mouse.down();
    for (let k = 1; k <= 30; ++k) {
        await page.mouse.move(box.x + 100 + 8 * k, box.y + 200 + 20 * Math.sin(k / 4));
    }
    await page.mouse.up();
    // A touch stroke: a vertical line on the right.
    await page.touchscreen.touchStart(box.x + 600, box.y + 100);
    for (let k = 1; k <= 20; ++k) await page.touchscreen.touchMove(box.x + 600, box.y + 100 + 10 * k);
    await page.touchscreen.touchEnd();
    // What the user sees: the page's pixels, through the compositor, after two more frames.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const seen = readPng(await page.screenshot({ clip: { x: box.x, y: box.y, width: 700, height: 400 } }));
    const darkIn = (x0, y0, x1, y1) => {
        let dark = 0;
        for (let y = y0; y < y1; ++y) {
            for (let x = x0; x < x1; ++x) {
                const i = (y * seen.width + x) * 4;
                if (seen.rgba[i] < 128 && seen.rgba[i + 1] < 128 && seen.rgba[i + 2] < 128) ++dark;
            }
        }
        return dark;
    };
    const timings = await page.evaluate(() => window.demo.timings());
    const readout = await page.evaluate(() => new Promise((done) => setTimeout(() => done(document.getElementById('readout').textContent), 600)));

    const result = await page.evaluate(() => {
        const ink = window.demo.ink;
        const saved = JSON.parse(ink.saveJSON());
        return {
            saved,
            pointCount: ink.pointCount,
            inkml: ink.saveInkML(),
            reloaded: (() => {
                // The page's own InkML reader reads back what it wrote.
                const copy = ink.saveInkML();
                ink.loadInkML(copy);
                return JSON.parse(ink.saveJSON()).strokes.map((s) => s.points.length);
            })(),
            mouseHit: ink.hitTest(190, 190, 230, 215),
            touchHit: ink.hitTest(595, 180, 605, 190),
            nothing: ink.hitTest(300, 400, 320, 420),
            pixels: Array.from(ink.readPixels().subarray(0, 4)),
        };
    });
    // The eraser takes the mouse stroke away; undo brings it back.
    await page.click('[data-tool="eraser"]');
    await page.mouse.move(box.x + 210, box.y + 170);
    await page.mouse.down();
    await page.mouse.move(box.x + 210, box.y + 240, { steps: 8 });
    await page.mouse.up();
    const afterErasing = await page.evaluate(() => window.demo.ink.strokes.map((s) => s.id));
    await page.click('#undo');
    const afterUndo = await page.evaluate(() => window.demo.ink.strokes.map((s) => s.id).sort());
    // The simple path: a new surface takes the strokes over in one batch.
    await page.click('#smoothing');
    const afterToggle = await page.evaluate(async () => {
        await window.demo.ready;
        return { ids: window.demo.ink.strokes.map((s) => s.id).sort(), points: window.demo.ink.pointCount };
    });
    await page.close();
    assert.deepEqual(problems, []);
    const strokes = result.saved.strokes;
    assert.deepEqual(afterErasing, [strokes[1].id]);
    assert.deepEqual(afterUndo, strokes.map((s) => s.id).sort());
    assert.deepEqual(afterToggle, { ids: afterUndo, points: result.pointCount });
    assert.equal(strokes.length, 2);
    assert.ok(strokes[0].points.length >= 25, `mouse stroke of ${strokes[0].points.length} points`);
    assert.ok(strokes[1].points.length >= 15, `touch stroke of ${strokes[1].points.length} points`);
    const xs = strokes[0].points.map((p) => p[0]);
    assert.ok(Math.min(...xs) <= 101 && Math.max(...xs) >= 339, `mouse stroke spans ${Math.min(...xs)}..${Math.max(...xs)}`);
    assert.ok(strokes[1].points.every((p) => Math.abs(p[0] - 600) < 1));
    assert.equal(result.pointCount, strokes[0].points.length + strokes[1].points.length);
    assert.deepEqual(result.mouseHit, [strokes[0].id]);
    assert.deepEqual(result.touchHit, [strokes[1].id]);
    assert.deepEqual(result.nothing, []);
    assert.deepEqual(result.pixels, [255, 255, 255, 255], 'the background is white');
    assert.deepEqual(result.reloaded, strokes.map((s) => s.points.length));
    // The native InkML reader takes the saved InkML with the same strokes and points.
    const inkml = path.join(work, 'saved.inkml');
    writeFileSync(inkml, result.inkml);
    const stats = execFileSync(inkr, ['stats', inkml], { encoding: 'utf8' });
    assert.match(stats, /^strokes: 2$/m);
    const total = strokes.reduce((n, s) => n + s.points.length, 0);
    assert.match(stats, new RegExp(`^points: ${total}$`, 'm'));
});

test('errors carry the library\'s messages; add/remove cycles do not grow the heap', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async () => {
        const { createInkSurface, heapBytesInUse, loadInkModule } = await import('/src/ink.js');
        const ink = await createInkSurface(document.getElementById('c'));
        const messageOf = (f) => { try { f(); return null; } catch (e) { return e instanceof Error ? e.message : `not an Error: ${e}`; } };
        const errors = {
            duplicate: (ink.addStroke([[1, 1], [5, 5]], { id: 3 }), messageOf(() => ink.addStroke([[1, 1]], { id: 3 }))),
            notFinite: messageOf(() => ink.addStroke([[1, NaN, 1]])),
            badWidth: messageOf(() => ink.addStroke([[1, 1]], { width: -1 })),
            extendWithoutBegin: messageOf(() => ink.extendStroke([[1, 1]])),
            beginTwice: (ink.beginStroke(), messageOf(() => ink.beginStroke())),
            duplicateInFile: messageOf(() => ink.loadJSON('{"strokes": [{"id": 2, "points": [[1, 2]]}, {"id": 2, "points": [[3, 4]]}]}')),
            badJson: messageOf(() => ink.loadJSON('{"strokes": [{"points": [[1, "x"]]}]}', 'bad.json')),
            badInkml: messageOf(() => ink.loadInkML('<ink><trace>1 2, 3</trace></ink>', 'bad.inkml')),
            badConfiguration: await createInkSurface(document.createElement('canvas'), { dotSegmentCount: 0 }).then(() => null, (e) => e.message),
            batchTwice: messageOf(() => ink.addStrokes([{ points: [[1, 1]], id: 10 }, { points: [[2, 2]], id: 10 }])),
            batchInUse: messageOf(() => ink.addStrokes([{ points: [[1, 1]], id: 11 }, { points: [[2, 2]], id: 3 }])),
            batchNotFinite: messageOf(() => ink.addStrokes([{ points: [[1, 1]] }, { points: [[2, 2], [3, Infinity]] }])),
            batchNotTriples: messageOf(() => ink.addStrokes([{ points: new Float32Array([1, 2, 3, 4]) }])),
            emptyBatch: messageOf(() => ink.addStrokes([])),
            // More numbers than 32-bit memory holds: the staging refuses (address 0) and says why.
            staging: await loadInkModule().then((M) => [M.stagePoints(2 ** 31), M.takeError()]),
        };
        // A refused batch keeps none of its strokes.
        const afterRefusals = ink.strokeCount;
        ink.cancelStroke();
        ink.removeStroke(3);
        const stroke = [];
        for (let k = 0; k < 200; ++k) stroke.push([20 + k, 100 + 30 * Math.sin(k / 10), 0.5 + 0.5 * Math.sin(k / 7)]);
        let cycles = 0;
        const cycle = () => {
            // Stroke by stroke, and in batches, which size a fresh store when the surface is empty.
            const ids = ++cycles % 2 === 0
                ? Array.from({ length: 50 }, () => ink.addStroke(stroke, { width: 3 }))
                : ink.addStrokes(Array.from({ length: 50 }, () => ({ points: stroke, width: 3 })));
            ink.draw();
            ink.hitTest(0, 0, 599, 239);
            for (const id of ids) ink.removeStroke(id);
            ink.draw();
        };
        for (let k = 0; k < 10; ++k) cycle();
        const warm = await heapBytesInUse();
        for (let k = 0; k < 40; ++k) cycle();
        const later = await heapBytesInUse();
        const strokesLeft = ink.strokeCount;
        ink.dispose();
        return { errors, afterRefusals, warm, later, strokesLeft };
    });
    await page.close();
    assert.deepEqual(problems, []);
    assert.deepEqual(result.errors, {
        duplicate: 'stroke id 3 is already in use',
        notFinite: 'point 0 has a value that is not a finite number',
        badWidth: 'a stroke\'s width must be finite and not negative',
        extendWithoutBegin: 'extendStroke without a live stroke (call beginStroke first)',
        beginTwice: 'a live stroke is already being drawn; end or cancel it first',
        duplicateInFile: 'ink.json:/strokes/1/id: id 2 is used by an earlier stroke',
        badJson: result.errors.badJson,
        badInkml: 'bad.inkml: trace 0: point 1 is not 2 explicit numbers',
        badConfiguration: result.errors.badConfiguration,
        batchTwice: 'stroke id 10 is given twice in one batch',
        batchInUse: 'stroke 1 of the batch: stroke id 3 is already in use',
        batchNotFinite: 'stroke 1 of the batch: point 1 has a value that is not a finite number',
        batchNotTriples: 'stroke 0 of the batch: points come as x, y, pressure triples; got 4 numbers',
        emptyBatch: null,
        staging: [0, 'too many numbers for the module\'s memory: 2147483648'],
    });
    assert.equal(result.afterRefusals, 1, 'only the stroke with id 3 is kept');
    assert.match(result.errors.badConfiguration ?? '', /getDotSegmentCount/);
    assert.match(result.errors.badJson ?? '', /^bad\.json:\/strokes\/0\/points\/0\/1: /);
    assert.equal(result.strokesLeft, 0);
    // One leaked stroke would hold its 200 points and some 3,000 vertices (about 50 KiB) per
    // cycle; a few bytes may come from one-time allocations.
    assert.ok(result.later - result.warm < 1024, `heap in use ${result.warm} bytes after 10 cycles, ${result.later} after 50`);
});

test('golden strokes: the module in the browser gives the native vertices bit for bit, kept and live', { skip }, async () => {
    const file = path.join(work, 'golden.json');
    const text = JSON.stringify(goldenStrokes());
    writeFileSync(file, text);
    const { page, problems } = await openPage('/test/page.html');
    for (const configuration of [goldenConfigurations[0], goldenConfigurations[3]]) {
        const configFile = path.join(work, 'config.json');
        writeFileSync(configFile, JSON.stringify(configuration));
        const out = path.join(work, 'geometry.json');
        execFileSync(inkr, ['tessellate', file, '--config', configFile, '-o', out]);
        const native = new Float32Array(JSON.parse(readFileSync(out, 'utf8')).geometry.vertices.flat());
        execFileSync(inkr, ['tessellate', file, '--config', configFile, '-o', out, '--live']);
        // The live strokes' geometries one after another.
        const nativeLive = new Float32Array(JSON.parse(readFileSync(out, 'utf8')).geometries.flatMap((g) => g.vertices.flat()));
        const options = { smoothing: configuration.useSmoothing, sampleSpacing: configuration.getSampleSpacing, dotSegmentCount: configuration.getDotSegmentCount };
        // Read from the file, and given as one batch of strokes.
        const results = await page.evaluate(async (text, options) => {
            const { createInkGeometry } = await import('/src/ink.js');
            const bitsOf = async (fill) => {
                const geometry = await createInkGeometry(options);
                fill(geometry);
                const vertices = geometry.vertices();
                geometry.dispose();
                return Array.from(new Uint32Array(vertices.buffer, vertices.byteOffset, vertices.length));
            };
            // Each stroke drawn live, a point per extendStroke, its geometry taken before the end.
            const live = async () => {
                const geometry = await createInkGeometry(options);
                const parts = [];
                for (const s of JSON.parse(text).strokes) {
                    geometry.beginStroke(s.id, s.width);
                    for (const p of s.points) geometry.extendStroke([p]);
                    parts.push(...new Uint32Array(geometry.liveVertices().buffer));
                    geometry.endStroke();
                }
                geometry.dispose();
                return parts;
            };
            // The same in a module worker (no document there).
            const inWorker = () => new Promise((done) => {
                const worker = new Worker('/test/geometry_worker.js', { type: 'module' });
                worker.onmessage = ({ data }) => { worker.terminate(); done(data.bits ?? [data.error]); };
                worker.onerror = (e) => { worker.terminate(); done([`worker: ${e.message}`]); };
                worker.postMessage({ text, options });
            });
            return {
                loaded: await bitsOf((g) => g.loadJSON(text)),
                batch: await bitsOf((g) => g.addStrokes(JSON.parse(text).strokes)),
                live: await live(),
                worker: await inWorker(),
            };
        }, text, options);
        for (const [how, bits] of Object.entries(results)) {
            const nativeBits = new Uint32Array((how === 'live' ? nativeLive : native).buffer);
            assert.ok(nativeBits.length > 1000, 'the golden strokes make vertices');
            assert.equal(bits.length, nativeBits.length, `${how}: ${bits.length === 1 ? bits[0] : ''}`);
            const first = bits.findIndex((b, k) => b !== nativeBits[k]);
            assert.equal(first, -1, `${how}: first differing float ${first} under ${JSON.stringify(configuration)}`);
        }
    }
    await page.close();
    assert.deepEqual(problems, []);
});
