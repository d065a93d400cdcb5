#include <stdexcept>

#include "ink_renderer/renderer/renderer.h"

// Operations whose own files are still being written. Each throws so that nothing pretends to
// work; whoever implements one in its own file deletes it here (a duplicate definition fails
// the link), and deletes this file with the last one.

namespace zarn::ink {

void ink_renderer::updateStroke(const std::shared_ptr<iink_stroke>&) {
    throw std::logic_error("updateStroke is not available yet");
}

void ink_renderer::addStroke(const std::shared_ptr<iink_stroke>&) {
    throw std::logic_error("addStroke is not available yet");
}

}  // namespace zarn::ink
