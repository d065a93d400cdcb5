#pragma once

// inkr's vertex budget: its memory stays bounded by what the machine can hold instead of
// growing with whatever a file asks for. The budget (host::vertex_budget, carried by the
// configuration) is checked twice: an estimate from the file's strokes before anything is
// tessellated, and the library's budget signal while renderers made here take strokes in.

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/graphics_fwd.h"
#include "host/ink_document.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::inkr {

// The default budget in vertices: a quarter of the memory the process may use (the machine's
// memory, or less where an address-space or data limit is set), at 16 bytes a vertex. A
// quarter leaves room for the store's copy while it grows and for the strokes themselves.
std::uint64_t defaultVertexBudget();

// The least number of vertices `document` needs with `dotSegmentCount`: every stroke with
// points writes at least one round dot of 2 * (segments + 1) + 2 vertices.
std::uint64_t leastVerticesOf(const host::ink_document& document, std::uint32_t dotSegmentCount);

// The one-line refusal: `file`, what it would need at least, and the budget.
std::string budgetMessage(const std::string& file, std::uint64_t needed, std::uint64_t budget);

// createInkRenderer; when the configuration (a host::ink_configuration) carries a vertex
// budget, the renderer tells the budget its store's size around every intake call, and an
// intake call that the budget stopped throws usage_error with budgetMessage for `file`. Throws
// the same when the new renderer's initial store alone passes the budget. Counting is not
// thread-safe: such renderers are used on one thread.
std::shared_ptr<iink_renderer> createBudgetedRenderer(
    const std::shared_ptr<iink_renderer_configuration>& configuration,
    const std::shared_ptr<graphics::iengine>& engine, const std::string& file);

}  // namespace zarn::ink::inkr
