#include <stdexcept>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

void ink_data::append(std::shared_ptr<iink_data>) {
    throw std::logic_error("append is not available yet");
}

}  // namespace zarn::ink
