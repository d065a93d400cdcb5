// Runs the benchmark page in headless Chromium and prints its figures (scripts/web bench).
//   node web/bench/run.mjs [rounds]

import { launchBrowser } from '../test/browser.mjs';
import { startServer } from '../test/static_server.mjs';

const rounds = Number(process.argv[2] ?? 7);
const { browser, error } = await launchBrowser();
if (error) {
    console.error(`web bench: ${error}`);
    process.exit(1);
}
const { server, url } = await startServer();
try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.error(`page: ${e.message}`));
    await page.goto(`${url}/bench/?rounds=${rounds}`);
    const r = await page.evaluate(() => window.benchResult);
    const line = (name, x) => console.log(`${name.padEnd(30)} ${(x.pointsPerSecond / 1e6).toFixed(2).padStart(7)} M points/s  (median ${x.ms.toFixed(1)} ms)`);
    console.log(`${r.points} points in ${r.strokes} strokes, ${r.rounds} rounds, ${await browser.version()}`);
    line('ink_renderer kept, smoothed', r.smoothed);
    line('ink_renderer kept, simple', r.simple);
    line('perfect-freehand getStroke', r.perfectFreehand);
    console.log(`ratio: smoothed ${r.smoothedRatio.toFixed(2)}x, simple ${r.simpleRatio.toFixed(2)}x perfect-freehand's points/s`);
} finally {
    await browser.close();
    server.close();
}
