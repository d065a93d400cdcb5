// A static server on the loopback address for the browser tests and the benchmarks: web/ at
// the root, the module from INK_WEB_DIST at /dist/ (so a test build need not write into the
// source tree), the sample ink at /examples/, and the files the caller names
// ({'/workload.json': path}).

import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';

import { distDir, projectRoot, webRoot } from './wasm_module.mjs';

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
    '.json': 'application/json', '.wasm': 'application/wasm', '.inkml': 'application/xml',
};

function resolve(urlPath, files) {
    const clean = path.posix.normalize(decodeURIComponent(urlPath.split('?')[0]));
    if (Object.hasOwn(files, clean)) return files[clean];
    const mounts = [['/dist/', distDir()], ['/examples/', path.join(projectRoot, 'examples')],
        ['/node_modules/perfect-freehand/', path.join(webRoot, 'node_modules', 'perfect-freehand')], ['/', webRoot]];
    for (const [prefix, folder] of mounts) {
        if (clean.startsWith(prefix)) {
            const file = path.join(folder, clean.slice(prefix.length));
            return file.startsWith(folder) ? file : null;
        }
    }
    return null;
}

export function startServer(files = {}) {
    const server = createServer(async (request, response) => {
        const file = resolve(request.url, files);
        try {
            if (file === null) throw new Error('outside');
            const target = (await stat(file)).isDirectory() ? path.join(file, 'index.html') : file;
            const body = await readFile(target);
            // Cross-origin isolated: performance.now() then counts in microseconds, not 0.1 ms.
            response.writeHead(200, {
                'content-type': types[path.extname(target)] ?? 'application/octet-stream', 'cache-control': 'no-store',
                'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp',
            });
            response.end(body);
        } catch {
            response.writeHead(404);
            response.end('not found');
        }
    });
    return new Promise((ready) => {
        server.listen(0, '127.0.0.1', () => ready({ server, url: `http://127.0.0.1:${server.address().port}` }));
    });
}
