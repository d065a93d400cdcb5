/*
 * Works out in memory what the renderer holds after each call. A live stroke goes through reset
 * and then updateStroke as points arrive, a finished one through addStroke. Both run
 * tessellatePoints, which hands each point to the simple or smoothed path; these write side pairs
 * and dots through emitVertex, and the finished range becomes a block that addBlockToBundles cuts
 * to the bundle capacity. Vertices from _vertexCommit to _vertexEnd are a provisional end that the
 * next point overwrites. A refused growth stops intake until reset or rollback.
 */
#pragma once

// A literal model of stroke intake: the renderer's counters, store and bounds, both point
// tessellations with their primitives, live updates and kept strokes, and bundling, written step
// by step as their rules state them, asking the host at every use (the width at every half
// width, the points at every read, the segment count at every test of the dot loop) and writing
// every provisional end. Where the library has chosen a behaviour that the rules leave open or
// mend, the model takes the library's choice, and says so:
//  - a call for a stroke that is not the current one is ignored;
//  - addStroke makes a provisional end left by updateStroke final and writes the new stroke right
//    behind the last block, every block counting as bundled (so a stroke's block starts where
//    its vertices do);
//  - growth: (percent + 100) * size / 100 without wrapping, at least one vertex beyond the one
//    written, at most 2^32 - 1 vertices;
//  - a bundle capacity below 3 counts as 3.
// It shares no code with the library; the formulas are those of stroke_formulas.h.

#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "tests/geometry/stroke_formulas.h"

namespace zarn::ink::test {

class intake_model {
public:
    using vertex = ink_data::ink_vertex;
    using block = ink_data::ink_block;
    using bundle = ink_data::ink_bundle;
    using budget = iink_renderer::max_vertex_reached_exception;

    // The rim step is fixed here, while emitDot asks for the segment count again in its loop, so a
    // count changed later gives more or fewer rim vertices at the old step.
    explicit intake_model(std::shared_ptr<iink_renderer_configuration> configuration)
        : _configuration(std::move(configuration)),
          _rotation(_configuration->getDotSegmentCount()) {
        _capacity = _configuration->getInitialVertexCount();
        _vertices.resize(_capacity);
    }

    // The state as the library's accessors show it.
    std::uint32_t pointIndex() const { return _pointIndex; }
    std::uint32_t vertexEnd() const { return _vertexEnd; }
    std::uint32_t vertexCommit() const { return _vertexCommit; }
    bool stopped() const { return _stopped; }
    std::uint32_t bundledBlocks() const { return _bundledBlocks; }
    const rectangle& bounds() const { return _bounds; }
    // With no point taken, as after reset or rollback, a zero rectangle comes back instead of
    // _bounds.
    const rectangle& getBounds() const { return _pointIndex != 0 ? _bounds : _emptyBounds; }
    const std::vector<vertex>& vertices() const { return _vertices; }
    const std::vector<block>& blocks() const { return _blocks; }
    const std::vector<bundle>& bundles() const { return _bundles; }
    float2 lastNormal() const { return _lastNormal; }
    const ink_point& lastSample() const { return _lastSample; }

    void reset(const std::shared_ptr<iink_stroke>& stroke) {
        _bounds = kEmpty;
        _pointIndex = 0;
        _vertexEnd = 0;
        _vertexCommit = 0;
        _stopped = false;
        _stroke = stroke;
    }

    // Goes back to the end of the last bundle and lifts a stop. Blocks, bundles and _bounds stay,
    // so _bounds may still cover vertices dropped here.
    void rollback() {
        const std::uint32_t end =
            _bundles.empty() ? 0u : _bundles.back().start + _bundles.back().count;
        _vertexCommit = end;
        _vertexEnd = end;
        _pointIndex = 0;
        _stopped = false;
    }

    void updateStroke(const std::shared_ptr<iink_stroke>& stroke) {
        if (!_stroke || stroke != _stroke) {
            return;  // the library's choice
        }
        if (stroke->getPoints()->size() == 0) {
            return;
        }
        // Each update describes the live stroke afresh as one block from vertex 0. After a stop no
        // block is pushed, and both lists stay empty.
        _bundles.clear();
        _blocks.clear();
        tessellatePoints(stroke, _pointIndex, 0);
        bundleBlocks(0);
    }

    void addStroke(const std::shared_ptr<iink_stroke>& stroke) {
        if (stroke->getPoints()->size() == 0) {
            return;
        }
        _stroke = stroke;
        _pointIndex = 0;
        // The library's choice: behind the last block, the provisional end made final.
        _bundledBlocks = static_cast<std::uint32_t>(_blocks.size());
        // Going back to the last block's end drops the vertices of a stroke that an exception cut
        // short before it got a block. After a stop the position is kept, and tessellatePoints
        // returns at once without a block.
        if (!_stopped) {
            const std::uint32_t end =
                _blocks.empty() ? 0u : _blocks.back().start + _blocks.back().count;
            _vertexEnd = end;
            _vertexCommit = end;
        }
        _vertexCommit = _vertexEnd;
        tessellatePoints(stroke, 0, _vertexEnd);
        _vertexCommit = _vertexEnd;
        _bundledBlocks = bundleBlocks(_bundledBlocks);
    }

private:
    static constexpr rectangle kEmpty{FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX};

    void tessellatePoints(const std::shared_ptr<iink_stroke>& stroke, std::uint32_t first,
                          std::uint32_t blockStart) {
        const std::uint32_t count = stroke->getPoints()->size();
        for (std::uint32_t i = first; i < count; ++i) {
            if (_stopped) {
                return;
            }
            // Each point starts at the commit and so overwrites the end of the point before. On
            // the simple path with 4 dot segments, point 1 commits at 12 and ends at 26, and point
            // 2 writes from 12 again.
            _vertexEnd = _vertexCommit;
            std::uint32_t pos = _vertexCommit;
            try {
                if (_configuration->useSmoothing()) {
                    tessellateSmooth(i, pos);
                } else {
                    tessellateSimple(i, pos);
                }
            } catch (const budget&) {
                // The refused point still counts as taken, so _pointIndex ends one past it. Other
                // exceptions leave the loop before the increment and keep the index on the failing
                // point.
                _stopped = true;
            }
            ++_pointIndex;
        }
        if (_stopped) {
            return;
        }
        block b;
        b.stroke = stroke;
        b.start = blockStart;
        b.bundleOffset = 0;
        b.count = _vertexEnd - blockStart;
        _blocks.push_back(b);
    }

    // Points.
    ink_point P(std::uint32_t i) { return _stroke->getPoints()->at(i); }
    std::uint32_t pointCount() { return _stroke->getPoints()->size(); }
    float halfWidth(const ink_point& p) {
        return formulas::halfWidth(_stroke->getWidth(), p.pressure);
    }
    // Uses the neighbours known at this moment. The normal of the newest point can change from a
    // segment normal to a join normal once its successor arrives, so geometry built on it stays
    // provisional.
    float2 pointNormal(std::uint32_t i) {
        const std::uint32_t count = pointCount();
        const bool hasPrevious = i > 0;
        const bool hasNext = i < count - 1;
        if (!hasPrevious && !hasNext) {
            return {0.0f, 1.0f};
        }
        if (!hasNext) {
            return formulas::segmentNormal(P(i - 1), P(i));
        }
        if (!hasPrevious) {
            return formulas::segmentNormal(P(i), P(i + 1));
        }
        return formulas::joinNormal(P(i - 1), P(i), P(i + 1));
    }
    // Compares the mean half width with the distance, strictly: half widths 1 and 2 overlap at
    // distance 1.4 but not at 1.5.
    bool overlaps(const ink_point& a, const ink_point& b) {
        return (halfWidth(a) + halfWidth(b)) / 2.0f > formulas::length(b.x - a.x, b.y - a.y);
    }

    // The vertex writer: grows before the last slot is written.
    void emitVertex(std::uint32_t& pos, float x, float y) {
        const std::uint32_t idx = pos;
        // Growing while the last slot is being filled keeps slot idx + 1 in the store, which
        // callers need because they set pressure and edge before this call. With 60 slots and 50
        // percent, vertex 59 grows the store to 90; with 16 slots and 1 percent the product is 16,
        // so the minimum of 17 applies.
        if (idx + 1u >= _capacity) {
            const std::uint64_t percent = _configuration->getVertexGrowthPercent();
            const std::uint64_t minimum = std::uint64_t{idx} + 2u;
            if (minimum > 0xFFFFFFFFu) {
                throw std::length_error("vertex store would exceed 2^32 - 1 vertices");
            }
            std::uint64_t size = (percent + 100u) * _capacity / 100u;
            size = size < minimum ? minimum : size;
            size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size;
            _vertices.resize(size);
            _capacity = static_cast<std::uint32_t>(size);
        }
        // Provisional vertices widen the bounds too, and nothing narrows them until reset, even
        // when those vertices are overwritten.
        if (_bounds.left > x) {
            _bounds.left = x;
        }
        if (x > _bounds.right) {
            _bounds.right = x;
        }
        if (_bounds.bottom > y) {
            _bounds.bottom = y;
        }
        if (y > _bounds.top) {
            _bounds.top = y;
        }
        _vertices[idx].x = x;
        _vertices[idx].y = y;
        ++pos;
    }
    std::uint32_t emitSidePair(const ink_point& p, float2 n, std::uint32_t& pos) {
        const float h = halfWidth(p);
        const float2 offset{n.x * h, n.y * h};
        _vertices[pos].pressure = p.pressure;
        _vertices[pos].edge = 2.0f;
        emitVertex(pos, p.x - offset.x, p.y - offset.y);
        _vertices[pos].pressure = p.pressure;
        _vertices[pos].edge = 0.0f;
        emitVertex(pos, p.x + offset.x, p.y + offset.y);
        return 2;
    }
    // Writes one more centre and rim pair than there are segments, then a side pair: 8 segments
    // give 2 * 9 + 2 = 20 vertices, 0 segments give 4.
    std::uint32_t emitDot(const ink_point& p, float2 n, std::uint32_t& pos) {
        const float h = halfWidth(p);
        float2 r{n.x * h, n.y * h};
        for (std::uint32_t k = 0; k <= _configuration->getDotSegmentCount(); ++k) {
            _vertices[pos].edge = 1.0f;
            _vertices[pos].pressure = p.pressure;
            emitVertex(pos, p.x, p.y);
            _vertices[pos].edge = 0.0f;
            _vertices[pos].pressure = p.pressure;
            emitVertex(pos, p.x + r.x, p.y + r.y);
            r = _rotation.apply(r);
        }
        emitSidePair(p, n, pos);
        return 2u * (_configuration->getDotSegmentCount() + 1u) + 2u;
    }
    // Each primitive's count is added as soon as it returns.
    void sidePair(const ink_point& p, float2 n, std::uint32_t& pos) {
        // pos moves with every vertex but _vertexEnd only by whole primitives, so a primitive cut
        // short by an exception is not counted.
        _vertexEnd += emitSidePair(p, n, pos);
    }
    void dot(const ink_point& p, float2 n, std::uint32_t& pos) { _vertexEnd += emitDot(p, n, pos); }
    void commit() { _vertexCommit = _vertexEnd; }

    void tessellateSimple(std::uint32_t i, std::uint32_t& pos) {
        if (i == 0) {
            const float2 n = pointNormal(0);
            dot(P(0), n, pos);
            return;
        }
        const ink_point cur = P(i);
        const ink_point prev = P(i - 1);
        // Only now that P(i) is known are the previous point's normal and overlap settled, so its
        // geometry can be written and committed.
        float2 n = pointNormal(i - 1);
        if (i == 1) {
            dot(prev, n, pos);
        } else {
            sidePair(prev, n, pos);
            if (overlaps(prev, cur)) {
                dot(prev, n, pos);
            }
        }
        commit();
        n = pointNormal(i);
        sidePair(cur, n, pos);
        dot(cur, n, pos);
    }

    // The first point stands in for its missing predecessor, and a null next tells the formula
    // that no later point is known yet.
    std::array<ink_point, 4> buildControlPoints(std::uint32_t i0, std::uint32_t i1) {
        const ink_point a0 = P(i0 > 0 ? i0 - 1 : i0);
        const ink_point d = P(i0);
        const ink_point g = P(i1);
        if (i1 == pointCount() - 1) {
            return formulas::controlPoints(a0, d, g, nullptr);
        }
        const ink_point next = P(i1 + 1);
        return formulas::controlPoints(a0, d, g, &next);
    }
    std::vector<ink_point> sampleCurve(const std::array<ink_point, 4>& a) {
        const float spacing = _configuration->getSampleSpacing();
        // The value has no effect on the samples; the call only lets the host see the request.
        static_cast<void>(_configuration->getSamplingFlag());
        return formulas::curveSamples(a, spacing);
    }
    // The sample pass; `R` is the member it runs on.
    void samplePass(const std::vector<ink_point>& B, float2& R, std::uint32_t& pos) {
        for (std::size_t k = 0; k + 1 < B.size(); ++k) {
            const ink_point prev = k == 0 ? _lastSample : B[k - 1];
            const ink_point& cur = B[k];
            const ink_point& next = B[k + 1];
            const float2 n = formulas::joinNormal(prev, cur, next);
            // The turn is measured from the previous sample's normal, so a slow bend makes no
            // corner however far it turns in total. A corner takes the mean pressure of three
            // samples: 0.3, 0.5 and 1.0 give 0.6.
            if (formulas::turnDegrees(n, R) > 25.0f) {
                ink_point c = cur;
                c.pressure = (prev.pressure + cur.pressure + next.pressure) / 3.0f;
                sidePair(c, n, pos);
                dot(c, n, pos);
            } else {
                sidePair(cur, n, pos);
            }
            R = n;
        }
    }
    void tessellateSmooth(std::uint32_t i, std::uint32_t& pos) {
        if (i == 0) {
            dot(P(0), pointNormal(0), pos);
            return;
        }
        // Nothing is committed for points 0 and 1, so point 2 writes the stroke again from its
        // start.
        if (i == 1) {
            dot(P(0), pointNormal(0), pos);
            const float2 n = pointNormal(1);
            sidePair(P(1), n, pos);
            dot(P(1), n, pos);
            return;
        }
        // P(i) supplies the successor that this segment's control points were lacking, so the
        // segment can now become final.
        auto A = buildControlPoints(i - 2, i - 1);
        auto B = sampleCurve(A);
        if (i == 2) {
            const float2 n = formulas::joinNormal(A[0], A[1], B[1]);
            _lastNormal = n;
            dot(A[1], n, pos);
            _lastSample = A[0];
        }
        samplePass(B, _lastNormal, pos);
        // Needs at least two samples. Set after the pass, which still reads the old value, it
        // becomes the predecessor of the next segment's first sample.
        _lastSample = B[B.size() - 2];
        commit();
        // The provisional segment runs on a copy, because the next point must go on from the
        // normal at the commit.
        _tailNormal = _lastNormal;
        A = buildControlPoints(i - 1, i);
        B = sampleCurve(A);
        samplePass(B, _tailNormal, pos);
        float2 n = formulas::joinNormal(B[B.size() - 2], A[2], A[3]);
        sidePair(A[2], n, pos);
        dot(A[2], n, pos);
        // If the ends overlap and pressure falls by more than a tenth, as from 0.5 to 0.4, A[1]
        // gets another side pair and dot behind the cap. The commit then makes all of it final, so
        // the next point writes behind it, not over it.
        if (overlaps(A[1], A[2]) && (A[1].pressure - A[2].pressure) / A[1].pressure > 0.1f) {
            n = pointNormal(i - 1);
            sidePair(A[1], n, pos);
            dot(A[1], n, pos);
            commit();
        }
    }

    // Bundling, from block `firstBlock` on.
    std::uint32_t bundleBlocks(std::uint32_t firstBlock) {
        for (std::uint32_t i = firstBlock; i < _blocks.size(); ++i) {
            addBlockToBundles(_blocks[i]);
        }
        return static_cast<std::uint32_t>(_blocks.size());
    }
    std::uint32_t M() {
        const std::uint32_t m = _configuration->getMaxVerticesPerBundle();
        return m < 3u ? 3u : m;  // the library's choice
    }
    void addBlockToBundles(block b) {
        bundle current;
        bool newBundle = true;
        if (!_bundles.empty()) {
            current = _bundles.back();
            newBundle = false;
        }
        // A full bundle is followed by an empty one right behind it, without overlap. newBundle
        // stays false, so the code below replaces that entry.
        if (M() == current.count) {
            bundle next;
            next.start = current.start + current.count;
            _bundles.push_back(next);
            current = next;
        }
        std::uint32_t room = M() - current.count;
        b.bundleOffset = b.start - current.start;
        const std::uint32_t overlap = 2;
        // Each continuation repeats the last two vertices, so the strip loses no triangle at the
        // cut. With capacity 10, a block of 25 vertices at 0 in an empty bundle becomes [0, 10),
        // [8, 18) and [16, 25). A continuation that fills its bundle advances by only M() - 2
        // vertices, so the loop needs a capacity of at least 3 to end.
        while (b.count > room) {
            block continued = b;
            continued.start = b.start + room - overlap;
            continued.count = b.count - room + overlap;
            continued.bundleOffset = 0;
            b.count = room;
            current.blocks.push_back(b);
            current.count += b.count;
            if (newBundle) {
                _bundles.push_back(current);
            } else {
                _bundles.back() = current;
                newBundle = true;
            }
            current.blocks.clear();
            current.start = current.start + current.count - overlap;
            current.count = 0;
            room = M() - current.count;
            b = continued;
        }
        current.blocks.push_back(b);
        current.count += b.count;
        if (newBundle) {
            _bundles.push_back(current);
        } else {
            _bundles.back() = current;
        }
    }

    std::shared_ptr<iink_renderer_configuration> _configuration;
    formulas::rim_step _rotation;
    std::shared_ptr<iink_stroke> _stroke;
    bool _stopped = false;
    rectangle _bounds = kEmpty;
    const rectangle _emptyBounds{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t _pointIndex = 0;
    std::uint32_t _vertexEnd = 0;
    std::uint32_t _vertexCommit = 0;
    float2 _lastNormal{};
    float2 _tailNormal{};
    ink_point _lastSample{0.0f, 0.0f, 0.0f, 0, 0};
    std::uint32_t _bundledBlocks = 0;
    std::vector<block> _blocks;
    std::vector<bundle> _bundles;
    std::uint32_t _capacity = 0;
    std::vector<vertex> _vertices;
};

}  // namespace zarn::ink::test
