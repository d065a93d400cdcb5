// The web package in a real browser (Debian's Chromium, headless, WebGL 2 on SwiftShader):
// - the sample ink drawn by the page matches `inkr render` of it (edges may move by a pixel);
// - the drawing page takes scripted mouse and touch input: the strokes are saved and found by a
//   hit test;
// - files are read by the host kit's readers, as inkr reads them (an InkML's brush colours draw
//   the same; a refused file gets inkr's message);
// - errors arrive as Errors with the library's messages, and many add/remove cycles do not grow
//   the WebAssembly heap;
// - the module's vertices in the browser equal the native ones on the golden strokes, kept
//   (from a file, from a batch, in a module worker) and live;
// - the boundary: ids, rectangles and argument types refused with our Errors, all or nothing,
//   canvases outside the document; contexts freed by dispose and restored after a loss;
// - hit testing equals inkr's geometric test on a 2,000-stroke page;
// - two touches draw two strokes, and the overlay shows only the live ones;
// - a transparent background shows the page through where there is no ink, the ink premultiplied;
// - an OffscreenCanvas in a worker draws what a canvas in the page draws, and a canvas handed to
//   a worker shows it.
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
const inkrGiven = inkrIndex > 0 ? process.argv[inkrIndex + 1] : process.env.INK_INKR;
const inkr = inkrGiven ? path.resolve(inkrGiven) : inkrGiven;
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

// `inkr render` of the file beside the page's drawing of the same text (loaded by `name`): how
// many pixels differ at all, how many differ beyond what an edge moved by less than a pixel or
// anti-aliased a little differently by another rasterizer explains, and how many hold ink. A
// file without a canvas is drawn at scale 1 with inkr's margin of 16 pixels around the ink.
async function drawnBesideInkr(file, name, label) {
    const png = path.join(work, `${label}.png`);
    execFileSync(inkr, ['render', file, '-o', png, '--min-width', '0', '--scale', '1']);
    const native = readPng(readFileSync(png));
    const text = readFileSync(file, 'utf8');
    const { page, problems } = await openPage('/test/page.html');
    const drawn_ = await page.evaluate(async (text, name, width, height) => {
        const { createInkSurface } = await import('/dist/ink.js');
        const canvas = document.getElementById('c');
        canvas.width = width;
        canvas.height = height;
        const ink = await createInkSurface(canvas);
        const given = ink.load(text, name).given;
        const b = ink.bounds;
        if (!given) ink.setView({ x: b.left - 16, y: b.top - 16, scale: 1 });
        ink.draw();
        const pixels = ink.readPixels();
        const saved = ink.saveJSON();
        ink.dispose();
        return { pixels: Array.from(pixels), saved };
    }, text, name, native.width, native.height);
    await page.close();
    assert.deepEqual(problems, []);
    const drawn = drawn_.pixels;
    assert.equal(drawn.length, native.rgba.length);

    const levels = 4;
    const at = (x, y) => 4 * (y * native.width + x);
    const close = (i) => [0, 1, 2, 3].every((c) => Math.abs(drawn[i + c] - native.rgba[i + c]) <= levels);
    let differing = 0, unexplained = 0, inked = 0;
    for (let y = 0; y < native.height; ++y) {
        for (let x = 0; x < native.width; ++x) {
            const i = at(x, y);
            if (native.rgba[i] !== 255 || native.rgba[i + 1] !== 255 || native.rgba[i + 2] !== 255) ++inked;
            if (close(i)) continue;
            ++differing;
            // Each channel must lie within the range the native picture spans in the pixel's
            // 3 x 3 neighbourhood.
            let explained = true;
            for (let c = 0; c < 4 && explained; ++c) {
                let lo = 255, hi = 0;
                for (let dy = -1; dy <= 1; ++dy) {
                    for (let dx = -1; dx <= 1; ++dx) {
                        const nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= native.width || ny >= native.height) continue;
                        const v = native.rgba[at(nx, ny) + c];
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
        writeFileSync(path.join(keep, `${label}_browser.png`), writePng(native.width, native.height, Uint8Array.from(drawn)));
        writeFileSync(path.join(keep, `${label}_inkr.png`), readFileSync(png));
        console.log(`# pictures in ${keep}: ${label}_browser.png, ${label}_inkr.png`);
    }
    return { differing, unexplained, inked, pixels, saved: drawn_.saved };
}

test('hello.json drawn in the page matches inkr render within a pixel of every edge', { skip }, async () => {
    const { differing, unexplained, inked, pixels } = await drawnBesideInkr(path.join(projectRoot, 'examples', 'hello.json'), 'hello.json', 'hello');
    assert.ok(inked > pixels / 50, 'the picture holds ink');
    assert.equal(unexplained, 0, `${unexplained} pixels differ from inkr render beyond a one-pixel edge (${differing} differ at all)`);
    // SwiftShader and llvmpipe anti-alias edges a few levels apart (0.35 % of the pixels when
    // this was written); a stroke a pixel wider or thinner all along would pass the mask but not
    // this.
    assert.ok(differing <= 0.01 * pixels, `${differing} of ${pixels} pixels differ`);
});

test('InkML in the page is read by the host kit\'s reader: navy and #404080 brushes draw as inkr draws them', { skip }, async () => {
    const file = path.join(work, 'colours.inkml');
    writeFileSync(file, `<ink xmlns="http://www.w3.org/2003/InkML">
  <definitions>
    <brush xml:id="navy"><brushProperty name="width" value="8"/><brushProperty name="color" value="navy"/></brush>
    <brush xml:id="slate"><brushProperty name="width" value="8"/><brushProperty name="color" value="#404080"/></brush>
    <brush xml:id="red"><brushProperty name="width" value="6"/><brushProperty name="color" value="#c00"/></brush>
    <brush xml:id="marker"><brushProperty name="width" value="12"/><brushProperty name="color" value="#ffee00"/><brushProperty name="transparency" value="128"/></brush>
  </definitions>
  <trace brushRef="#navy">20 20, 180 20</trace>
  <trace brushRef="#slate">20 50, 180 50</trace>
  <trace brushRef="#red">20 80, 180 80</trace>
  <trace brushRef="#marker">100 10, 100 90</trace>
</ink>
`);
    const { differing, unexplained, inked, pixels, saved } = await drawnBesideInkr(file, 'colours.inkml', 'colours');
    assert.ok(inked > 800, 'the picture holds ink');
    assert.equal(unexplained, 0, `${unexplained} pixels differ from inkr render beyond a one-pixel edge (${differing} differ at all)`);
    assert.ok(differing <= 0.01 * pixels, `${differing} of ${pixels} pixels differ`);
    // What the page read, saved and drawn by inkr, is what inkr reads from the InkML: the same
    // colour codes, widths and points, byte for byte in the picture (both without a canvas, so
    // that inkr frames them alike).
    const fromPage = path.join(work, 'colours_from_page.json');
    const page = JSON.parse(saved);
    delete page.canvas;
    writeFileSync(fromPage, JSON.stringify(page));
    const pictures = [file, fromPage].map((f, k) => {
        const out = path.join(work, `colours_native_${k}.png`);
        execFileSync(inkr, ['render', f, '-o', out, '--scale', '1']);
        return readFileSync(out);
    });
    assert.ok(pictures[0].equals(pictures[1]), 'inkr draws the page\'s reading as its own');
});

test('load says what the reader could not use: a file of several drawings opens its first and warns', { skip }, async () => {
    const two = ['{"word": "a", "drawing": [[[0, 10, 20], [0, 10, 0]]]}', '{"word": "b", "drawing": [[[5, 15], [5, 15]]]}'].join('\n');
    const { page, problems } = await openPage('/test/page.html');
    const loaded = await page.evaluate(async (two, plain) => {
        const { createInkSurface } = await import('/dist/ink.js');
        const ink = await createInkSurface(document.getElementById('c'));
        const several = ink.load(two, 'two.ndjson');
        const strokes = ink.strokes.length;
        const one = ink.load(plain, 'hello.json');
        ink.dispose();
        return { several, strokes, one };
    }, two, readFileSync(path.join(projectRoot, 'examples', 'hello.json'), 'utf8'));
    await page.close();
    assert.deepEqual(problems, []);
    assert.equal(loaded.strokes, 1, 'the first drawing');
    assert.equal(loaded.several.warnings.length, 1, JSON.stringify(loaded.several));
    assert.match(loaded.several.warnings[0], /two\.ndjson.*2/);
    assert.deepEqual(loaded.one.warnings, []);
    assert.equal(loaded.one.given, true);
});

test('load takes a file\'s bytes: a gzip Xournal++ page unpacked by the browser gives inkr\'s strokes; packed, it is named', { skip }, async () => {
    const file = path.join(projectRoot, 'tests', 'data', 'real', 'xournalpp_load_strokes.xopp');
    const native = Number(/^strokes: (\d+)$/m.exec(execFileSync(inkr, ['stats', file], { encoding: 'utf8' }))[1]);
    const { page, problems } = await openPage('/test/page.html');
    const read = await page.evaluate(async (packed) => {
        const { createInkSurface } = await import('/dist/ink.js');
        const ink = await createInkSurface(document.getElementById('c'));
        const bytes = new Uint8Array(packed);
        let refused = null;
        try {
            ink.load(bytes.buffer, 'page.xopp');
        } catch (error) {
            refused = error.message;
        }
        const unpacked = new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
        ink.load(unpacked, 'page.xopp');
        const strokes = ink.strokes.length;
        let typed = null;
        try {
            ink.load(42);
        } catch (error) {
            typed = `${error.name}: ${error.message}`;
        }
        ink.dispose();
        return { refused, strokes, typed };
    }, Array.from(readFileSync(file)));
    await page.close();
    assert.deepEqual(problems, []);
    assert.equal(read.strokes, native);
    assert.match(read.refused ?? '', /gzip/i);
    assert.match(read.typed ?? '', /^TypeError: load takes the file's text as a string or its bytes/);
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
    // Prediction is on by default; its toggle turns it off for the strokes that follow.
    const prediction = [await page.evaluate(() => window.demo.ink.input.prediction)];
    await page.click('#prediction');
    prediction.push(await page.evaluate(() => window.demo.ink.input.prediction));
    await page.click('#prediction');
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
    assert.deepEqual(prediction, [true, false], 'prediction on by default, off after the toggle');
    assert.equal(strokes.length, 2);
    assert.ok(strokes[0].points.length >= 25, `mouse stroke of ${strokes[0].points.length} points`);
    assert.ok(strokes[1].points.length >= 15, `touch stroke of ${strokes[1].points.length} points`);
    // The pen went from 100 to 340; the input pipeline's jitter filter may end up to about 1.5 px
    // behind a fast pen (more when the events come unevenly, as on a loaded machine).
    const xs = strokes[0].points.map((p) => p[0]);
    assert.ok(Math.min(...xs) <= 101 && Math.max(...xs) >= 338, `mouse stroke spans ${Math.min(...xs)}..${Math.max(...xs)}`);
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
    // An InkML file the host kit's reader refuses, and what inkr says of it.
    const badInkml = '<ink><trace>1 2, 3</trace></ink>';
    writeFileSync(path.join(work, 'bad.inkml'), badInkml);
    let nativeBadInkml = null;
    try {
        execFileSync(inkr, ['stats', 'bad.inkml'], { cwd: work, stdio: 'pipe' });
    } catch (error) {
        nativeBadInkml = error.stderr.toString().trim().replace(/^inkr: /, '');
    }
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async (badInkml) => {
        const { createInkSurface, heapBytesInUse, loadInkModule } = await import('/dist/ink.js');
        const ink = await createInkSurface(document.getElementById('c'));
        const messageOf = (f) => { try { f(); return null; } catch (e) { return e instanceof Error ? e.message : `not an Error: ${e}`; } };
        const errors = {
            duplicate: (ink.addStroke([[1, 1], [5, 5]], { id: 3 }), messageOf(() => ink.addStroke([[1, 1]], { id: 3 }))),
            notFinite: messageOf(() => ink.addStroke([[1, NaN, 1]])),
            badWidth: messageOf(() => ink.addStroke([[1, 1]], { width: -1 })),
            extendWithoutBegin: messageOf(() => ink.extendStroke([[1, 1]])),
            // Two live strokes (two pointers): a call must say which.
            twoLive: (ink.beginStroke(), ink.beginStroke(), messageOf(() => ink.extendStroke([[1, 1]]))),
            duplicateInFile: messageOf(() => ink.loadJSON('{"strokes": [{"id": 2, "points": [[1, 2]]}, {"id": 2, "points": [[3, 4]]}]}')),
            badJson: messageOf(() => ink.loadJSON('{"strokes": [{"points": [[1, "x"]]}]}', 'bad.json')),
            badInkml: messageOf(() => ink.loadInkML(badInkml, 'bad.inkml')),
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
        for (const id of ink.liveStrokes) ink.cancelStroke(id);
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
    }, badInkml);
    await page.close();
    assert.match(nativeBadInkml ?? '', /^bad\.inkml:/, 'inkr refuses the InkML too');
    assert.deepEqual(problems, []);
    assert.deepEqual(result.errors, {
        duplicate: 'stroke id 3 is already in use',
        notFinite: 'point 0 has a value that is not a finite number',
        badWidth: 'a stroke width is a finite number not below 0, not -1',
        extendWithoutBegin: 'extendStroke without a live stroke (call beginStroke first)',
        twoLive: 'extendStroke: 2 strokes are live; name the one meant',
        duplicateInFile: 'ink.json:/strokes/1/id: id 2 is used by an earlier stroke',
        badJson: result.errors.badJson,
        // The host kit's reader, word for word as inkr says it.
        badInkml: nativeBadInkml,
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
            const { createInkGeometry } = await import('/dist/ink.js');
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

// A page of many strokes with widths and a canvas, the same in the browser and for inkr.
function strokePage(count, seed = 7) {
    let state = seed;
    const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
    const strokes = [];
    for (let k = 0; k < count; ++k) {
        const x = 20 + random() * 1160, y = 20 + random() * 700, turn = random() * 6.28;
        const points = [];
        for (let j = 0; j < 12; ++j) {
            points.push([+(x + 4 * j * Math.cos(turn + j / 5)).toFixed(2), +(y + 4 * j * Math.sin(turn + j / 5)).toFixed(2), +(0.3 + 0.7 * random()).toFixed(2)]);
        }
        strokes.push({ id: k, width: +(0.5 + 2.5 * random()).toFixed(2), points });
    }
    return { canvas: { width: 1200, height: 740 }, strokes };
}

test('the boundary: ids, rectangles, types, all or nothing, contexts', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async () => {
        const { createInkSurface, largestStrokeId } = await import('/dist/ink.js');
        const canvas = document.getElementById('c');
        const ink = await createInkSurface(canvas);
        const refusal = (f) => {
            try { f(); return null; } catch (e) { return { name: e.name, message: e.message, ours: e instanceof Error && e.name !== 'BindingError' }; }
        };
        const ids = () => ink.strokes.map((s) => s.id);
        for (let k = 0; k < 8; ++k) ink.addStroke([[10 + 20 * k, 10], [20 + 20 * k, 30]], { width: 2 });
        const before = ids();
        const idCases = {};
        for (const [name, id] of Object.entries({ minusOne: -1, wraps: 2 ** 32 + 7, fraction: 3.9, text: '3', nan: NaN, top: 2 ** 32 - 1 })) {
            idCases[name] = [refusal(() => ink.removeStroke(id)), refusal(() => ink.addStroke([[1, 1]], { id }))];
        }
        const idsAfterRefusals = ids();
        // The largest id, then strokes without an id: they take free ids below it.
        ink.addStroke([[5, 5]], { id: largestStrokeId });
        const defaults = [ink.addStroke([[6, 6]]), ink.beginStroke(), ...ink.addStrokes([{ points: [[7, 7]] }, { points: [[8, 8]] }])];
        ink.cancelStroke();
        ink.clear();
        const afterClear = ink.addStroke([[9, 9]]);
        ink.clear();
        for (let k = 0; k < 8; ++k) ink.addStroke([[10 + 20 * k, 10], [20 + 20 * k, 30]], { width: 2 });
        const rectangles = {
            infinite: refusal(() => ink.hitTest(0, 0, Infinity, Infinity)),
            nan: refusal(() => ink.hitTest(0, NaN, 5, 5)),
            text: refusal(() => ink.hitTest('0', 0, 5, 5)),
            huge: ink.hitTest(0, 0, 3e9, 3e9),
            reversed: ink.hitTest(35, 35, 5, 5),
            empty: ink.hitTest(300, 100, 310, 110),
        };
        const types = {
            loadNumber: refusal(() => ink.loadJSON(42)),
            loadName: refusal(() => ink.loadJSON('{}', 7)),
            points: refusal(() => ink.addStroke('points')),
            options: refusal(() => ink.addStroke([[1, 1]], 'red')),
            width: refusal(() => ink.addStroke([[1, 1]], { width: '2' })),
            color: refusal(() => ink.addStroke([[1, 1]], { color: 'toString' })),
            batch: refusal(() => ink.addStrokes({})),
            notCanvas: await createInkSurface({}).then(() => null, (e) => ({ name: e.name, message: e.message })),
            twoD: await (() => { const c = document.createElement('canvas'); c.getContext('2d'); return createInkSurface(c); })().then(() => null, (e) => e.message),
            view: refusal(() => ink.setView({ scale: 0 })),
        };
        // A file that cannot be read, or gives an id above the largest, changes nothing.
        const kept = ids();
        const badFile = refusal(() => ink.loadJSON('{"strokes": [{"points": [[1, 2]]}, {"points": [[1, "x"]]}]}', 'bad.json'));
        const topInFile = refusal(() => ink.loadJSON(`{"strokes": [{"id": ${2 ** 32 - 1}, "points": [[1, 2]]}]}`, 'top.json'));
        const unchanged = JSON.stringify(ids()) === JSON.stringify(kept);
        // 200,000 strokes from a file: no stack overflow, and the next id follows them.
        const many = JSON.stringify({ strokes: Array.from({ length: 200000 }, (_, k) => ({ id: k, points: [[k % 600, (k / 600) % 240]] })) });
        const loaded = refusal(() => ink.loadJSON(many, 'many.json'));
        const manyCount = ink.strokeCount;
        const nextAfterMany = ink.addStroke([[1, 1]]);
        ink.clear();
        // A canvas outside the document serves as well as one in it.
        const detached = document.createElement('canvas');
        detached.width = 40;
        detached.height = 40;
        const off = await createInkSurface(detached);
        off.addStroke([[5, 20], [35, 20]], { width: 4 });
        const offPixels = off.readPixels();
        const offInked = offPixels[4 * (20 * 40 + 20)] < 128;
        off.dispose();
        const disposedAgain = refusal(() => off.addStroke([[1, 1]]));
        const reuse = await createInkSurface(detached).then(() => null, (e) => e.message);
        ink.dispose();
        return { before, idCases, idsAfterRefusals, defaults, afterClear, rectangles, types, badFile, topInFile, unchanged, loaded, manyCount, nextAfterMany, offInked, disposedAgain, reuse };
    });
    await page.close();
    assert.deepEqual(problems, []);
    const range = (value) => ({ name: 'RangeError', message: `a stroke id is an integer from 0 to 4294967294, not ${value}`, ours: true });
    assert.deepEqual(result.idCases, {
        minusOne: [range('-1'), range('-1')],
        wraps: [range('4294967303'), range('4294967303')],
        fraction: [range('3.9'), range('3.9')],
        text: [range('"3"'), range('"3"')],
        nan: [range('NaN'), range('NaN')],
        top: [range('4294967295'), range('4294967295')],
    });
    assert.deepEqual(result.idsAfterRefusals, result.before);
    assert.deepEqual(result.defaults, [0 + 8, 9, 10, 11].map((id) => id), 'default ids after the largest wrap to the free ones');
    assert.equal(result.afterClear, 0);
    assert.equal(result.rectangles.infinite.name, 'RangeError');
    assert.match(result.rectangles.infinite.message, /hitTest's x2 is a finite number, not Infinity/);
    assert.equal(result.rectangles.nan.name, 'RangeError');
    assert.equal(result.rectangles.text.name, 'RangeError');
    assert.deepEqual(result.rectangles.huge, [0, 1, 2, 3, 4, 5, 6, 7]);
    assert.deepEqual(result.rectangles.reversed, [0, 1]);
    assert.deepEqual(result.rectangles.empty, []);
    assert.deepEqual(result.types.loadNumber, { name: 'TypeError', message: 'loadJSON takes the file\'s text as a string or its bytes, not 42', ours: true });
    assert.equal(result.types.loadName.name, 'TypeError');
    assert.equal(result.types.points.name, 'TypeError');
    assert.equal(result.types.options.name, 'TypeError');
    assert.equal(result.types.width.name, 'RangeError');
    assert.equal(result.types.color.name, 'RangeError');
    assert.equal(result.types.batch.name, 'TypeError');
    assert.equal(result.types.notCanvas.name, 'TypeError');
    assert.match(result.types.notCanvas.message, /the canvas is an HTMLCanvasElement or an OffscreenCanvas/);
    assert.match(result.types.twoD, /already has a context of another kind/);
    assert.equal(result.types.view.name, 'RangeError');
    assert.match(result.badFile.message, /^bad\.json:\/strokes\/1\/points\/0\/1: /);
    assert.match(result.topInFile.message, /^top\.json:\/strokes\/0\/id: id 4294967295 is above the largest stroke id 4294967294$/);
    assert.ok(result.unchanged, 'a refused file leaves the strokes as they were');
    assert.equal(result.loaded, null);
    assert.equal(result.manyCount, 200000);
    assert.equal(result.nextAfterMany, 200000);
    assert.ok(result.offInked, 'a canvas outside the document draws');
    assert.equal(result.disposedAgain.message, 'the ink surface was disposed');
    assert.match(result.reuse, /WebGL context is lost/);
});

test('contexts: dispose frees them at once, a lost context is restored with the ink drawn again', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async () => {
        const { createInkSurface } = await import('/dist/ink.js');
        const canvas = document.getElementById('c');
        const ink = await createInkSurface(canvas);
        ink.addStroke([[20, 40], [200, 40]], { width: 4 });
        const inkedAt = (pixels, x, y) => pixels[4 * (y * canvas.width + x)] < 128;
        let lostEvents = 0;
        canvas.addEventListener('webglcontextlost', () => ++lostEvents);
        // More surfaces made and disposed than the browser keeps contexts alive at once.
        for (let k = 0; k < 24; ++k) {
            const c = document.createElement('canvas');
            const other = await createInkSurface(c);
            other.addStroke([[1, 1], [9, 9]]);
            other.draw();
            other.dispose();
        }
        const afterCycles = { lost: lostEvents, inked: inkedAt(ink.readPixels(), 100, 40) };
        // Lose the context, keep working, get it back.
        const control = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
        const lost = new Promise((done) => canvas.addEventListener('webglcontextlost', done, { once: true }));
        control.loseContext();
        await lost;
        // The browser allows a restore only once the lost event's dispatch is over.
        await new Promise((done) => setTimeout(done, 0));
        const whileLost = { contextLost: ink.contextLost, id: ink.addStroke([[20, 120], [200, 120]], { width: 4 }) };
        ink.draw();
        const restored = new Promise((done) => canvas.addEventListener('webglcontextrestored', done, { once: true }));
        control.restoreContext();
        await restored;
        const pixels = ink.readPixels();
        const afterRestore = { contextLost: ink.contextLost, first: inkedAt(pixels, 100, 40), second: inkedAt(pixels, 100, 120), blank: inkedAt(pixels, 100, 200) };
        ink.dispose();
        return { afterCycles, whileLost, afterRestore };
    });
    await page.close();
    assert.deepEqual(problems, []);
    assert.deepEqual(result.afterCycles, { lost: 0, inked: true });
    assert.deepEqual(result.whileLost, { contextLost: true, id: 1 });
    assert.deepEqual(result.afterRestore, { contextLost: false, first: true, second: true, blank: false });
});

test('hit testing equals the native geometric test on a 2,000-stroke page', { skip }, async () => {
    const file = path.join(work, 'page.json');
    const ink = strokePage(2000);
    writeFileSync(file, JSON.stringify(ink));
    const rectangles = [[100, 100, 110, 110], [0, 0, 40, 40], [600, 300, 602, 301], [500, 200, 800, 260], [1190, 730, 1199, 739], [300, 500, 300, 500]];
    const native = rectangles.map((r) => JSON.parse(execFileSync(inkr, ['hit', file, '--all', '--json', '--scale', '1', '--min-width', '0', '--rect', r.join(',')], { encoding: 'utf8' })));
    const { page, problems } = await openPage('/test/page.html');
    const browser = await page.evaluate(async (text, rectangles) => {
        const { createInkSurface } = await import('/dist/ink.js');
        const canvas = document.getElementById('c');
        canvas.width = 1200;
        canvas.height = 740;
        const ink = await createInkSurface(canvas);
        ink.loadJSON(text, 'page.json');
        // inkr's pixel rectangles include their last row and column: the area reaches one further.
        const found = rectangles.map(([x1, y1, x2, y2]) => ink.hitTest(x1, y1, x2 + 1, y2 + 1));
        const start = performance.now();
        let rounds = 0;
        while (performance.now() - start < 200) {
            ink.hitTest(600, 300, 612, 312);
            ++rounds;
        }
        const perHitMs = (performance.now() - start) / rounds;
        ink.dispose();
        return { found, perHitMs };
    }, JSON.stringify(ink), rectangles);
    await page.close();
    assert.deepEqual(problems, []);
    assert.ok(native.some((ids) => ids.length > 3), 'the rectangles find strokes');
    assert.deepEqual(browser.found, native);
    console.log(`# hit test on 2,000 strokes: ${browser.perHitMs.toFixed(3)} ms`);
});

test('two touches draw two strokes; the overlay shows only the live ones', { skip }, async () => {
    const { page, problems } = await openPage('/demo/', { width: 900, height: 700, hasTouch: true });
    await page.evaluate(() => window.demo.ready);
    const box = await page.evaluate(() => {
        const r = document.getElementById('pad').getBoundingClientRect();
        return { x: r.left, y: r.top };
    });
    const session = await page.createCDPSession();
    const touch = (type, points) => session.send('Input.dispatchTouchEvent', {
        type, touchPoints: points.map(([x, y], id) => ({ x: box.x + x, y: box.y + y, id, radiusX: 1, radiusY: 1, force: 0.5 })),
    });
    await touch('touchStart', [[100, 100], [400, 300]]);
    for (let k = 1; k <= 15; ++k) await touch('touchMove', [[100 + 10 * k, 100], [400, 300 + 8 * k]]);
    const whileDrawing = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => {
        const live = window.demo.ink.liveStrokes.length;
        const overlay = document.getElementById('overlay');
        const gl = overlay.getContext('webgl2');
        const pixel = new Uint8Array(4);
        // Row 0 of WebGL's read is the bottom: a pixel on the first finger's line.
        gl.readPixels(150 * overlay.width / overlay.clientWidth, overlay.height - 100 * overlay.height / overlay.clientHeight, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        done({ live, overlayAlpha: pixel[3], kept: window.demo.ink.strokeCount });
    })));
    await touch('touchEnd', []);
    const after = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
        const overlay = document.getElementById('overlay');
        const gl = overlay.getContext('webgl2');
        const pixel = new Uint8Array(4);
        gl.readPixels(150 * overlay.width / overlay.clientWidth, overlay.height - 100 * overlay.height / overlay.clientHeight, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        done({ strokes: window.demo.ink.strokes.map((s) => s.points.map((p) => [Math.round(p[0]), Math.round(p[1])])), live: window.demo.ink.liveStrokes.length, overlayAlpha: pixel[3] });
    }))));
    await page.close();
    assert.deepEqual(problems, []);
    assert.equal(whileDrawing.live, 2, 'one live stroke per finger');
    assert.equal(whileDrawing.kept, 0);
    assert.ok(whileDrawing.overlayAlpha > 128, 'the overlay shows the live stroke');
    assert.equal(after.live, 0);
    assert.equal(after.overlayAlpha, 0, 'the overlay is clear once the strokes are kept');
    assert.equal(after.strokes.length, 2);
    const ratio = after.strokes[0][0][0] / 100;
    const horizontal = after.strokes.find((s) => s.every((p) => Math.abs(p[1] - 100 * ratio) <= 1));
    const vertical = after.strokes.find((s) => s.every((p) => Math.abs(p[0] - 400 * ratio) <= 1));
    assert.ok(horizontal && vertical, `each finger's stroke stays on its own line: ${JSON.stringify(after.strokes)}`);
});

test('pressure people can see: a pen at 0.1, 0.5 and 0.8 draws three widths, the mean one the nominal width', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async () => {
        const { createInkSurface } = await import('/dist/ink.js');
        const canvas = document.getElementById('c');
        const ink = await createInkSurface(canvas);
        const rect = canvas.getBoundingClientRect();
        const event = (x, y, pressure, time, pointerType = 'pen') => {
            const e = new PointerEvent('pointermove', { clientX: rect.left + x, clientY: rect.top + y, pressure, pointerType });
            Object.defineProperty(e, 'timeStamp', { value: time });
            return e;
        };
        const rows = { 0.1: 40, 0.5: 100, 0.8: 160 };
        for (const [pressure, y] of Object.entries(rows)) {
            const id = ink.beginStroke({ width: 4 });
            for (let k = 0; k <= 20; ++k) ink.extendStroke(event(50 + 20 * k, y, Number(pressure), 8 * k), id);
            ink.endStroke(id);
        }
        // A mouse: slow, then fast, pressure from speed.
        const mouse = ink.beginStroke({ width: 4 });
        for (let k = 0; k <= 20; ++k) ink.extendStroke(event(460 + (k < 10 ? 2 * k : 20 + 12 * (k - 10)), 210, 0.5, 10 * k, 'mouse'), mouse);
        ink.endStroke(mouse);
        const pixels = ink.readPixels();
        const inkedRun = (x, y0, y1) => {
            let n = 0;
            for (let y = y0; y < y1; ++y) if (pixels[4 * (y * canvas.width + x)] < 128) ++n;
            return n;
        };
        const widths = Object.fromEntries(Object.entries(rows).map(([p, y]) => [p, inkedRun(250, y - 20, y + 20)]));
        const factors = ink.strokes.slice(0, 3).map((s) => s.points[10][2]);
        // The points nearest a place of the slow part and of the fast one (before the end taper).
        const factorAt = (x) => ink.strokes[3].points.reduce((a, b) => (Math.abs(b[0] - x) < Math.abs(a[0] - x) ? b : a))[2];
        const [slow, fast] = [factorAt(476), factorAt(570)];
        ink.dispose();
        return { widths, factors, slow, fast };
    });
    await page.close();
    assert.deepEqual(problems, []);
    const { widths } = result;
    assert.ok(widths['0.1'] < widths['0.5'] && widths['0.5'] < widths['0.8'], `widths ${JSON.stringify(widths)}`);
    // Nominal half width 4 at the mean pressure: 8 pixels across, give or take the anti-aliasing.
    assert.ok(Math.abs(widths['0.5'] - 8) <= 1, `the mean pressure draws ${widths['0.5']} px, not 8`);
    assert.ok(result.factors.every((f) => f >= 0.8), 'every factor lies above the library\'s floor');
    assert.ok(result.slow > result.fast, `a slow mouse draws wider than a fast one (${result.slow} vs ${result.fast})`);
});

test('prediction: the tail is drawn ahead of the pen on the overlay and gone at pen-up, the kept stroke the same as without it', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async () => {
        const { createInkSurface } = await import('/dist/ink.js');
        // Two surfaces, each a canvas and an overlay at 1:1, fed the same events: one predicts.
        const make = async (prediction) => {
            const pair = ['dry', 'overlay'].map(() => {
                const c = document.createElement('canvas');
                c.width = 400;
                c.height = 120;
                c.style.cssText = 'position: absolute; left: 0; top: 0; width: 400px; height: 120px';
                document.body.append(c);
                return c;
            });
            const ink = await createInkSurface(pair[0], { overlay: pair[1], input: { prediction } });
            return { ink, overlay: pair[1] };
        };
        const sides = [await make(true), await make(false)];
        const rect = sides[0].ink.canvas.getBoundingClientRect();
        // A pen along y = 60 at 0.5 px/ms by the clock: the events' own timestamps (the page's
        // clock) say where the pen is, however the timers run.
        const t0 = performance.now();
        const event = (type) => {
            const time = performance.now();
            const e = new PointerEvent(type, { clientX: rect.left + 20 + 0.5 * (time - t0), clientY: rect.top + 60, pressure: 0.5, pointerType: 'pen' });
            Object.defineProperty(e, 'timeStamp', { value: time });
            return e;
        };
        const alphaAt = (canvas, x, y) => {
            const gl = canvas.getContext('webgl2');
            const pixel = new Uint8Array(4);
            gl.readPixels(Math.round(x), canvas.height - 1 - Math.round(y), 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
            return pixel[3];
        };
        const ids = sides.map(({ ink }) => ink.beginStroke({ width: 2 }));
        const frames = [];
        // Twenty events at least; then the pen lifts right after a frame whose tail reaches 8 px
        // ahead of it, so that the kept stroke ends where that tail began.
        let best = null;
        for (let k = 0; k < 80 && best === null; ++k) {
            const e = event(k === 0 ? 'pointerdown' : 'pointermove');
            const penX = e.clientX - rect.left;
            sides.forEach(({ ink }, s) => { ink.extendStroke(e, ids[s]); ink.draw(); });
            const tails = sides.map(({ ink }, s) => ink.liveTail(ids[s]));
            const tip = tails[0].points.length > 0 ? tails[0].points[tails[0].points.length - 1][0] : null;
            frames.push({ predicted: tails[0].predicted, predictedOff: tails[1].predicted, ahead: tip === null ? 0 : tip - penX });
            // The overlay a little short of the predicted tip: ink on the predicting side only.
            if (k >= 20 && tails[0].predicted > 0 && tip - penX > 8) {
                const x = penX + 0.75 * (tip - penX);
                best = { ahead: tip - penX, x, alpha: sides.map(({ overlay }) => alphaAt(overlay, x, 60)) };
            } else {
                await new Promise((done) => setTimeout(done, 8));
            }
        }
        sides.forEach(({ ink }, s) => { ink.endStroke(ids[s]); ink.draw(); });
        const kept = sides.map(({ ink }) => ink.strokes);
        const afterUp = best === null ? null : {
            overlay: sides.map(({ overlay }) => alphaAt(overlay, best.x, 60)),
            dry: sides.map(({ ink }) => { const p = ink.readPixels(); return p[4 * (60 * 400 + Math.round(best.x)) + 3] === 255 && p[4 * (60 * 400 + Math.round(best.x))] < 128; }),
            tailAfterEnd: (() => { try { sides[0].ink.liveTail(ids[0]); return null; } catch (e) { return e.message; } })(),
        };
        const pictures = sides.map(({ ink }) => Array.from(ink.readPixels()));
        const samePicture = pictures[0].every((v, i) => v === pictures[1][i]);
        // Bit for bit: the kept points of both sides as their float bits.
        const bits = (strokes) => strokes.map((s) => ({ ...s, points: Array.from(new Uint32Array(Float32Array.from(s.points.flat()).buffer)) }));
        for (const { ink } of sides) ink.dispose();
        return { frames, best, afterUp, kept: kept.map(bits), keptX: kept[0][0].points.map((p) => p[0]), samePicture };
    });
    await page.close();
    assert.deepEqual(problems, []);
    const predictedFrames = result.frames.filter((f) => f.predicted > 0).length;
    assert.ok(predictedFrames >= 5, `the tail was predicted in ${predictedFrames} of ${result.frames.length} frames`);
    assert.ok(result.frames.every((f) => f.predictedOff === 0), 'no prediction with prediction off');
    assert.equal(result.frames[0].predicted, 0, 'no prediction at pen-down');
    assert.notEqual(result.best, null, `a tail reached 8 px ahead of the pen: ${JSON.stringify(result.frames)}`);
    assert.ok(result.best.alpha[0] > 128 && result.best.alpha[1] === 0,
        `ahead of the pen the predicting overlay shows ink and the other none: ${JSON.stringify(result.best)}`);
    assert.deepEqual(result.afterUp.overlay, [0, 0], 'the overlays are clear after pen-up');
    assert.deepEqual(result.afterUp.dry, [false, false], 'the kept ink does not reach where the tail was');
    assert.match(result.afterUp.tailAfterEnd, /liveTail: stroke \d+ is not live/);
    assert.deepEqual(result.kept[0], result.kept[1], 'the kept stroke is the same with prediction and without, bit for bit');
    assert.ok(result.samePicture, 'the kept ink draws the same bytes with prediction and without');
    assert.ok(result.keptX.length > 20);
});

test('input options are checked at the boundary: RangeError or TypeError naming the value, nothing changed', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async () => {
        const { createInkSurface } = await import('/dist/ink.js');
        const refusal = (f) => {
            try { f(); return null; } catch (e) { return { name: e.name, message: e.message }; }
        };
        const cases = {
            notObject: 'on',
            prediction: { prediction: 'yes' },
            latency: { latencyMs: -1 },
            latencyText: { latencyMs: '16' },
            frame: { frameMs: 0 },
            unknown: { latency: 5 },
            filter: { filter: 3 },
            filterBeta: { filter: { beta: NaN } },
            filterUnknown: { filter: { cutoff: 1 } },
            taper: { taper: 'long' },
            taperStart: { taper: { start: -2 } },
            taperEnd: { taper: { end: Infinity } },
        };
        const canvas = document.getElementById('c');
        const ink = await createInkSurface(canvas, { input: { prediction: false, taper: false, filter: { beta: 0.3 } } });
        const refused = Object.fromEntries(Object.entries(cases).map(([name, input]) => [name, refusal(() => ink.setInput(input))]));
        const inForce = ink.input;
        const atCreation = await createInkSurface(document.createElement('canvas'), { input: { latencyMs: NaN } })
            .then(() => null, (e) => ({ name: e.name, message: e.message }));
        // The settings before the refusals hold: no taper (the first point keeps its factor).
        const rect = canvas.getBoundingClientRect();
        const id = ink.beginStroke({ width: 3 });
        for (let k = 0; k < 10; ++k) {
            const e = new PointerEvent('pointermove', { clientX: rect.left + 10 + 5 * k, clientY: rect.top + 10, pressure: 0.5, pointerType: 'pen' });
            Object.defineProperty(e, 'timeStamp', { value: 10 * k });
            ink.extendStroke(e, id);
        }
        ink.endStroke(id);
        const factors = ink.strokes[0].points.map((p) => p[2]);
        ink.dispose();
        return { refused, atCreation, factors, inForce };
    });
    await page.close();
    assert.deepEqual(problems, []);
    const r = result.refused;
    assert.deepEqual(r.notObject, { name: 'TypeError', message: 'setInput takes an options object, not "on"' });
    assert.deepEqual(r.prediction, { name: 'TypeError', message: 'input.prediction is true or false, not "yes"' });
    assert.deepEqual(r.latency, { name: 'RangeError', message: 'input.latencyMs is a finite number not below 0, not -1' });
    assert.deepEqual(r.latencyText, { name: 'RangeError', message: 'input.latencyMs is a finite number, not "16"' });
    assert.deepEqual(r.frame, { name: 'RangeError', message: 'input.frameMs is a finite number above 0, not 0' });
    assert.equal(r.unknown.name, 'TypeError');
    assert.match(r.unknown.message, /unknown option "latency"/);
    assert.deepEqual(r.filter, { name: 'TypeError', message: 'input.filter is true, false or { minCutoffHz, beta, derivativeCutoffHz }, not 3' });
    assert.deepEqual(r.filterBeta, { name: 'RangeError', message: 'input.filter.beta is a finite number, not NaN' });
    assert.match(r.filterUnknown.message, /input\.filter: unknown option "cutoff"/);
    assert.deepEqual(r.taper, { name: 'TypeError', message: 'input.taper is false or { start, end }, not "long"' });
    assert.deepEqual(r.taperStart, { name: 'RangeError', message: 'input.taper.start is a finite number not below 0, not -2' });
    assert.deepEqual(r.taperEnd, { name: 'RangeError', message: 'input.taper.end is a finite number, not Infinity' });
    assert.deepEqual(result.atCreation, { name: 'RangeError', message: 'input.latencyMs is a finite number, not NaN' });
    assert.deepEqual(result.inForce, {
        prediction: false, frameMs: 1000 / 60, latencyMs: 1000 / 60,
        filter: { minCutoffHz: 2, beta: 0.3, derivativeCutoffHz: 20 }, taper: { start: 0, end: 0 },
    });
    // Without tapers every point of an even pen keeps the mean pressure's factor.
    assert.ok(result.factors.length > 5 && result.factors.every((f) => f === result.factors[0]), `factors ${result.factors}`);
});

// The strokes the canvas tests draw: a black and a red pen, and a highlighter across both.
const layerStrokes = [
    { id: 1, width: 6, color: 1, points: [[20, 30, 1], [180, 30, 1]] },
    { id: 2, width: 6, color: 2, points: [[20, 70, 1], [180, 70, 1]] },
    { id: 3, width: 8, color: 3, highlighter: true, points: [[100, 10, 1], [100, 110, 1]] },
];

test('a transparent background: the page shows through where there is no ink, the ink premultiplied', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async (strokes) => {
        const { createInkSurface } = await import('/dist/ink.js');
        document.body.style.background = '#00ff00';
        const pictures = {};
        // The surface without an overlay stays, for the screenshot.
        for (const overlay of [true, false]) {
            const canvas = document.getElementById('c');
            canvas.replaceWith(canvas.cloneNode());
            const fresh = document.getElementById('c');
            fresh.width = 200;
            fresh.height = 120;
            let layer = null;
            if (overlay) {
                layer = document.createElement('canvas');
                layer.style.cssText = 'position: absolute; left: 0; top: 0; pointer-events: none';
                document.body.append(layer);
            }
            const ink = await createInkSurface(fresh, { background: 'transparent', overlay: layer ?? undefined });
            ink.addStrokes(strokes);
            // A live stroke on the overlay (or on the canvas itself), over nothing.
            ink.beginStroke({ width: 4, color: 'blue' });
            ink.extendStroke([[20, 100, 1], [60, 100, 1]]);
            ink.draw();
            const pixels = ink.readPixels();
            const at = (x, y) => Array.from(pixels.subarray(4 * (y * 200 + x), 4 * (y * 200 + x) + 4));
            pictures[overlay ? 'overlay' : 'single'] = {
                empty: at(190, 110), pen: at(50, 30), red: at(50, 70), highlighter: at(100, 50),
                highlighterOverPen: at(100, 30), live: at(40, 100),
                // The anti-aliased edges: partly covered, every colour premultiplied by its alpha.
                partial: 0, premultiplied: true,
            };
            const picture = pictures[overlay ? 'overlay' : 'single'];
            for (let k = 0; k < pixels.length; k += 4) {
                if (pixels[k + 3] > 0 && pixels[k + 3] < 255) ++picture.partial;
                if (Math.max(pixels[k], pixels[k + 1], pixels[k + 2]) > pixels[k + 3]) picture.premultiplied = false;
            }
            ink.cancelStroke();
            ink.draw();
            if (overlay) {
                ink.dispose();
                layer.remove();
            } else {
                window.kept = ink;
            }
        }
        return pictures;
    }, layerStrokes);
    // What the user sees: the page's green through the canvas where it holds no ink.
    const seen = readPng(await page.screenshot({ clip: { x: 0, y: 0, width: 200, height: 120 } }));
    const seenAt = (x, y) => Array.from(seen.rgba.subarray(4 * (y * seen.width + x), 4 * (y * seen.width + x) + 3));
    const composited = { empty: seenAt(190, 110), pen: seenAt(50, 30) };
    await page.evaluate(() => window.kept.dispose());
    await page.close();
    assert.deepEqual(problems, []);
    for (const [name, p] of Object.entries(result)) {
        assert.deepEqual(p.empty, [0, 0, 0, 0], `${name}: no ink, nothing written`);
        assert.deepEqual(p.pen, [0, 0, 0, 255], `${name}: the opaque pen covers`);
        assert.deepEqual(p.red, [255, 0, 0, 255], `${name}: the red pen covers`);
        // The highlighter over nothing shows its own yellow, not the black a minimum would give.
        assert.deepEqual(p.highlighter, [255, 255, 0, 255], `${name}: highlighter ${p.highlighter}`);
        assert.deepEqual(p.highlighterOverPen, [0, 0, 0, 255], `${name}: a highlighter does not lighten the pen`);
        assert.ok(p.live[2] > 200 && p.live[3] > 200 && p.live[0] < 40, `${name}: the live stroke ${p.live}`);
        assert.ok(p.partial > 20, `${name}: ${p.partial} pixels partly covered`);
        assert.ok(p.premultiplied, `${name}: colours premultiplied by their alpha`);
    }
    assert.deepEqual(composited.empty, [0, 255, 0], 'the page shows through the canvas');
    assert.deepEqual(composited.pen, [0, 0, 0]);
});

test('an OffscreenCanvas in a worker draws what a canvas in the page draws; a transferred canvas shows it', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async (strokes) => {
        const { createInkSurface } = await import('/dist/ink.js');
        const inWorker = (message, transfer = []) => new Promise((done) => {
            const worker = new Worker('/test/surface_worker.js', { type: 'module' });
            worker.onmessage = ({ data }) => done({ worker, data });
            worker.onerror = (e) => done({ worker, data: { error: `worker: ${e.message}` } });
            worker.postMessage(message, transfer);
        });
        const options = { background: '#ffffff' };
        // In the page, on a canvas outside the document.
        const here = document.createElement('canvas');
        here.width = 200;
        here.height = 120;
        const ink = await createInkSurface(here, options);
        ink.addStrokes(strokes);
        ink.draw();
        const pagePixels = Array.from(ink.readPixels());
        ink.dispose();
        // In a worker, on an OffscreenCanvas of its own.
        const own = await inWorker({ width: 200, height: 120, strokes, options });
        own.worker.terminate();
        // A canvas of the document handed to a worker: the worker's drawing shows in the page.
        const shown = document.getElementById('c');
        shown.width = 200;
        shown.height = 120;
        const offscreen = shown.transferControlToOffscreen();
        const handed = await inWorker({ canvas: offscreen, strokes, options }, [offscreen]);
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        return {
            pagePixels,
            workerPixels: own.data.pixels ? Array.from(own.data.pixels) : own.data.error,
            handedError: handed.data.error ?? null,
        };
    }, layerStrokes);
    const seen = readPng(await page.screenshot({ clip: { x: 0, y: 0, width: 200, height: 120 } }));
    await page.close();
    assert.deepEqual(problems, []);
    assert.equal(result.handedError, null);
    assert.equal(typeof result.workerPixels, 'object', `the worker: ${result.workerPixels}`);
    assert.equal(result.workerPixels.length, 200 * 120 * 4);
    const inked = (pixels) => pixels.filter((v, k) => k % 4 === 0 && v < 128).length;
    assert.ok(inked(result.pagePixels) > 500, 'the page drew the strokes');
    assert.deepEqual(result.workerPixels, result.pagePixels, 'the worker draws the same pixels');
    // The transferred canvas on screen: the pen's line is dark, the corner white.
    const seenAt = (x, y) => Array.from(seen.rgba.subarray(4 * (y * seen.width + x), 4 * (y * seen.width + x) + 3));
    assert.deepEqual(seenAt(50, 30), [0, 0, 0]);
    assert.deepEqual(seenAt(190, 110), [255, 255, 255]);
});

test('erasing draws again only what the stroke covered, the same pixels as drawing the page anew; a live stroke moves the kept ink into a layer unchanged', { skip }, async () => {
    const { page, problems } = await openPage('/test/page.html');
    const result = await page.evaluate(async () => {
        const { createInkSurface } = await import('/dist/ink.js');
        // Crossing strokes of every kind, so that a redrawn area holds parts of many.
        const strokes = [];
        for (let k = 0; k < 60; ++k) {
            const x = 20 + (k * 37) % 260, y = 20 + (k * 53) % 180;
            const points = [];
            for (let j = 0; j < 12; ++j) points.push([x + 8 * j, y + 12 * Math.sin((j + k) / 3), 0.4 + 0.05 * j]);
            strokes.push({ id: k, points, width: 1 + (k % 4), color: 1 + (k % 7), highlighter: k % 5 === 0 });
        }
        const erase = [7, 33, 20, 45, 0, 59];
        // The dry canvas's own pixels (the overlay shows only live strokes), top row first: its
        // drawing buffer, whatever target the engine left bound for reading.
        const dryPixels = (canvas) => {
            const gl = canvas.getContext('webgl2');
            const raw = new Uint8Array(canvas.width * canvas.height * 4);
            const bound = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING);
            gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
            gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, raw);
            gl.bindFramebuffer(gl.READ_FRAMEBUFFER, bound);
            const rows = new Uint8Array(raw.length);
            const row = canvas.width * 4;
            for (let y = 0; y < canvas.height; ++y) rows.set(raw.subarray((canvas.height - 1 - y) * row, (canvas.height - y) * row), y * row);
            return rows;
        };
        const outcomes = {};
        for (const [name, options] of [['single', {}], ['overlay', { overlay: true }], ['transparent', { background: 'transparent' }]]) {
            const make = async (list) => {
                const canvas = document.createElement('canvas');
                canvas.width = 320;
                canvas.height = 220;
                const overlay = options.overlay ? document.createElement('canvas') : undefined;
                const ink = await createInkSurface(canvas, { ...options, overlay });
                ink.addStrokes(list);
                ink.draw();
                const read = () => (overlay ? dryPixels(canvas) : ink.readPixels());
                return { ink, read, canvas };
            };
            const erased = await make(strokes);
            const differences = [];
            const left = new Set(strokes.map((s) => s.id));
            for (const id of erase) {
                erased.ink.removeStroke(id);
                left.delete(id);
                erased.ink.draw();
                const anew = await make(strokes.filter((s) => left.has(s.id)));
                const a = erased.read(), b = anew.read();
                let differing = 0;
                for (let k = 0; k < a.length; ++k) if (a[k] !== b[k]) ++differing;
                differences.push(differing);
                anew.ink.dispose();
            }
            const same = async () => {
                const anew = await make(strokes.filter((s) => left.has(s.id)));
                const a = erased.read(), b = anew.read();
                anew.ink.dispose();
                return a.reduce((n, v, k) => n + (v !== b[k] ? 1 : 0), 0);
            };
            // A live stroke drawn over the kept ink, then cancelled: on one canvas the kept ink
            // moves from the canvas into a layer, which starts as a copy of the canvas, and the
            // canvas shows the same bytes again once the stroke is gone.
            const shown = dryPixels(erased.canvas);
            const live = erased.ink.beginStroke({ width: 3 });
            erased.ink.extendStroke([[30, 30, 1], [200, 150, 1]], live);
            erased.ink.draw();
            const withLive = dryPixels(erased.canvas);
            erased.ink.cancelStroke(live);
            erased.ink.draw();
            const after = dryPixels(erased.canvas);
            differences.push(shown.reduce((n, v, k) => n + (v !== after[k] ? 1 : 0), 0));
            if (!options.overlay && withLive.every((v, k) => v === shown[k])) differences.push('the live stroke did not show');
            // A full redraw (the view moved away and back) draws none of the erased strokes,
            // the one added last among them.
            erased.ink.pan(5, 0);
            erased.ink.draw();
            erased.ink.pan(-5, 0);
            erased.ink.draw();
            differences.push(await same());
            erased.ink.dispose();
            outcomes[name] = differences;
        }
        return outcomes;
    });
    await page.close();
    assert.deepEqual(problems, []);
    const none = [0, 0, 0, 0, 0, 0, 0, 0];
    assert.deepEqual(result, { single: none, overlay: none, transparent: none },
        'bytes that differ after each erase, after a live stroke over the kept ink and after a full redraw');
});
