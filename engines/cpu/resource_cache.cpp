/*
 * Ties the cache to one device: an engine belongs to it when deviceOf yields that same device
 * pointer, and makeEffect hands the device to each effect it creates.
 */
#include "engines/cpu/resource_cache.h"

#include <utility>

#include "engines/cpu/effect.h"
#include "engines/cpu/engine.h"

namespace zarn::graphics::cpu {

resource_cache::resource_cache(std::shared_ptr<device> owner)
    : named_resource_cache("ink CPU engine"), _device(std::move(owner)) {}

bool resource_cache::ownsEngine(const iengine* engine) const {
    return deviceOf(engine) == _device.get();
}

std::shared_ptr<ieffect2> resource_cache::makeEffect(const effect2_description& description) {
    return std::make_shared<effect>(_device, description);
}

}  // namespace zarn::graphics::cpu
