#include "engines/cpu/resource_cache.h"

#include <stdexcept>

#include "engines/cpu/effect.h"
#include "engines/cpu/engine.h"

namespace zarn::graphics::cpu {

resource_cache::resource_cache(std::shared_ptr<device> owner) : _device(std::move(owner)) {}

std::shared_ptr<ieffect2> resource_cache::createEffect(
    const std::shared_ptr<iengine>& engine,
    const std::shared_ptr<effect2_description>& description) {
    if (description == nullptr) {
        throw std::invalid_argument("ink CPU engine: createEffect without a description");
    }
    if (deviceOf(engine.get()) != _device.get()) {
        throw std::invalid_argument("ink CPU engine: createEffect with another engine");
    }
    auto made = std::make_shared<effect>(_device, *description);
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
        throw std::invalid_argument("ink CPU engine: empty vertex declaration registered");
    }
    _declarations[name] = declaration;
}

std::shared_ptr<ivertex_declaration> resource_cache::findVertexDeclaration(const std::wstring& name,
                                                                           std::uint32_t) {
    const auto found = _declarations.find(name);
    return found == _declarations.end() ? nullptr : found->second;
}

}  // namespace zarn::graphics::cpu
