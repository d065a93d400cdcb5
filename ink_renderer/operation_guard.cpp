#include "ink_renderer/operation_guard.h"

#include <stdexcept>

namespace zarn::ink {

namespace {

// The innermost running operation of this thread; each guard links to the one around it. Only
// this thread's stack is ever linked here, so no lock is needed.
thread_local operation_guard* innermost = nullptr;

}  // namespace

operation_guard::operation_guard(const void* object, std::array<const void*, 6> vectors)
    : _object(object), _vectors(vectors), _outer(innermost) {
    enter();
}

operation_guard::operation_guard(const void* object, const void* a, const void* b, const void* c)
    : _object(object), _vectors{a, b, c, nullptr, nullptr, nullptr}, _outer(innermost) {
    enter();
}

void operation_guard::enter() {
    for (const operation_guard* running = _outer; running != nullptr; running = running->_outer) {
        if (running->_object == _object) {
            throw std::logic_error(
                "a renderer or ink data was called from inside one of its own operations");
        }
        for (const void* mine : _vectors) {
            if (mine == nullptr) {
                continue;
            }
            for (const void* theirs : running->_vectors) {
                if (mine == theirs) {
                    throw std::logic_error(
                        "a renderer or ink data was called from inside an operation on the "
                        "geometry it shares");
                }
            }
        }
    }
    innermost = this;
}

operation_guard::~operation_guard() {
    innermost = _outer;
}

}  // namespace zarn::ink
