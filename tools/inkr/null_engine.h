#pragma once

// An engine that draws nothing. createInkRenderer needs an engine even when only the geometry
// is wanted (it computes the dot rotation and sizes the store while it creates the GPU
// resources), so the commands that only tessellate give it this one and need no GPU.

#include <memory>

#include "graphics/iengine.h"

namespace zarn::ink::inkr {

std::shared_ptr<graphics::iengine> createNullEngine();

}  // namespace zarn::ink::inkr
