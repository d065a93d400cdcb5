/*
 * Implements an effect as a checked description plus the values that drawing needs: constants,
 * blend factor and sample mask. The constructor accepts at most one constant block and one blend
 * block, and the flags it sets decide whether setConstants and applyState are allowed later. begin
 * and end register the effect with the device, whose draw refuses to run without one. Since begin
 * resets the blend factor and sample mask, applyState belongs after it; constants survive from one
 * bracket to the next.
 */
#include "engines/common/effect_core.h"

#include <stdexcept>

#include "engines/common/device_core.h"

namespace zarn::graphics::common {

namespace {

program_kind programOrThrow(const std::string& engineName, const std::wstring& fileName,
                            bool vertexStage) {
    const std::optional<program_kind> kind = findProgram(fileName);
    if (!kind.has_value()) {
        raise<std::invalid_argument>(engineName,
                                     "unknown shader file \"" + narrow(fileName) + "\"");
    }
    // Both sides are booleans, so one test catches both mix-ups: a vertex program given as the
    // pixel file makes true != false and throws, and so does a pixel program given as the vertex
    // file.
    if ((*kind == program_kind::vertex) != vertexStage) {
        raise<std::invalid_argument>(engineName,
                                     "shader file \"" + narrow(fileName) + "\" is not a " +
                                         (vertexStage ? "vertex" : "pixel") + " program");
    }
    return *kind;
}

}  // namespace

effect_core::effect_core(std::shared_ptr<device_core> owner, const effect2_description& description)
    : _device(std::move(owner)) {
    const std::string& name = _device->name();
    // Called for its checks alone: only one kind passes as a vertex program, so there is nothing
    // to keep.
    programOrThrow(name, description.vertexShaderFile, true);
    _pixelProgram = programOrThrow(name, description.pixelShaderFile, false);
    if (!description.textureSlots.empty() || !description.samplerSlots.empty()) {
        raise<std::invalid_argument>(name, "the ink programs read no textures");
    }
    for (const constant_buffer_description& block : description.constantBuffers) {
        // The flag doubles as a guard against duplicates: a second block throws even when its name
        // and size are right. A description without blocks is accepted.
        if (block.name != constant_block::name || block.size != constant_block::size ||
            _hasConstants) {
            raise<std::invalid_argument>(
                name, "constant block \"" + narrow(block.name) + "\" of " +
                          std::to_string(block.size) +
                          " bytes (the programs have one, \"constants\", of 48)");
        }
        _hasConstants = true;
    }
    for (const state_description& state : description.states) {
        if (state.name != blendStateName || _hasBlend) {
            raise<std::invalid_argument>(name, "state block \"" + narrow(state.name) +
                                                   "\" (the engine knows one, \"blend\")");
        }
        // A malformed image throws from here, so an effect is never constructed with an unchecked
        // blend state.
        _blend = interpretBlendImage(state.data, name);
        _hasBlend = true;
    }
}

// The device keeps a plain pointer to the begun effect, which would dangle if the effect died
// inside its bracket. Asking first also keeps end from throwing in a destructor, which would
// terminate the program.
effect_core::~effect_core() {
    if (_device->currentEffect() == this) {
        _device->end(this);
    }
}

void effect_core::requireEngine(const std::shared_ptr<iengine>& engine) const {
    if (!_device->drives(engine.get())) {
        raise<std::invalid_argument>(_device->name(), "effect used with another engine");
    }
}

void effect_core::begin(const std::shared_ptr<iengine>& engine, bool) {
    // Checked first, so that a wrong or null engine changes neither the device nor this effect.
    requireEngine(engine);
    _device->begin(this);
    _blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
    _sampleMask = codes::state::allSamples;
}

void effect_core::end(const std::shared_ptr<iengine>& engine, bool) {
    requireEngine(engine);
    _device->end(this);
}

// The caller must supply as many readable bytes as _constants holds, since no length is passed.
// The bytes are copied, so the source may go away afterwards.
void effect_core::setConstants(const std::wstring& name, const void* data, bool) {
    if (!_hasConstants || name != constant_block::name) {
        raise<std::invalid_argument>(_device->name(), "no constant block \"" + narrow(name) + "\"");
    }
    if (data == nullptr) {
        raise<std::invalid_argument>(_device->name(), "constants from an empty address");
    }
    // Strokes of one look set the same block one after another: unchanged, nothing is sent.
    if (std::memcmp(_constants.data(), data, _constants.size()) != 0) {
        std::memcpy(_constants.data(), data, _constants.size());
        _constantsChanged = true;
    }
}

void effect_core::applyState(const std::wstring& name, const float* blendFactor,
                             std::uint32_t sampleMask, bool) {
    if (!_hasBlend || name != blendStateName) {
        raise<std::invalid_argument>(_device->name(), "no state block \"" + narrow(name) + "\"");
    }
    // A given factor must point to four floats; null means 1 for each channel, the same value that
    // begin sets.
    if (blendFactor != nullptr) {
        std::memcpy(_blendFactor.data(), blendFactor, sizeof _blendFactor);
    } else {
        _blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    _sampleMask = sampleMask;
}

std::uint32_t effect_core::getVertexShaderCodeSize() {
    return static_cast<std::uint32_t>(_device->vertexProgramCode().size());
}

// The text is a view with no promise of a terminating zero, so callers need
// getVertexShaderCodeSize for its length.
const void* effect_core::getVertexShaderCode() {
    return _device->vertexProgramCode().data();
}

}  // namespace zarn::graphics::common
