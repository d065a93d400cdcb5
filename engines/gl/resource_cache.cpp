/*
 * Ties a named_resource_cache to one device: it recognises engines by that device and builds
 * effects on it.
 */
#include "engines/gl/resource_cache.h"

#include <utility>

#include "engines/gl/effect.h"
#include "engines/gl/engine_impl.h"

namespace zarn::graphics::gl {

resource_cache::resource_cache(std::shared_ptr<device> owner)
    : named_resource_cache("ink GL engine"), _device(std::move(owner)) {}

// Null or an engine of another class gives a null device and does not match.
bool resource_cache::ownsEngine(const iengine* engine) const {
    return deviceOf(engine) == _device.get();
}

std::shared_ptr<ieffect2> resource_cache::makeEffect(const effect2_description& description) {
    return std::make_shared<effect>(_device, description);
}

}  // namespace zarn::graphics::gl
