#pragma once

#include "zarn/ibase.h"

namespace zarn::graphics {

// A GPU vertex buffer of a fixed byte size, chosen at iengine::createVertexBuffer.
class ivertex_buffer : public ibase {
public:
    // Maps the whole buffer for writing and stores its address in *address; the caller writes at
    // most the buffer's byte size there, and only until unlock. The old contents may be
    // discarded: the caller rewrites what it will draw. The caller never locks a buffer that is
    // locked. `passThrough` is the host's flag.
    virtual void lock(void** address, bool passThrough) = 0;
    // Ends the mapping; the bytes written since lock are what later draws read.
    virtual void unlock(bool passThrough) = 0;
};

}  // namespace zarn::graphics
