#pragma once

#include <cstdint>

#include "zarn/ibase.h"

namespace zarn::graphics {

// An image the engine can draw into (a colour or depth target). Surfaces created by
// iengine::createSurface must also derive from itexture, so that a shared_ptr<isurface> can be
// cast to itexture with std::dynamic_pointer_cast.
class isurface : public ibase {};

// The read-back side of a surface.
class itexture : public ibase {
public:
    // Copies the rectangle of `width` x `height` pixels whose top-left pixel is column x of row y
    // of mip level `level` into `destination`, as 32-bit values (for a one-float-per-pixel surface
    // the floats' bits), rows packed one after another with no gap, the top row first (row 0 is
    // the top row of the surface, as in Direct3D). The copy is complete when the call returns.
    // The caller guarantees that the rectangle lies inside the surface and that `destination`
    // holds width * height 32-bit values; an engine should still clip and never touch memory
    // outside either. Pending drawing into the surface is finished before the copy.
    virtual void readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y,
                            std::uint32_t width, std::uint32_t height, void* destination) = 0;
};

}  // namespace zarn::graphics
