#pragma once

#include <memory>

#include "ink_renderer/operation_guard.h"
#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink {

// Held by every iink_renderer operation that calls the host or the engine: refuses a call back
// into this renderer, or into anything sharing its vectors, while the operation runs, and keeps
// the renderer alive until it returns even if a callback drops the host's last reference.
struct renderer_operation {
    explicit renderer_operation(ink_renderer& renderer)
        : keepAlive(owner(renderer)),
          guard(&renderer, renderer.store().vertices().get(), renderer.blocks().get(),
                renderer.bundles().get()) {}

    // shared_from_this takes one reference where weak_from_this().lock() also copies and drops a
    // weak one: two atomic operations fewer in every call. A renderer that no shared_ptr owns
    // (only tests make one) has nothing to keep alive.
    static std::shared_ptr<ink_renderer> owner(ink_renderer& renderer) {
        try {
            return renderer.shared_from_this();
        } catch (const std::bad_weak_ptr&) {
            return nullptr;
        }
    }

    std::shared_ptr<ink_renderer> keepAlive;
    operation_guard guard;
};

}  // namespace zarn::ink
