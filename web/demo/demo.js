// The drawing pad: wet ink under the pen (the live stroke, redrawn each frame), dry ink kept
// in the surface's layer, pen/highlighter/eraser, undo, files, and a readout of the time of the
// draw call and of the input latency: from the timestamp of the oldest pointer event not yet
// drawn to the start of the frame after the one it was drawn in. That next animation frame's
// timestamp is when the browser begins the following frame, so the frame holding the draw has
// been produced by then; what the compositor and the display add after it is not seen from a
// page.

import { createInkSurface } from '../src/ink.js';

const canvas = document.getElementById('pad');
const readout = document.getElementById('readout');
const $ = (id) => document.getElementById(id);

let ink = null;
let tool = 'pen';
const undo = [];  // {kind: 'add', id} | {kind: 'erase', strokes}
let erasing = null;
let pendingSince = null;  // timestamp of the oldest input not yet on screen
let frames = [];     // ms in ink.draw()
let latencies = [];  // ms from an event's timestamp to the frame after its draw

function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const rect = canvas.getBoundingClientRect();
    const width = Math.max(1, Math.round(rect.width * ratio));
    const height = Math.max(1, Math.round(rect.height * ratio));
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        requestFrame();
    }
}

function style() {
    const ratio = window.devicePixelRatio || 1;
    const width = Number($('width').value) * ratio;
    return tool === 'highlighter'
        ? { width: width * 4, color: $('color').value === 'black' ? 'yellow' : $('color').value, highlighter: true }
        : { width, color: $('color').value };
}

let frameRequested = false;
function requestFrame() {
    if (frameRequested) return;
    frameRequested = true;
    requestAnimationFrame(() => {
        frameRequested = false;
        if (ink === null) return;
        const start = performance.now();
        ink.draw();
        frames.push(performance.now() - start);
        if (pendingSince !== null) {
            const since = pendingSince;
            pendingSince = null;
            // Event timestamps and animation-frame timestamps share the clock of performance.now().
            requestAnimationFrame((next) => latencies.push(next - since));
        }
    });
}

function noteInput(event) {
    if (pendingSince === null) pendingSince = event.timeStamp;
    requestFrame();
}

const median = (values) => {
    if (values.length === 0) return 0;
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
};

setInterval(() => {
    if (ink === null) return;
    const points = ink.pointCount;
    readout.textContent = `draw call ${median(frames).toFixed(2)} ms · input to next frame ${median(latencies).toFixed(1)} ms · `
        + `${ink.strokeCount} stroke${ink.strokeCount === 1 ? '' : 's'}, ${points} points · ${canvas.width}×${canvas.height}`;
    frames = frames.slice(-120);
    latencies = latencies.slice(-120);
}, 500);

function eraseAt(event) {
    const rect = canvas.getBoundingClientRect();
    const x = (event.clientX - rect.left) * canvas.width / rect.width;
    const y = (event.clientY - rect.top) * canvas.height / rect.height;
    const r = 6 * (window.devicePixelRatio || 1);
    const ids = ink.hitTest(x - r, y - r, x + r, y + r);
    if (ids.length === 0) return;
    const byId = new Map(ink.strokes.map((s) => [s.id, s]));
    for (const id of ids) {
        erasing.push(byId.get(id));
        ink.removeStroke(id);
    }
    noteInput(event);
}

canvas.addEventListener('pointerdown', (event) => {
    if (ink === null || event.button > 0) return;
    canvas.setPointerCapture(event.pointerId);
    if (tool === 'eraser') {
        erasing = [];
        eraseAt(event);
        return;
    }
    if (ink.liveStroke !== null) ink.endStroke();
    ink.beginStroke(style());
    ink.extendStroke(event);
    noteInput(event);
});

canvas.addEventListener('pointermove', (event) => {
    if (ink === null) return;
    if (erasing !== null) {
        eraseAt(event);
    } else if (ink.liveStroke !== null) {
        ink.extendStroke(event);
        noteInput(event);
    }
});

function finish(event) {
    if (ink === null) return;
    if (erasing !== null) {
        if (erasing.length > 0) undo.push({ kind: 'erase', strokes: erasing });
        erasing = null;
    } else if (ink.liveStroke !== null) {
        const id = ink.liveStroke;
        ink.endStroke();
        undo.push({ kind: 'add', id });
        noteInput(event);
    }
}
canvas.addEventListener('pointerup', finish);
canvas.addEventListener('pointercancel', finish);

function undoLast() {
    const step = undo.pop();
    if (!step) return;
    if (step.kind === 'add') {
        ink.removeStroke(step.id);
    } else {
        ink.addStrokes(step.strokes);
    }
    requestFrame();
}

for (const button of document.querySelectorAll('[data-tool]')) {
    button.addEventListener('click', () => {
        tool = button.dataset.tool;
        for (const b of document.querySelectorAll('[data-tool]')) b.classList.toggle('active', b === button);
    });
}
$('width').addEventListener('input', () => { $('width-value').textContent = $('width').value; });
$('undo').addEventListener('click', undoLast);
$('clear').addEventListener('click', () => {
    const strokes = ink.strokes;
    if (strokes.length > 0) undo.push({ kind: 'erase', strokes });
    ink.clear();
    requestFrame();
});
window.addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && event.key === 'z') { undoLast(); event.preventDefault(); }
    const keys = { p: 'pen', h: 'highlighter', e: 'eraser' };
    if (!event.ctrlKey && !event.metaKey && keys[event.key]) document.querySelector(`[data-tool="${keys[event.key]}"]`).click();
});

function download(name, text, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const a = Object.assign(document.createElement('a'), { href: url, download: name });
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
}
$('save-json').addEventListener('click', () => download('ink.json', ink.saveJSON(), 'application/json'));
$('save-inkml').addEventListener('click', () => download('ink.inkml', ink.saveInkML(), 'application/inkml+xml'));
$('open').addEventListener('change', async () => {
    const file = $('open').files[0];
    if (!file) return;
    const text = await file.text();
    try {
        if (/\.(inkml|xml)$/i.test(file.name) || text.trimStart().startsWith('<')) ink.loadInkML(text, file.name);
        else ink.loadJSON(text, file.name);
        undo.length = 0;
        requestFrame();
    } catch (error) {
        readout.textContent = error.message;
    }
    $('open').value = '';
});

async function makeSurface() {
    const strokes = ink !== null ? ink.strokes : [];
    if (ink !== null) ink.dispose();
    ink = await createInkSurface(canvas, { smoothing: $('smoothing').checked });
    ink.addStrokes(strokes);
    window.demo.ink = ink;
    requestFrame();
}
$('smoothing').addEventListener('change', () => { window.demo.ready = makeSurface(); });

// For scripts and tests: the surface, undo, the latest medians of the readout.
window.demo = {
    ink: null, undo: undoLast, ready: null,
    timings: () => ({ drawMs: median(frames), latencyMs: median(latencies), frames: frames.length, latencies: latencies.length }),
};
new ResizeObserver(fitCanvas).observe(canvas);
fitCanvas();
window.demo.ready = makeSurface().catch((error) => {
    readout.textContent = `cannot draw here: ${error.message}`;
    throw error;
});
