// Runs the benchmark page in headless Chromium and prints its figures (scripts/web bench).
//   node web/bench/run.mjs [rounds] [turning|grouped]

import { launchBrowser } from '../test/browser.mjs';
import { startServer } from '../test/static_server.mjs';

const rounds = Number(process.argv[2] ?? 7);
const order = process.argv[3] ?? 'turning';
const { browser, error } = await launchBrowser();
if (error) {
    console.error(`web bench: ${error}`);
    process.exit(1);
}
const { server, url } = await startServer();
try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => console.error(`page: ${e.message}`));
    await page.goto(`${url}/bench/?rounds=${rounds}&order=${order}`);
    const r = await page.evaluate(() => window.benchResult);
    const pf = r.perfectFreehand.pointsPerSecond;
    console.log(`${r.points} points in ${r.strokes} strokes, median of ${r.rounds} rounds, ${r.order} order, ${await browser.version()}`);
    for (const { key, name } of r.cases) {
        const x = r[key];
        console.log(`${name.padEnd(40)} ${(x.pointsPerSecond / 1e6).toFixed(2).padStart(7)} M points/s  (median ${x.ms.toFixed(1).padStart(6)} ms)  ${(x.pointsPerSecond / pf).toFixed(2)}x`);
    }
    console.log(`ratio: smoothed ${r.smoothedRatio.toFixed(2)}x, simple ${r.simpleRatio.toFixed(2)}x perfect-freehand's points/s`);
} finally {
    await browser.close();
    server.close();
}
