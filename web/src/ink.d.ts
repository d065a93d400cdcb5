// Types of ink.js: ink_renderer in the browser (WebAssembly + WebGL 2).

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
    /** Half the stroke's width at pressure 1, in pixels (default 1). The ink never gets thinner than 0.8 of it. */
    width?: number;
    color?: ColorName | number;
    /** Blends by minimum: a highlighter over its own colour does not darken it. */
    highlighter?: boolean;
    /** The stroke's id (default: one more than the largest id so far). Ids are unique per surface. */
    id?: number;
}

export interface Stroke {
    id: number; width: number; color: number; highlighter: boolean; points: [number, number, number][];
}

export interface InkCanvas { x: number; y: number; width: number; height: number; given: boolean; }

export interface SurfaceOptions {
    /** '#rrggbb', default '#ffffff'. */
    background?: string;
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
    readonly canvas: HTMLCanvasElement;
    /** The id of the stroke being drawn, or null. */
    readonly liveStroke: number | null;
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
    /** Starts the live stroke; throws while one is live. Returns its id. */
    beginStroke(options?: StrokeOptions): number;
    /** Adds points to the live stroke (tessellated incrementally). */
    extendStroke(points: InkPoints): void;
    /** The live stroke joins the kept ink. */
    endStroke(): void;
    cancelStroke(): void;
    /** Draws a frame now; changes also schedule one for the next animation frame. */
    draw(): void;
    /** Ids of kept strokes with ink in columns x1..x2 and rows y1..y2 (pixels, included; corners in either order), ascending. */
    hitTest(x1: number, y1: number, x2: number, y2: number): number[];
    /** The frame draw shows, as RGBA bytes, top row first. */
    readPixels(): Uint8Array;
    /** Replaces the strokes with those of a JSON ink file: {"canvas": {...}, "strokes": [{"id", "width", "color", "highlighter", "points": [[x, y, p], ...]}]}. */
    loadJSON(text: string, name?: string): InkCanvas;
    saveJSON(): string;
    /** InkML read with the browser's XML parser: traces of explicit X, Y (and F) values, brushes with width, color and transparency. */
    loadInkML(text: string, name?: string): InkCanvas;
    saveInkML(): string;
    /** Frees the WebAssembly memory and the WebGL context; the surface is unusable afterwards. */
    dispose(): void;
}

/** A geometry-only surface: tessellation without a canvas. */
export declare class InkGeometry {
    addStroke(id: number, xyp: Float32Array, width?: number): void;
    /** Strokes at once, all or none; an empty store is sized for all of them. */
    addStrokes(strokes: Array<{ id: number; points: Float32Array | InkPoint[]; width?: number }>): void;
    beginStroke(id: number, width?: number): void;
    extendStroke(xyp: Float32Array | InkPoint[]): void;
    endStroke(): void;
    /** x, y, pressure, edge per vertex of the live stroke. */
    liveVertices(): Float32Array;
    loadJSON(text: string): void;
    readonly vertexCount: number;
    /** x, y, pressure, edge per vertex. */
    vertices(): Float32Array;
    dispose(): void;
}

/** Loads the WebAssembly module (once per page). */
export declare function loadInkModule(): Promise<unknown>;
/** Throws when the canvas has no WebGL 2 with EXT_color_buffer_float. */
export declare function createInkSurface(canvas: HTMLCanvasElement, options?: SurfaceOptions): Promise<InkSurface>;
export declare function createInkGeometry(options?: Omit<SurfaceOptions, 'background'>): Promise<InkGeometry>;
/** Bytes the module's allocator holds (for leak checks). */
export declare function heapBytesInUse(): Promise<number>;
export declare function inkmlToJson(text: string, name?: string): { strokes: Stroke[] };
export declare function jsonToInkml(strokes: Stroke[]): string;
