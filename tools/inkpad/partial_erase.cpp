#include "tools/inkpad/partial_erase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarn::ink::inkpad {

namespace {

ink_point along(const ink_point& a, const ink_point& b, double t) {
    auto mix = [t](float u, float v) {
        return static_cast<float>(double{u} + (double{v} - double{u}) * t);
    };
    // The auxiliary channels are the host's own words, not quantities: the nearer point's.
    const ink_point& near = t < 0.5 ? a : b;
    return {mix(a.x, b.x), mix(a.y, b.y), mix(a.pressure, b.pressure), near.aux1, near.aux2};
}

// Positive outside the disk's reach, negative where the ink overlaps it. Ink counts as
// overlapping only by more than a thousandth of the radius: a cut point lies on the reach's edge
// to within rounding, and must not be cut again by the next disk of the same drag.
double reachOf(const ink_point& p, float width, const eraser_disk& disk) {
    return std::hypot(double{p.x} - disk.x, double{p.y} - disk.y) -
           (double{disk.radius} + drawnHalfWidth(width, p.pressure)) + 1e-3 * disk.radius;
}

// The parameters in (0, 1) where the segment a-b crosses the edge of the disk's reach, sorted.
// Along the segment the reach r + h(t) is linear except where the pressure crosses the floor,
// so the crossings are the roots of one quadratic per linear piece.
std::vector<double> crossings(const ink_point& a, const ink_point& b, float width,
                              const eraser_disk& disk) {
    std::vector<double> pieces = {0.0, 1.0};
    const double floorPressure = drawnHalfWidth(width, 0.0f) / (width > 0.0f ? width : 1.0f);
    if (width > 0.0f && a.pressure != b.pressure) {
        const double t = (floorPressure - a.pressure) / (double{b.pressure} - a.pressure);
        if (t > 0.0 && t < 1.0) {
            pieces.insert(pieces.begin() + 1, t);
        }
    }
    std::vector<double> roots;
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        const double t0 = pieces[k], t1 = pieces[k + 1];
        const ink_point p0 = along(a, b, t0), p1 = along(a, b, t1);
        // |D + s E| = R0 + s dR for s in [0, 1] over this piece.
        const double dx = double{p0.x} - disk.x, dy = double{p0.y} - disk.y;
        const double ex = double{p1.x} - p0.x, ey = double{p1.y} - p0.y;
        const double r0 = disk.radius + double{drawnHalfWidth(width, p0.pressure)};
        const double dr = disk.radius + double{drawnHalfWidth(width, p1.pressure)} - r0;
        const double qa = ex * ex + ey * ey - dr * dr;
        const double qb = 2.0 * (dx * ex + dy * ey - r0 * dr);
        const double qc = dx * dx + dy * dy - r0 * r0;
        auto add = [&](double s) {
            if (s > 0.0 && s < 1.0 && std::isfinite(s)) {
                roots.push_back(t0 + s * (t1 - t0));
            }
        };
        if (std::fabs(qa) < 1e-12) {
            if (qb != 0.0) {
                add(-qc / qb);
            }
        } else {
            const double disc = qb * qb - 4.0 * qa * qc;
            if (disc >= 0.0) {
                // The stable form of the two roots.
                const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
                add(q / qa);
                if (q != 0.0) {
                    add(qc / q);
                }
            }
        }
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

// Whether the ink of segment a-b lies clearly outside the disk's reach: the disk's box, widened
// by its radius again for rounding, misses the segment's box widened by the larger drawn half
// width of its ends (the half width between them is no larger). Such a segment is kept whole
// without solving for crossings, which is most of them for a disk on a long stroke.
bool clearlyOutside(const ink_point& a, const ink_point& b, float width, const eraser_disk& disk) {
    const double h = std::max(drawnHalfWidth(width, a.pressure), drawnHalfWidth(width, b.pressure));
    const double r = 2.0 * double{disk.radius} + h;
    return std::min(double{a.x}, double{b.x}) - r > disk.x ||
           std::max(double{a.x}, double{b.x}) + r < disk.x ||
           std::min(double{a.y}, double{b.y}) - r > disk.y ||
           std::max(double{a.y}, double{b.y}) + r < disk.y;
}

}  // namespace

std::optional<std::vector<stroke_ptr>> eraseUnderDisk(
    const host::ink_stroke& stroke, const eraser_disk& disk,
    const std::function<std::uint32_t()>& nextId) {
    const auto& points = stroke.points()->points();
    const float width = stroke.width();
    if (points.empty()) {
        return std::nullopt;
    }
    std::vector<std::vector<ink_point>> kept;
    std::vector<ink_point>* open = nullptr;  // the piece being built, while in kept ink
    bool erased = false;
    if (reachOf(points[0], width, disk) >= 0.0) {
        open = &kept.emplace_back(std::vector<ink_point>{points[0]});
    } else {
        erased = true;
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const ink_point& a = points[i];
        const ink_point& b = points[i + 1];
        if (clearlyOutside(a, b, width, disk)) {
            // As below for a segment wholly outside: it continues the open piece or starts one.
            if (open == nullptr) {
                open = &kept.emplace_back();
                open->push_back(a);
            }
            open->push_back(b);
            continue;
        }
        std::vector<double> cuts = crossings(a, b, width, disk);
        cuts.insert(cuts.begin(), 0.0);
        cuts.push_back(1.0);
        // Each stretch between crossings lies wholly in or out of the reach: its middle says.
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const double t0 = cuts[k], t1 = cuts[k + 1];
            if (t1 <= t0) {
                continue;
            }
            const bool inside = reachOf(along(a, b, (t0 + t1) / 2.0), width, disk) < 0.0;
            if (inside) {
                erased = true;
                if (open != nullptr) {
                    if (t0 > 0.0) {
                        open->push_back(along(a, b, t0));
                    }
                    open = nullptr;
                }
            } else if (open == nullptr) {
                open = &kept.emplace_back();
                open->push_back(t0 > 0.0 ? along(a, b, t0) : a);
            }
        }
        if (open != nullptr) {
            open->push_back(b);
        }
    }
    if (!erased) {
        return std::nullopt;
    }
    std::vector<stroke_ptr> pieces;
    for (std::vector<ink_point>& run : kept) {
        if (run.size() < 2) {
            continue;  // a point that only touches the disk's reach: no ink of its own
        }
        stroke_ptr piece = stroke.withoutPoints();
        piece->setId(nextId());
        piece->points()->reserve(run.size());
        for (const ink_point& p : run) {
            piece->append(p);
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

page_rect changedArea(const host::ink_stroke& original, const std::vector<stroke_ptr>& pieces) {
    // The smoothed curve between two points depends on one more point either side.
    constexpr std::size_t reach = 2;
    const auto& points = original.points()->points();
    const std::size_t n = points.size();
    std::vector<bool> changed(n, false);
    auto mark = [&](std::size_t from, std::size_t to) {  // indices from..to, clamped
        for (std::size_t i = from; i <= to && i < n; ++i) {
            changed[i] = true;
        }
    };
    page_rect cuts = nothing;
    std::vector<bool> kept(n, false);
    std::size_t next =
        0;  // pieces keep the original's order: each search starts where the last ended
    for (const stroke_ptr& piece : pieces) {
        const auto& own = piece->points()->points();
        std::optional<std::size_t> first, last;
        for (const ink_point& p : own) {
            std::size_t i = next;
            while (i < n && std::memcmp(&points[i], &p, sizeof p) != 0) {
                ++i;
            }
            if (i == n) {
                cuts = unite(cuts, {p.x, p.y, p.x, p.y});  // a cut point
                continue;
            }
            kept[i] = true;
            next = i + 1;
            first = first ? first : i;
            last = i;
        }
        // A piece that starts or ends at a cut changes the curve near its last own points.
        if (first && !own.empty() &&
            std::memcmp(&own.front(), &points[*first], sizeof(ink_point)) != 0) {
            mark(*first > reach ? *first - reach : 0, *first + reach);
        }
        if (last && !own.empty() &&
            std::memcmp(&own.back(), &points[*last], sizeof(ink_point)) != 0) {
            mark(*last > reach ? *last - reach : 0, *last + reach);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!kept[i]) {
            mark(i > reach ? i - reach : 0, i + reach);
        }
    }
    page_rect area = cuts;
    float half = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        half = std::max(half, drawnHalfWidth(original.width(), points[i].pressure));
        if (changed[i]) {
            area = unite(area, {points[i].x, points[i].y, points[i].x, points[i].y});
        }
    }
    if (isEmpty(area)) {
        return nothing;
    }
    return {area.x1 - half, area.y1 - half, area.x2 + half, area.y2 + half};
}

std::vector<eraser_disk> disksAlong(float x1, float y1, float x2, float y2, float radius) {
    const float length = std::hypot(x2 - x1, y2 - y1);
    const float spacing = std::max(radius / 2.0f, 1e-3f);
    const float many = std::ceil(length / spacing);
    // Far apart or not finite: no more than 4,096 disks (and none between for a path that is
    // not a number).
    const int steps = std::isfinite(many) ? static_cast<int>(std::min(many, 4096.0f))
                                          : (std::isnan(many) ? 0 : 4096);
    std::vector<eraser_disk> disks;
    disks.push_back({x1, y1, radius});
    for (int k = 1; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        disks.push_back({x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, radius});
    }
    return disks;
}

}  // namespace zarn::ink::inkpad
