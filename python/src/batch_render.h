#pragma once

// Drawing many documents into consecutive images on several threads, each with a drawing
// context of its own, and the contexts kept between calls.
//
// A fault in one drawing stops the batch: workers take no further drawing, and the fault is
// reported with the drawing's index (the lowest index among the drawings that failed). The images
// of other drawings are each written by their own drawing only.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/ink_document.h"
#include "python/src/drawing_context.h"

namespace zarn::ink::python {

// A drawing context from the process's pool of idle ones (made when none is idle), returned to
// the pool when the lease ends. Safe to take from any thread.
class context_lease {
public:
    context_lease();
    ~context_lease();
    context_lease(const context_lease&) = delete;
    context_lease& operator=(const context_lease&) = delete;
    drawing_context& operator*() const { return *_context; }
    drawing_context* operator->() const { return _context.get(); }

private:
    std::unique_ptr<drawing_context> _context;
};

struct batch_failure {
    std::size_t index = 0;
    std::exception_ptr error;
};

struct batch_result {
    bool cancelled = false;
    std::optional<batch_failure> failure;
};

// The hardware threads this process may run on (its affinity on Linux), at least 1.
unsigned availableThreads();

// Draws documents[i] into destination + i * imageBytes(request), on `threads` workers (0: one per
// available thread; never more than there are documents). The calling thread only waits, and
// calls `keepGoing` about every 20 ms (and once at the end); when it returns false the workers
// finish the drawing in hand, take no other, and the result says cancelled. An exception from
// `keepGoing` is rethrown after the workers have stopped.
batch_result renderBatch(std::span<const host::ink_document* const> documents,
                         const render_request& request, unsigned threads, std::uint8_t* destination,
                         const std::function<bool()>& keepGoing);

}  // namespace zarn::ink::python
