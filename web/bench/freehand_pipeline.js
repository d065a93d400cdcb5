// The pipeline whiteboard apps draw ink with today, as perfect-freehand's README gives it: the
// stroke's outline polygon from getStroke, an SVG path through its midpoints, a Path2D, a fill.

// Quadratic curves through the midpoints of the outline's points, closed.
export function svgPath(outline) {
    if (outline.length < 4) return '';
    const average = (a, b) => (a + b) / 2;
    let a = outline[0];
    let b = outline[1];
    const c = outline[2];
    let d = `M${a[0].toFixed(2)},${a[1].toFixed(2)} Q${b[0].toFixed(2)},${b[1].toFixed(2)} ${average(b[0], c[0]).toFixed(2)},${average(b[1], c[1]).toFixed(2)} T`;
    for (let i = 2, max = outline.length - 1; i < max; i++) {
        a = outline[i];
        b = outline[i + 1];
        d += `${average(a[0], b[0]).toFixed(2)},${average(a[1], b[1]).toFixed(2)} `;
    }
    return `${d}Z`;
}

// getStroke's options for a stroke of the library's half width `width` at pressure 1: size is
// perfect-freehand's diameter; the pressures are the pen's (none simulated).
export function freehandOptions(width) {
    return { size: 2 * width, thinning: 0.5, smoothing: 0.5, streamline: 0.5, simulatePressure: false };
}

export function pathOf(getStroke, points, width) {
    return new Path2D(svgPath(getStroke(points, freehandOptions(width))));
}
