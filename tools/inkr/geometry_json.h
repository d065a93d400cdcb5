#pragma once

// Geometry as JSON, the way it leaves the library for other tools (the vertices are those in use,
// up to the last block's end):
//   {"vertices": [[x, y, pressure, edge], ...],
//    "blocks": [{"start": s, "count": n, "id": stroke id or null}, ...],
//    "bundles": [{"start": s, "count": n,
//                 "pieces": [{"start": s, "bundleOffset": o, "count": n}, ...]}, ...],
//    "bounds": {"left": l, "top": t, "right": r, "bottom": b},
//    "storeSize": size of the vertex store}
// Floats are written in their shortest form that reads back bit for bit.

#include <cstdint>
#include <string>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "tools/inkr/output_file.h"

namespace zarn::ink::inkr {

// One past the last vertex any block uses: the vertices in use.
std::uint32_t usedVertexCount(const ink::ink_data& data);

// Writes the geometry of `data` with `bounds` (the renderer's) to `out`, indented by `indent`, in
// pieces of about a megabyte: the text of a large geometry need not fit in memory.
void writeGeometryJson(output_file& out, const ink::ink_data& data, const ink::rectangle& bounds,
                       const std::string& indent);

}  // namespace zarn::ink::inkr
