// The drawing pad: the dry ink on one canvas and the wet ink (the live strokes, one per
// pointer, each with its predicted tail) on a transparent overlay above it, so a frame while
// drawing costs only the live strokes; pen/highlighter/eraser, prediction on or off, undo,
// files, pan (middle button or Space + drag), zoom (wheel) and fit, and a readout of the time of
// the draw call and of the input latency: from the timestamp of the oldest pointer event not yet
// drawn to the start of the frame after the one it was drawn in. That next animation frame's
// timestamp is when the browser begins the following frame, so the frame holding the draw has
// been produced by then; what the compositor and the display add after it is not seen from a
// page.

import { createInkSurface } from '../dist/ink.js';

const readout = document.getElementById('readout');
const $ = (id) => document.getElementById(id);

let canvas = $('pad');
let overlay = $('overlay');
let ink = null;
let tool = 'pen';
const undo = [];  // {kind: 'add', id} | {kind: 'erase', strokes}
const strokeOfPointer = new Map();  // pointerId -> live stroke id
let erasing = null;
let panning = null;  // {x, y} of the last pan event
let spaceHeld = false;
let pendingSince = null;  // timestamp of the oldest input not yet on screen
let frames = [];     // ms in ink.draw()
let latencies = [];  // ms from an event's timestamp to the frame after its draw
let message = null;  // an error kept on the readout until the next action
let messageUntil = 0;

function showError(text) {
    message = text;
    messageUntil = performance.now() + 8000;
    readout.textContent = text;
    readout.classList.add('error');
}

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
    const width = Number($('width').value) * ratio / (ink?.view.scale ?? 1);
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
    if (message !== null && performance.now() < messageUntil) return;
    message = null;
    readout.classList.remove('error');
    const points = ink.pointCount;
    readout.textContent = `draw call ${median(frames).toFixed(2)} ms · input to next frame ${median(latencies).toFixed(1)} ms · `
        + `${ink.strokeCount} stroke${ink.strokeCount === 1 ? '' : 's'}, ${points} points · ${canvas.width}×${canvas.height} · zoom ${ink.view.scale.toFixed(2)}`;
    frames = frames.slice(-120);
    latencies = latencies.slice(-120);
}, 500);

// Erasing tests the geometry on the CPU: no drawing pass, and the dry canvas is drawn again
// once in the next frame.
function eraseAt(event) {
    const [x, y] = ink.toInk(event);
    const r = 6 * (window.devicePixelRatio || 1) / ink.view.scale;
    const ids = ink.hitTest(x - r, y - r, x + r, y + r);
    if (ids.length === 0) return;
    const byId = new Map(ink.strokes.filter((s) => ids.includes(s.id)).map((s) => [s.id, s]));
    for (const id of ids) {
        erasing.push(byId.get(id));
        ink.removeStroke(id);
    }
    noteInput(event);
}

function onPointerDown(event) {
    if (ink === null) return;
    canvas.setPointerCapture(event.pointerId);
    if (event.button === 1 || (event.button === 0 && spaceHeld)) {
        panning = { x: event.clientX, y: event.clientY };
        return;
    }
    if (event.button > 0) return;
    if (tool === 'eraser') {
        erasing ??= [];
        eraseAt(event);
        return;
    }
    // One stroke per pointer: two fingers draw two strokes.
    const previous = strokeOfPointer.get(event.pointerId);
    if (previous !== undefined) ink.endStroke(previous);
    const id = ink.beginStroke(style());
    strokeOfPointer.set(event.pointerId, id);
    ink.extendStroke(event, id);
    noteInput(event);
}

function onPointerMove(event) {
    if (ink === null) return;
    if (panning !== null) {
        const ratio = window.devicePixelRatio || 1;
        ink.pan((event.clientX - panning.x) * ratio, (event.clientY - panning.y) * ratio);
        panning = { x: event.clientX, y: event.clientY };
        return;
    }
    if (erasing !== null) {
        eraseAt(event);
        return;
    }
    const id = strokeOfPointer.get(event.pointerId);
    if (id !== undefined) {
        ink.extendStroke(event, id);
        noteInput(event);
    }
}

function finish(event) {
    if (ink === null) return;
    if (panning !== null) {
        panning = null;
        return;
    }
    if (erasing !== null) {
        if (erasing.length > 0) undo.push({ kind: 'erase', strokes: erasing });
        erasing = null;
        return;
    }
    const id = strokeOfPointer.get(event.pointerId);
    if (id === undefined) return;
    strokeOfPointer.delete(event.pointerId);
    if (event.type === 'pointercancel') {
        ink.cancelStroke(id);
    } else {
        ink.endStroke(id);
        undo.push({ kind: 'add', id });
    }
    noteInput(event);
}

function onWheel(event) {
    if (ink === null) return;
    event.preventDefault();
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / rect.width;
    ink.zoom(Math.exp(-event.deltaY / 500), (event.clientX - rect.left) * ratio, (event.clientY - rect.top) * ratio);
}

function listen(target) {
    target.addEventListener('pointerdown', onPointerDown);
    target.addEventListener('pointermove', onPointerMove);
    target.addEventListener('pointerup', finish);
    target.addEventListener('pointercancel', finish);
    target.addEventListener('wheel', onWheel, { passive: false });
}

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
$('fit').addEventListener('click', () => ink?.fit());
$('clear').addEventListener('click', () => {
    const strokes = ink.strokes;
    if (strokes.length > 0) undo.push({ kind: 'erase', strokes });
    ink.clear();
    requestFrame();
});
window.addEventListener('keydown', (event) => {
    if (event.key === ' ') spaceHeld = true;
    if ((event.ctrlKey || event.metaKey) && event.key === 'z') { undoLast(); event.preventDefault(); }
    if (!event.ctrlKey && !event.metaKey && event.key === 'f') ink?.fit();
    const keys = { p: 'pen', h: 'highlighter', e: 'eraser' };
    if (!event.ctrlKey && !event.metaKey && keys[event.key]) document.querySelector(`[data-tool="${keys[event.key]}"]`).click();
});
window.addEventListener('keyup', (event) => { if (event.key === ' ') spaceHeld = false; });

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
    try {
        // The module's readers know the format by the bytes (JSON, InkML, a whiteboard's
        // export, UTF-16 text); a gzip file (Xournal++) is unpacked by the browser first.
        let bytes = new Uint8Array(await file.arrayBuffer());
        if (bytes[0] === 0x1f && bytes[1] === 0x8b) {
            const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
            bytes = new Uint8Array(await new Response(unpacked).arrayBuffer());
        }
        const { warnings } = ink.load(bytes, file.name);
        strokeOfPointer.clear();
        undo.length = 0;
        // An opened drawing is shown whole.
        ink.fit();
        // What the reader could not use may change the picture (a file of several drawings
        // opens its first): say so, as the pad and inkr do.
        if (warnings.length > 0) {
            showError(warnings[0] + (warnings.length > 1 ? ` (and ${warnings.length - 1} more warnings)` : ''));
        }
    } catch (error) {
        showError(error.message);
    }
    $('open').value = '';
});

// A disposed surface loses its contexts, so a new surface takes fresh canvases.
function freshCanvases() {
    const pad = canvas.cloneNode(false);
    const top = overlay.cloneNode(false);
    canvas.replaceWith(pad);
    overlay.replaceWith(top);
    canvas = pad;
    overlay = top;
    listen(canvas);
    resizes.disconnect();
    resizes.observe(canvas);
    fitCanvas();
}

async function makeSurface() {
    const strokes = ink !== null ? ink.strokes : [];
    const view = ink !== null ? ink.view : null;
    if (ink !== null) {
        ink.dispose();
        ink = null;
        freshCanvases();
    }
    // Pointer input through the host kit's pipeline: filtered, tapered, the tail predicted.
    const made = await createInkSurface(canvas, { overlay, smoothing: $('smoothing').checked, input: { prediction: $('prediction').checked } });
    made.addStrokes(strokes);
    if (view !== null) made.setView(view);
    ink = made;
    strokeOfPointer.clear();
    window.demo.ink = ink;
    requestFrame();
}
$('smoothing').addEventListener('change', () => { window.demo.ready = makeSurface(); });
// Strokes begun from now on predict, or not.
$('prediction').addEventListener('change', () => ink?.setInput({ prediction: $('prediction').checked }));

// For scripts and tests: the surface, undo, the latest medians of the readout.
window.demo = {
    ink: null, undo: undoLast, ready: null,
    timings: () => ({ drawMs: median(frames), latencyMs: median(latencies), frames: frames.length, latencies: latencies.length }),
};
const resizes = new ResizeObserver(fitCanvas);
resizes.observe(canvas);
listen(canvas);
fitCanvas();
window.demo.ready = makeSurface().catch((error) => {
    showError(`cannot draw here: ${error.message}`);
    throw error;
});
