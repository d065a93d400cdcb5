#pragma once

namespace zarn {

// The root of every interface: the only thing all objects that cross a module boundary share is
// that they can be destroyed through a pointer to their interface.
class ibase {
public:
    virtual ~ibase() = default;
};

}  // namespace zarn
