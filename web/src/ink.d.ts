// Types of ink.js: ink_renderer in the browser (WebAssembly + WebGL 2).

/** The largest stroke id, 2^32 - 2: ids are integers from 0 to it; others throw a RangeError naming the value. */
export declare const largestStrokeId: 4294967294;

/** Colour codes of the library: 1 black, 2 red, 3 yellow, 4 blue shading to red by pressure, 5 blue, 6 green, 7 magenta. */
export declare const colors: Readonly<{
    black: 1; red: 2; yellow: 3; blueToRed: 4; blue: 5; green: 6; magenta: 7;
}>;
export type ColorName = keyof typeof colors;

/** [x, y] or [x, y, pressure] in canvas drawing-buffer pixels, y down; pressure 0..1 (default 1). */
export type InkPoint = [number, number] | [number, number, number];
/** Points as tuples, a flat Float32Array of x, y, pressure triples, or PointerEvents (their coalesced events are used). */
export type InkPoints = InkPoint[] | Float32Array | PointerEvent | PointerEvent[];

export interface StrokeOptions {
    /** Half the stroke's width at pressure 1, in ink units (default 1). The ink never gets thinner than 0.8 of it. */
    width?: number;
    color?: ColorName | number;
    /** Blends by minimum: a highlighter over its own colour does not darken it. */
    highlighter?: boolean;
    /** The stroke's id, an integer from 0 to largestStrokeId (default: the first free id above the largest given so far, wrapping to the free ones below). Ids are unique per surface. */
    id?: number;
}

export interface Stroke {
    id: number; width: number; color: number; highlighter: boolean; points: [number, number, number][];
}

export interface InkCanvas { x: number; y: number; width: number; height: number; given: boolean; }
/** What load read besides the strokes: the file's canvas and the reader's warnings, one line each (what it could not use, such as the other drawings of a file of several). */
export interface InkLoaded extends InkCanvas { warnings: string[]; }

export interface ModuleOptions {
    /** Where ink_module.wasm is (default: beside ink.js, by new URL(..., import.meta.url)). A bundler that does not copy it needs this. */
    wasmURL?: string | URL;
    /** As emscripten's: the address of each file the module loads. */
    locateFile?: (file: string, prefix: string) => string;
}

/** Canvas pixel = (ink - {x, y}) * scale. */
export interface InkView { x: number; y: number; scale: number; }
export interface InkRect { left: number; top: number; right: number; bottom: number; }

/** How pointer pressure draws (host/input's pressure mapping). */
export interface PressureOptions {
    /** 'linear' (default), 'soft', 'firm', or [[pressure, shaped], ...] rising. */
    curve?: 'linear' | 'soft' | 'firm' | Array<[number, number]>;
    /** The widest ink (pressure 1) over the narrowest (pressure 0), 1 to 100 (default 3). */
    range?: number;
    /** The device pressure that draws the stroke's width (default 0.5). */
    meanPressure?: number;
}

/**
 * How PointerEvents become points (host/input's pipeline): resampled onto a 240 Hz clock,
 * filtered (One Euro), the ends tapered, and each frame a provisional tail drawn after the live
 * stroke, predicted to where the pen will be when the frame is shown. The tail is never part of
 * the kept stroke. Lengths are in the page's pixels (CSS pixels). A wrong value throws a
 * RangeError or TypeError naming it.
 */
export interface InputOptions {
    /** Draw the predicted tail (default true). */
    prediction?: boolean;
    /** The display's refresh period in ms, above 0 (default 1000 / 60). */
    frameMs?: number;
    /** What the page's pipeline adds after a frame is drawn until it is shown (compositor, display), in ms, not below 0 (default 1000 / 60). The prediction reaches frameMs + latencyMs beyond the latest event, at most 50 ms. */
    latencyMs?: number;
    /** The jitter filter (default true): false, or its settings (cutoff in Hz = minCutoffHz + beta x speed in px/s). */
    filter?: boolean | { minCutoffHz?: number; beta?: number; derivativeCutoffHz?: number };
    /** Start and end tapers over lengths in pixels (default { start: 6, end: 12 }); false: none. */
    taper?: false | { start?: number; end?: number };
}

/** InputOptions with every value given, as InkSurface.input says them. */
export interface InputSettings {
    prediction: boolean; frameMs: number; latencyMs: number;
    filter: false | { minCutoffHz: number; beta: number; derivativeCutoffHz: number };
    taper: { start: number; end: number };
}

/** A live stroke's provisional tail as the last frame drew it. */
export interface LiveTail {
    /** The stroke's last point, the head (the latest event, filtered), then the predicted points. */
    points: [number, number, number][];
    /** How many of the last points are predicted. */
    predicted: number;
}

export interface SurfaceOptions extends ModuleOptions {
    /** PointerEvents through the input pipeline (default {}: on, with InputOptions' defaults), or false: the events' samples as they come. Needs the pressure mapping (pressure: false takes samples as they come too). */
    input?: InputOptions | boolean;
    /** Pressure of PointerEvents through the mapping (default {}): a pen's or touch's pressure, a mouse's from its speed; the stroke's width is then the width the mean pressure draws. false: event pressures are taken as the library's factors. Points given as numbers are never mapped. */
    pressure?: PressureOptions | false;
    /** '#rrggbb' (default '#ffffff'), or 'transparent': the canvas stays clear where there is no ink (ink is written premultiplied; a highlighter multiplies what lies beneath on its layer). */
    background?: string;
    /** A canvas laid exactly over this one (CSS), transparent, with pointer-events: none: it shows only the live strokes, so a frame while drawing costs only them; the dry ink is drawn onto the main canvas when it changes. It takes the main canvas's size. */
    overlay?: HTMLCanvasElement | OffscreenCanvas;
    /** Tessellate along a smoothed curve (default true) or straight segments. */
    smoothing?: boolean;
    /** Curve samples per pixel of length (default 1). */
    sampleSpacing?: number;
    /** Segments of a round cap or join (default 16). */
    dotSegmentCount?: number;
    initialVertexCount?: number;
    vertexGrowthPercent?: number;
    maxVerticesPerBundle?: number;
    samplingFlag?: boolean;
}

/**
 * Ink on a canvas. Finished strokes are kept (drawn once into an off-screen layer); the live
 * stroke under the pen is drawn on top every frame. Every method throws an Error with the
 * library's message when it refuses its arguments; the surface is unchanged then.
 */
export declare class InkSurface {
    readonly canvas: HTMLCanvasElement | OffscreenCanvas;
    readonly overlay: HTMLCanvasElement | OffscreenCanvas | null;
    /** The id of the newest live stroke, or null. */
    readonly liveStroke: number | null;
    /** The ids of every live stroke (one per pointer), oldest first. */
    readonly liveStrokes: number[];
    /** Whether a WebGL context is lost; drawing waits, the strokes stay, and after the restore the ink is drawn again. */
    readonly contextLost: boolean;
    readonly strokeCount: number;
    /** Points of the kept strokes. */
    readonly pointCount: number;
    /** The kept strokes, in drawing order. */
    readonly strokes: Stroke[];
    /** Adds a finished stroke; returns its id. Throws for an id in use or non-finite values. */
    addStroke(points: InkPoints, options?: StrokeOptions): number;
    /** Adds finished strokes at once, all or none (a page opening a drawing): on a surface without strokes the vertex store is sized for all of them instead of growing. Returns their ids. */
    addStrokes(strokes: Array<StrokeOptions & { points: InkPoints }>): number[];
    /** Forgets a stroke (erasing); false for an unknown id. */
    removeStroke(id: number): boolean;
    clear(): void;
    /** Starts a live stroke (several may be live: one per pointer). Returns its id. */
    beginStroke(options?: StrokeOptions): number;
    /** Adds points to a live stroke (tessellated incrementally); `id` may be left out while only one is live. PointerEvents (with their coalesced events and timeStamps) go through the pressure mapping and the input pipeline; a stroke begun with events goes on with events. */
    extendStroke(points: InkPoints, id?: number): void;
    /** The live stroke joins the kept ink. */
    endStroke(id?: number): void;
    cancelStroke(id?: number): void;
    /** The pressure mapping for strokes begun from now on (see SurfaceOptions.pressure). */
    setPressure(pressure: PressureOptions | false): void;
    /** The input pipeline for strokes begun from now on (see SurfaceOptions.input); a refused value changes nothing. */
    setInput(input: InputOptions | boolean): void;
    /** The input options in force, every value given, or false. */
    readonly input: InputSettings | false;
    /** The provisional tail the last frame drew after a live stroke (empty points without one). */
    liveTail(id?: number): LiveTail;
    readonly view: InkView;
    /** Throws a RangeError for a scale that is not above 0 or values that are not finite. */
    setView(view: Partial<InkView>): void;
    /** Moves the ink by (dx, dy) canvas pixels. */
    pan(dx: number, dy: number): void;
    /** Scales by `factor` about the canvas pixel (cx, cy) (default: the centre), which stays put. */
    zoom(factor: number, cx?: number, cy?: number): void;
    /** Fits the rectangle (default: the kept ink's bounds) into the canvas with `margin` pixels around it. */
    fit(rect?: InkRect | null, options?: { margin?: number }): void;
    /** The kept ink's bounds in ink units, or null. */
    readonly bounds: InkRect | null;
    /** A canvas pixel, or a PointerEvent, in ink units. */
    toInk(x: number | PointerEvent, y?: number): [number, number];
    /** Draws a frame now; changes also schedule one for the next animation frame (and while a predicted tail shows, the frames after it, until the pen rests). */
    draw(): void;
    /** Ids of kept strokes whose triangles meet the rectangle (ink units, edges included, corners in either order), ascending: exact, on the CPU, without drawing. Corners that are not finite throw a RangeError. */
    hitTest(x1: number, y1: number, x2: number, y2: number): number[];
    /** The frame draw shows (with an overlay, both canvases composited), as RGBA bytes, top row first. */
    readPixels(): Uint8Array;
    /** Replaces the strokes with those of an ink file, read by the host kit's readers as inkr reads it (the format known by the content: JSON, InkML, a whiteboard's export, ...), given as text or as the file's bytes (UTF-16 and gzip are told by the bytes; gzip is not opened here: decompress it first, e.g. with DecompressionStream). All or nothing; an Error names the file and the place. */
    load(file: string | ArrayBuffer | ArrayBufferView, name?: string): InkLoaded;
    /** load, for a JSON ink file: {"canvas": {...}, "strokes": [{"id", "width", "color", "highlighter", "points": [[x, y, p], ...]}]}. */
    loadJSON(file: string | ArrayBuffer | ArrayBufferView, name?: string): InkLoaded;
    /** load, for InkML: brush colours map to the colour codes as natively ("navy" and "#404080" alike). */
    loadInkML(file: string | ArrayBuffer | ArrayBufferView, name?: string): InkLoaded;
    /** The kept strokes as JSON, as the host kit writes it; a canvas of the canvas's size. */
    saveJSON(): string;
    /** The kept strokes as InkML, as the host kit writes it (ids come back as positions). */
    saveInkML(): string;
    /** Frees the WebAssembly memory and loses the WebGL contexts at once (WEBGL_lose_context); the surface and its canvases cannot be used afterwards. */
    dispose(): void;
}

/** A geometry-only surface: tessellation without a canvas. */
export declare class InkGeometry {
    addStroke(id: number, xyp: Float32Array, width?: number): void;
    /** Strokes at once, all or none; an empty store is sized for all of them. */
    addStrokes(strokes: Array<{ id: number; points: Float32Array | InkPoint[]; width?: number }>): void;
    removeStroke(id: number): boolean;
    beginStroke(id: number, width?: number): void;
    extendStroke(xyp: Float32Array | InkPoint[], id?: number): void;
    endStroke(id?: number): void;
    /** x, y, pressure, edge per vertex of a live stroke. */
    liveVertices(id?: number): Float32Array;
    /** Any ink file the host kit reads (JSON, InkML, ...), by its content. */
    loadJSON(text: string, name?: string): void;
    hitTest(x1: number, y1: number, x2: number, y2: number): number[];
    readonly strokeCount: number;
    readonly vertexCount: number;
    /** x, y, pressure, edge per vertex. */
    vertices(): Float32Array;
    dispose(): void;
}

/** Loads the WebAssembly module (once per page; the first call's options count). */
export declare function loadInkModule(options?: ModuleOptions): Promise<unknown>;
/** Throws a TypeError for what is not a canvas, an Error when the canvas gives no WebGL 2 context or its context is lost. */
export declare function createInkSurface(canvas: HTMLCanvasElement | OffscreenCanvas, options?: SurfaceOptions): Promise<InkSurface>;
export declare function createInkGeometry(options?: Omit<SurfaceOptions, 'background' | 'overlay'>): Promise<InkGeometry>;
/** Bytes the module's allocator holds (for leak checks). */
export declare function heapBytesInUse(): Promise<number>;
