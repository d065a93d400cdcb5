// A module worker that tessellates without a canvas: {text, options} in, the vertices' bits out
// (or {error}). The browser test checks them against the native ones.

import { createInkGeometry } from '../dist/ink.js';

onmessage = async ({ data: { text, options } }) => {
    try {
        const geometry = await createInkGeometry(options);
        geometry.loadJSON(text);
        const vertices = geometry.vertices();
        geometry.dispose();
        postMessage({ bits: Array.from(new Uint32Array(vertices.buffer, vertices.byteOffset, vertices.length)) });
    } catch (error) {
        postMessage({ error: String(error?.message ?? error) });
    }
};
