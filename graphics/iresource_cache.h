#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/graphics_fwd.h"
#include "zarn/ibase.h"

namespace zarn::graphics {

// The engine's one named cache of effects and vertex declarations, shared by everything that
// draws with the engine, so that shaders are built once per engine.
class iresource_cache : public ibase {
public:
    // Builds the effect `description` describes (resolving its shader files), registers it under
    // description->name (replacing any effect of that name) and returns it; findEffect with that
    // name returns the same object afterwards. The engine copies what it needs or keeps the
    // description; the caller does not change it afterwards. Throws when a shader file is
    // unknown or a state block cannot be honoured; then nothing is registered.
    virtual std::shared_ptr<ieffect2> createEffect(
        const std::shared_ptr<iengine>& engine,
        const std::shared_ptr<effect2_description>& description) = 0;
    // The effect registered under `name`, or empty.
    virtual std::shared_ptr<ieffect2> findEffect(const std::wstring& name) = 0;
    // Registers `declaration` under `name`, replacing any declaration of that name.
    virtual void addVertexDeclaration(const std::wstring& name,
                                      const std::shared_ptr<ivertex_declaration>& declaration) = 0;
    // The declaration registered under `name`, or empty. `kind` is engine-defined (the ink
    // library passes 1).
    virtual std::shared_ptr<ivertex_declaration> findVertexDeclaration(const std::wstring& name,
                                                                       std::uint32_t kind) = 0;
};

}  // namespace zarn::graphics
