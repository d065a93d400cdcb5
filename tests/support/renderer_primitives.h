#pragma once

// The renderer's primitives one at a time, for the tests that check each on its own: they work on
// the renderer's current stroke and configuration, ask the host for the width and the segment
// count at every call, and write through the renderer's vertex writer at the given position.
// Intake runs the same primitives through the stroke tessellator on values asked once per call.
// A write position is the address of a vertex inside the store; it is advanced by each vertex
// and moved when the store grows.

#include <cstdint>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink::test::renderer_primitives {

using vertex = ink_data::ink_vertex;

float halfWidth(ink_renderer& renderer, const ink_point& p);
// The normal at point i of the current stroke, from its raw neighbours.
float2 pointNormal(ink_renderer& renderer, std::uint32_t i);
float2 segmentNormal(const float2& a, const float2& b);
float2 joinNormal(const float2& a, const float2& b, const float2& c);
// Writes x and y into the vertex at `pos`, whose pressure and edge the caller has stored, with
// the vertex writer's growth rule.
void emitVertex(ink_renderer& renderer, vertex*& pos, float x, float y);
std::uint32_t emitSidePair(ink_renderer& renderer, const ink_point& p, const float2& n,
                           vertex*& pos);
std::uint32_t emitDot(ink_renderer& renderer, const ink_point& p, const float2& n, vertex*& pos);
bool overlaps(ink_renderer& renderer, const ink_point& a, const ink_point& b);
float angleBetween(const float2& a, const float2& b);
float toDegrees(float radians);
float toRadians(float degrees);

// Curve smoothing and sampling over the current stroke's points.
std::vector<ink_point> buildControlPoints(ink_renderer& renderer, std::uint32_t i0,
                                          std::uint32_t i1);
std::vector<ink_point> sampleCurve(ink_renderer& renderer, std::vector<ink_point> controlPoints);

}  // namespace zarn::ink::test::renderer_primitives
