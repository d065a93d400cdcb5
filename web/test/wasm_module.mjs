// Loads the WebAssembly module in Node for the tests and tools of web/test: the module is built
// for the web only, so its .wasm bytes are handed over instead of fetched.

import { readFileSync, existsSync } from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';
import path from 'node:path';

export const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const projectRoot = path.resolve(webRoot, '..');

export function distDir() {
    return process.env.INK_WEB_DIST ?? path.join(webRoot, 'dist');
}

export async function loadModule() {
    const dist = distDir();
    const script = path.join(dist, 'ink_module.js');
    if (!existsSync(script)) {
        throw new Error(`${script} is missing: build the module first (scripts/web build)`);
    }
    // The module's HTML glue names document and window when it loads; geometry needs neither.
    globalThis.document ??= {};
    globalThis.window ??= globalThis;
    const { default: createInkModule } = await import(pathToFileURL(script).href);
    return createInkModule({ wasmBinary: readFileSync(path.join(dist, 'ink_module.wasm')) });
}
