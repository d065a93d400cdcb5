// Runs a benchmark page in headless Chromium and prints its figures (scripts/web bench).
//   node web/bench/run.mjs tessellation ROUNDS turning|grouped FILE
//       kept strokes of FILE, points/s against perfect-freehand
//   node web/bench/run.mjs drawing [ROUNDS] FILE
//       drawing on the page of FILE against perfect-freehand's pipeline, and first ink

import path from 'node:path';

import { launchBrowser } from '../test/browser.mjs';
import { startServer } from '../test/static_server.mjs';

const [mode = 'tessellation', ...rest] = process.argv.slice(2);
const { browser, error } = await launchBrowser();
if (error) {
    console.error(`web bench: ${error}`);
    process.exit(1);
}

async function tessellation(url, rounds = 7, order = 'turning') {
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.error(`page: ${e.message}`));
    await page.goto(`${url}/bench/?rounds=${rounds}&order=${order}`);
    const r = await page.evaluate(() => window.benchResult);
    const pf = r.perfectFreehand.pointsPerSecond;
    console.log(`${r.points} points in ${r.strokes} strokes of ${path.basename(file)}, median of ${r.rounds} rounds, ${r.order} order, ${await browser.version()}`);
    for (const { key, name } of r.cases) {
        const x = r[key];
        console.log(`${name.padEnd(40)} ${(x.pointsPerSecond / 1e6).toFixed(2).padStart(7)} M points/s  (median ${x.ms.toFixed(1).padStart(6)} ms)  ${(x.pointsPerSecond / pf).toFixed(2)}x`);
    }
    console.log(`ratio: smoothed ${r.smoothedRatio.toFixed(2)}x, simple ${r.simpleRatio.toFixed(2)}x perfect-freehand's points/s`);
}

// First ink on a page of its own, in a fresh browser context each time (nothing cached),
// alternating the two sides; medians of `loads` loads each, and of each of our steps.
async function firstInk(url, loads) {
    const runs = { ink: [], freehand: [] };
    for (let k = 0; k < 2 * loads + 2; ++k) {
        const impl = k % 2 === 0 ? 'ink' : 'freehand';
        const context = await browser.createBrowserContext();
        try {
            const page = await context.newPage();
            page.on('pageerror', (e) => console.error(`page: ${e.message}`));
            await page.goto(`${url}/bench/first_ink.html?impl=${impl}`);
            const run = await page.evaluate(() => window.firstInk);
            if (k >= 2) runs[impl].push(run);  // the first load of each warms the server
        } finally {
            await context.close();
        }
    }
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const summary = (list) => ({
        fromNavigation: median(list.map((r) => r.fromNavigation)),
        fromScript: median(list.map((r) => r.fromScript)),
        steps: list[0].steps.map(([name], k) => [name, median(list.map((r) => r.steps[k][1]))]),
    });
    return { ink: summary(runs.ink), freehand: summary(runs.freehand), loads };
}

async function drawing(url, rounds = 7) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    page.on('pageerror', (e) => console.error(`page: ${e.message}`));
    await page.goto(`${url}/bench/drawing.html?rounds=${rounds}`);
    const r = await page.evaluate(() => window.drawingResult);
    const first = await firstInk(url, rounds);
    const names = ['ink_renderer', 'perfect-freehand', 'perfect-freehand, 2D on the CPU'];
    const cell = (t) => `${t.done.toFixed(2).padStart(7)} (${t.cpu.toFixed(2).padStart(6)})`;
    console.log(`${r.points} points in ${r.strokes} strokes on a ${r.canvas[0]} x ${r.canvas[1]} canvas with an overlay, medians of ${r.rounds} rounds, alternating`);
    console.log(`${await browser.version()}, WebGL on ${r.renderer}`);
    console.log('ms until the pixels are there (in brackets: until the calls return)');
    console.log(`${''.padEnd(34)} ${'ink_renderer'.padEnd(16)} ${'freehand, 2D GPU'.padEnd(16)} ${'freehand, 2D CPU'.padEnd(16)}`);
    const row = (name, key) => console.log(`${name.padEnd(34)} ${names.map((n) => cell(r[n][key]).padEnd(16)).join(' ')}`);
    row('whole page, points to pixels', 'page');
    row(`frame while drawing (${r.livePoints} points)`, 'frame');
    row('hit test (16 x 16 eraser)', 'hit');
    row('erase one stroke, with its frame', 'erase');
    console.log('first ink on screen, ms            ink_renderer     freehand, 2D GPU ratio');
    const firstRow = (name, key) => console.log(`${name.padEnd(34)} ${first.ink[key].toFixed(1).padStart(7)}${' '.repeat(10)} ${first.freehand[key].toFixed(1).padStart(7)}${' '.repeat(10)} ${(first.ink[key] / first.freehand[key]).toFixed(2)}x`);
    firstRow('  from navigation', 'fromNavigation');
    firstRow('  from the script\'s start', 'fromScript');
    console.log(`our first ink's steps: ${first.ink.steps.slice(1).map(([name, ms]) => `${name} ${ms.toFixed(1)} ms`).join(', ')}`);
    console.log(`live stroke: ${r.liveStroke.points} points in ${r.liveStroke.frames} frames; first ink: medians of ${first.loads} loads each, a fresh browser context each`);
}

const files = {};
const file = mode === 'drawing' ? rest[1] : rest[2];
if (!file) {
    console.error('usage: node web/bench/run.mjs drawing ROUNDS FILE | tessellation ROUNDS turning|grouped FILE');
    process.exit(2);
}
files['/workload.json'] = path.resolve(file);
const { server, url } = await startServer(files);
try {
    if (mode === 'drawing') {
        await drawing(url, Number(rest[0] ?? 7));
    } else {
        await tessellation(url, Number(rest[0] ?? 7), rest[1] ?? 'turning');
    }
} finally {
    await browser.close();
    server.close();
}
