// First ink on screen: until a stroke's pixels are on the canvas, on a page that loads nothing
// else, counted from the page's navigation and from this script's start (the page's own time,
// which both sides share, left out). ?impl=ink: the package (its module fetched and compiled, a
// WebGL 2 surface made, the stroke tessellated and drawn); ?impl=freehand: perfect-freehand's
// getStroke, an SVG path, a Path2D and a Canvas 2D fill. The stroke is the same; each side ends
// with a one-pixel read, which waits for the drawing to be done. Sets window.firstInk to
// {fromNavigation, fromScript, steps} in milliseconds (steps: ours, where the time goes).

const scriptStart = performance.now();
const impl = new URLSearchParams(location.search).get('impl') ?? 'ink';
const canvas = document.getElementById('c');
const points = [];
for (let k = 0; k < 60; ++k) points.push([100 + 6 * k, 200 + 40 * Math.sin(k / 6), 0.5 + 0.3 * Math.sin(k / 9)]);

async function ours(steps) {
    const mark = (name) => steps.push([name, performance.now()]);
    const { createInkSurface } = await import('../dist/ink.js');
    mark('imported');
    // As a page does it: the module loads while the surface's context is made.
    const ink = await createInkSurface(canvas);
    mark('surface');
    ink.addStroke(points, { width: 2 });
    ink.draw();
    mark('drawn');
    canvas.getContext('webgl2').readPixels(0, 0, 1, 1, 0x1908, 0x1401, new Uint8Array(4));
    mark('on screen');
}

async function freehand(steps) {
    const { getStroke } = await import('/node_modules/perfect-freehand/dist/esm/index.mjs');
    const { svgPath, freehandOptions } = await import('./freehand_pipeline.js');
    const context = canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.fillStyle = '#000000';
    context.fill(new Path2D(svgPath(getStroke(points, freehandOptions(2)))));
    context.getImageData(0, 0, 1, 1);
    steps.push(['on screen', performance.now()]);
}

const steps = [['script', scriptStart]];
window.firstInk = (impl === 'ink' ? ours(steps) : freehand(steps)).then(() => {
    const end = performance.now();
    return { fromNavigation: end, fromScript: end - scriptStart, steps: steps.map(([name, t], k) => [name, k === 0 ? t : t - steps[k - 1][1]]) };
});
