// The npm package as a user gets it: `scripts/web pack` makes the tarball, which must hold only
// package.json, the README, the licence and dist/; a fresh app installs it from the tarball,
// esbuild (pinned in web/package-lock.json) bundles a page that imports it by name, the
// module's .wasm is copied beside the bundle as the README says, and the page draws in headless
// Chromium. Prints the package's sizes, raw and gzipped.
//
//   node web/test/package_test.mjs      (INK_WEB_DIST: the built module, as for the other tests)

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { createServer } from 'node:http';

import { launchBrowser } from './browser.mjs';
import { projectRoot, webRoot } from './wasm_module.mjs';

const work = mkdtempSync(path.join(tmpdir(), 'ink-web-package-'));
const { browser, error: launchError } = await launchBrowser();
after(async () => {
    await browser?.close();
    rmSync(work, { recursive: true, force: true });
});

function serve(folder) {
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
    const server = createServer((request, response) => {
        const file = path.join(folder, path.posix.normalize(request.url.split('?')[0]));
        try {
            const body = readFileSync(file.startsWith(folder) ? file : '');
            response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' });
            response.end(body);
        } catch {
            response.writeHead(404);
            response.end();
        }
    });
    return new Promise((ready) => server.listen(0, '127.0.0.1', () => ready({ server, url: `http://127.0.0.1:${server.address().port}` })));
}

test('the packed tarball holds only what a user needs, installs, bundles with esbuild and draws', { skip: launchError ?? false }, async () => {
    const out = path.join(work, 'pack');
    const tarball = execFileSync(path.join(projectRoot, 'scripts', 'web'), ['pack', out], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split('\n').pop();
    const listing = execFileSync('tar', ['tzf', tarball], { encoding: 'utf8' }).trim().split('\n').sort();
    const expected = ['package/README.md', 'package/dist/ink.d.ts', 'package/dist/ink.js', 'package/dist/ink_module.js', 'package/dist/ink_module.wasm', 'package/package.json'];
    assert.deepEqual(listing.filter((f) => f !== 'package/LICENSE'), expected);

    // A user's app: the tarball installed (no registry needed), a page that imports it by name.
    const app = path.join(work, 'app');
    mkdirSync(app);
    writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'app', version: '1.0.0', private: true, type: 'module' }));
    execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--loglevel=error', tarball], { cwd: app, stdio: 'ignore' });
    writeFileSync(path.join(app, 'main.js'), [
        "import { createInkSurface, largestStrokeId } from 'ink-renderer-web';",
        'const canvas = document.querySelector("canvas");',
        'const ink = await createInkSurface(canvas);',
        'ink.addStroke([[20, 50], [180, 50]], { width: 6 });',
        'ink.draw();',
        'const pixels = ink.readPixels();',
        'window.result = { largestStrokeId, inked: pixels[4 * (50 * canvas.width + 100)] < 128, blank: pixels[4 * (10 * canvas.width + 100)] === 255 };',
    ].join('\n'));
    const site = path.join(app, 'site');
    mkdirSync(site);
    execFileSync(path.join(webRoot, 'node_modules', '.bin', 'esbuild'), ['main.js', '--bundle', '--format=esm', '--outfile=site/app.js', '--log-level=error'], { cwd: app });
    copyFileSync(path.join(app, 'node_modules', 'ink-renderer-web', 'dist', 'ink_module.wasm'), path.join(site, 'ink_module.wasm'));
    writeFileSync(path.join(site, 'index.html'), '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><canvas width="200" height="100"></canvas><script type="module" src="app.js"></script>');
    const { server, url } = await serve(site);
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    await page.goto(`${url}/index.html`, { waitUntil: 'load' });
    const result = await page.waitForFunction(() => window.result, { timeout: 30000 }).then((h) => h.jsonValue());
    await page.close();
    server.close();
    assert.deepEqual(problems, []);
    assert.deepEqual(result, { largestStrokeId: 4294967294, inked: true, blank: true });

    const unpacked = path.join(app, 'node_modules', 'ink-renderer-web', 'dist');
    const sizes = readdirSync(unpacked).map((f) => {
        const bytes = readFileSync(path.join(unpacked, f));
        return `${f} ${bytes.length} B (gzip ${gzipSync(bytes, { level: 9 }).length} B)`;
    });
    console.log(`# package: ${path.basename(tarball)} ${statSync(tarball).size} B; ${sizes.join(', ')}`);
});
