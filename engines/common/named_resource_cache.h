#pragma once

// The resource cache every engine of ours keeps: effects and vertex declarations by name. An
// engine adds only what is its own: which engines it belongs to and how it makes an effect.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "graphics/iresource_cache.h"
#include "graphics/records.h"

namespace zarn::graphics::common {

class named_resource_cache : public iresource_cache {
public:
    // Throws std::invalid_argument for an empty description, an engine other than the cache's,
    // and whatever the effect cannot honour; then nothing is registered.
    std::shared_ptr<ieffect2> createEffect(
        const std::shared_ptr<iengine>& engine,
        const std::shared_ptr<effect2_description>& description) final {
        if (description == nullptr) {
            throw std::invalid_argument(_engineName + ": createEffect without a description");
        }
        if (!ownsEngine(engine.get())) {
            throw std::invalid_argument(_engineName + ": createEffect with another engine");
        }
        std::shared_ptr<ieffect2> made = makeEffect(*description);
        _effects[description->name] = made;
        return made;
    }

    std::shared_ptr<ieffect2> findEffect(const std::wstring& name) final {
        const auto found = _effects.find(name);
        return found == _effects.end() ? nullptr : found->second;
    }

    // Throws std::invalid_argument for an empty declaration.
    void addVertexDeclaration(const std::wstring& name,
                              const std::shared_ptr<ivertex_declaration>& declaration) final {
        if (declaration == nullptr) {
            throw std::invalid_argument(_engineName + ": empty vertex declaration registered");
        }
        _declarations[name] = declaration;
    }

    // `kind` is ignored: there is one kind of declaration.
    std::shared_ptr<ivertex_declaration> findVertexDeclaration(const std::wstring& name,
                                                               std::uint32_t) final {
        const auto found = _declarations.find(name);
        return found == _declarations.end() ? nullptr : found->second;
    }

protected:
    // `engineName` begins every error message ("ink GL engine").
    explicit named_resource_cache(std::string engineName) : _engineName(std::move(engineName)) {}

private:
    // Whether `engine` draws on the device this cache's effects are made for.
    virtual bool ownsEngine(const iengine* engine) const = 0;
    virtual std::shared_ptr<ieffect2> makeEffect(const effect2_description& description) = 0;

    std::string _engineName;
    std::map<std::wstring, std::shared_ptr<ieffect2>> _effects;
    std::map<std::wstring, std::shared_ptr<ivertex_declaration>> _declarations;
};

}  // namespace zarn::graphics::common
