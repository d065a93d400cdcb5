// The engine tests of tests/engines (blend states, effects, surfaces, the library drawing end to
// end) compiled for the browser and run in headless Chromium on the OpenGL engine's WebGL 2
// dialect: the same table of tests the native build runs on the CPU engine and on OpenGL and
// GLES. Skips, saying why, only when the browser cannot start.
//
//   node web/test/engine_table_test.mjs

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';

import { launchBrowser } from './browser.mjs';
import { startServer } from './static_server.mjs';
import { distDir } from './wasm_module.mjs';

const { browser, error: launchError } = await launchBrowser();
const skip = launchError ?? false;
if (skip) console.log(`# engine table skipped: ${launchError}`);
after(async () => { await browser?.close(); });

test('the engine tests pass on WebGL 2', { skip }, async () => {
    const program = path.join(distDir(), 'engine-tests', 'engine_tests.js');
    assert.ok(existsSync(program), `${program} is missing: scripts/web build makes it where GoogleTest's sources are (/usr/src/googletest)`);
    const { server, url } = await startServer();
    try {
        const page = await browser.newPage();
        const problems = [];
        page.on('pageerror', (e) => problems.push(e.message));
        await page.goto(`${url}/test/engine_tests.html`);
        const { code, lines } = await page.evaluate(() => window.engineTests);
        await page.close();
        const summary = lines.filter((l) => /^\[ *(PASSED|FAILED) *\]|tests? from .* ran/.test(l));
        for (const line of summary) console.log(`# ${line}`);
        assert.deepEqual(problems, []);
        assert.equal(code, 0, lines.filter((l) => /FAILED|Failure|Expected|Which is|actual/.test(l)).slice(0, 40).join('\n'));
        assert.ok(lines.some((l) => /tests? from \d+ test suites? ran/.test(l)), 'GoogleTest ran');
        assert.ok(!lines.some((l) => /\bSKIPPED\b/.test(l) && !/0 tests?/.test(l)), 'no test skipped');
    } finally {
        server.close();
    }
});
