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
        : keepAlive(renderer.weak_from_this().lock()),
          guard(&renderer, {renderer.store().vertices().get(), renderer.blocks().get(),
                            renderer.bundles().get(), nullptr, nullptr, nullptr}) {}

    std::shared_ptr<ink_renderer> keepAlive;
    operation_guard guard;
};

}  // namespace zarn::ink
