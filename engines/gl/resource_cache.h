#pragma once

#include <memory>

#include "engines/common/named_resource_cache.h"

namespace zarn::graphics::gl {

class device;

// The engine's named cache of effects and vertex declarations.
class resource_cache final : public common::named_resource_cache {
public:
    explicit resource_cache(std::shared_ptr<device> owner);

private:
    bool ownsEngine(const iengine* engine) const override;
    std::shared_ptr<ieffect2> makeEffect(const effect2_description& description) override;

    std::shared_ptr<device> _device;
};

}  // namespace zarn::graphics::gl
