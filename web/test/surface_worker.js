// A module worker that draws on an OffscreenCanvas: {canvas, strokes, options} in (the canvas
// made in the worker when none is given, or one a page transferred), the frame's RGBA bytes out
// (or {error}). The browser test compares them with the same strokes drawn in the page.

import { createInkSurface } from '../dist/ink.js';

onmessage = async ({ data: { canvas, width, height, strokes, options } }) => {
    try {
        const target = canvas ?? new OffscreenCanvas(width, height);
        const ink = await createInkSurface(target, options);
        ink.addStrokes(strokes);
        ink.draw();
        const pixels = ink.readPixels();
        // A transferred canvas keeps showing the ink: the surface is not disposed then.
        if (canvas === undefined) ink.dispose();
        postMessage({ pixels }, [pixels.buffer]);
    } catch (error) {
        postMessage({ error: String(error?.message ?? error) });
    }
};
