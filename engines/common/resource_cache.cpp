/*
 * Keeps effects and vertex declarations in two maps by name, and has the device make the effects.
 * Entries are shared, so the cache keeps an object alive after its caller lets go, and looking up
 * an unknown name gives null rather than an error.
 */
#include "engines/common/resource_cache.h"

#include <stdexcept>
#include <utility>

#include "engines/common/device_core.h"

namespace zarn::graphics::common {

resource_cache::resource_cache(std::shared_ptr<device_core> owner) : _device(std::move(owner)) {}

std::shared_ptr<ieffect2> resource_cache::createEffect(
    const std::shared_ptr<iengine>& engine,
    const std::shared_ptr<effect2_description>& description) {
    if (description == nullptr) {
        raise<std::invalid_argument>(_device->name(), "createEffect without a description");
    }
    // The effect is made on _device, so an engine that does not drive it is refused before
    // anything is made.
    if (!_device->drives(engine.get())) {
        raise<std::invalid_argument>(_device->name(), "createEffect with another engine");
    }
    std::shared_ptr<ieffect2> made = _device->createEffect(*description);
    // Registered after the device has made it, so a throw there leaves the map as it was. A name
    // used twice replaces the entry; holders of the old effect keep it.
    _effects[description->name] = made;
    return made;
}

std::shared_ptr<ieffect2> resource_cache::findEffect(const std::wstring& name) {
    const auto found = _effects.find(name);
    return found == _effects.end() ? nullptr : found->second;
}

void resource_cache::addVertexDeclaration(const std::wstring& name,
                                          const std::shared_ptr<ivertex_declaration>& declaration) {
    if (declaration == nullptr) {
        raise<std::invalid_argument>(_device->name(), "empty vertex declaration registered");
    }
    _declarations[name] = declaration;
}

std::shared_ptr<ivertex_declaration> resource_cache::findVertexDeclaration(const std::wstring& name,
                                                                           std::uint32_t) {
    const auto found = _declarations.find(name);
    return found == _declarations.end() ? nullptr : found->second;
}

}  // namespace zarn::graphics::common
