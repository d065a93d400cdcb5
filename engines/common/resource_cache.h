#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "graphics/iresource_cache.h"
#include "graphics/records.h"

namespace zarn::graphics::common {

class device_core;

// The resource cache every engine of ours keeps: effects and vertex declarations by name.
class resource_cache final : public iresource_cache {
public:
    explicit resource_cache(std::shared_ptr<device_core> owner);

    // Throws std::invalid_argument for an empty description, an engine other than the cache's,
    // and whatever the effect cannot honour; then nothing is registered.
    std::shared_ptr<ieffect2> createEffect(
        const std::shared_ptr<iengine>& engine,
        const std::shared_ptr<effect2_description>& description) override;
    std::shared_ptr<ieffect2> findEffect(const std::wstring& name) override;
    // Throws std::invalid_argument for an empty declaration.
    void addVertexDeclaration(const std::wstring& name,
                              const std::shared_ptr<ivertex_declaration>& declaration) override;
    // `kind` is ignored: there is one kind of declaration.
    std::shared_ptr<ivertex_declaration> findVertexDeclaration(const std::wstring& name,
                                                               std::uint32_t kind) override;

private:
    std::shared_ptr<device_core> _device;
    std::map<std::wstring, std::shared_ptr<ieffect2>> _effects;
    std::map<std::wstring, std::shared_ptr<ivertex_declaration>> _declarations;
};

}  // namespace zarn::graphics::common
