// The strokes the native geometry tests check vertex by vertex (tests/geometry/golden_test.cpp),
// as an ink file both builds can read, plus handwriting-like random walks.

function mulberry32(seed) {
    return () => {
        seed = (seed + 0x6d2b79f5) | 0;
        let t = seed;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const f = Math.fround;
const pt = (x, y, p = 1) => [f(x), f(y), f(p)];

// A smooth random walk: turn rate and pressure drift slowly.
function walk(random, count, risingPressure) {
    const unit = () => 2 * random() - 1;
    const points = [];
    let x = 100, y = 100, heading = 0, turn = 0, pressure = 0.3;
    for (let k = 0; k < count; ++k) {
        points.push(pt(x, y, pressure));
        turn = 0.8 * turn + 0.3 * unit();
        heading += turn;
        const step = 1.5 + 1.2 * unit();
        x += step * Math.cos(heading);
        y += step * Math.sin(heading);
        pressure = risingPressure ? pressure + 0.004 : 0.6 + 0.35 * unit();
    }
    return points;
}

export function goldenStrokes() {
    const shapes = [
        [pt(3, 4, 0.5)],
        [pt(0, 0, 0.2), pt(3, 4, 1.3)],
        [pt(0, 0), pt(0.5, 0.1, 0.9), pt(1.0, 0.3, 0.4), pt(6, 2), pt(6, 2), pt(9, -3)],
        [pt(1.5, -2.25, 0.7), pt(4.75, 3.0, 1.1), pt(-2.0, 8.5, 0.85)],
        [pt(0, 0), pt(10, 0), pt(20, 0)],
        [pt(0, 0, 0.3), pt(10, 0, 0.5), pt(10, 10, 0.7), pt(0, 10, 0.9)],
        [pt(0, 0), pt(100, 0), pt(101, 0), pt(101, 30)],
        [pt(5, 5, 0.4), pt(7.5, 9.25, 0.6), pt(12, 11, 0.6), pt(13, 18, 1.2), pt(9, 22, 1.3)],
    ];
    const strokes = [];
    for (const points of shapes) {
        for (const width of [1.0, 0.05, 2.5]) {
            strokes.push({ id: strokes.length, width: f(width), points });
        }
    }
    const random = mulberry32(7);
    for (let k = 0; k < 20; ++k) {
        strokes.push({ id: strokes.length, width: 1.5, points: walk(random, 30 + k, true) });
        strokes.push({ id: strokes.length, width: 2.0, points: walk(random, 20 + 3 * k, false) });
    }
    return { strokes };
}

// The configurations the golden tests use: both paths, three sample spacings, two dot
// segment counts.
export const goldenConfigurations = [
    { useSmoothing: false, getDotSegmentCount: 8 },
    { useSmoothing: false, getDotSegmentCount: 5 },
    { useSmoothing: true, getSampleSpacing: 1.0 },
    { useSmoothing: true, getSampleSpacing: 0.25 },
    { useSmoothing: true, getSampleSpacing: 40.0, getDotSegmentCount: 5 },
];
