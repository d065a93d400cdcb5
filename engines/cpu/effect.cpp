/*
 * Checks an effect description against what the built-in programs can do and then holds the state
 * a draw needs: pixel program, constants, blend state and blend factor. The constructor rejects
 * what it cannot honour, so the later calls only look up what was accepted. begin and end tie the
 * effect to its device as the current one, while setConstants and applyState change only the
 * effect's own copies.
 */
#include "engines/cpu/effect.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engines/cpu/device.h"
#include "engines/cpu/engine.h"

namespace zarn::graphics::cpu {

namespace {

// Makes names fit for exception messages: characters outside printable ASCII become '?', one for
// each wchar_t.
std::string narrow(const std::wstring& text) {
    std::string result;
    for (const wchar_t c : text) {
        result += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return result;
}

// Fails both for a name findProgram does not know and for a known program of the other stage, such
// as the ids program given as the vertex shader.
program_kind programOrThrow(const std::wstring& fileName, bool vertexStage) {
    program_kind kind = program_kind::vertex;
    if (!findProgram(fileName, kind)) {
        throw std::invalid_argument("ink CPU engine: unknown shader file \"" + narrow(fileName) +
                                    "\"");
    }
    if ((kind == program_kind::vertex) != vertexStage) {
        throw std::invalid_argument("ink CPU engine: shader file \"" + narrow(fileName) +
                                    "\" is not a " + (vertexStage ? "vertex" : "pixel") +
                                    " program");
    }
    return kind;
}

}  // namespace

effect::effect(std::shared_ptr<device> owner, const effect2_description& description)
    : _device(std::move(owner)) {
    // Called for its check alone: there is a single vertex program, so its kind need not be kept.
    programOrThrow(description.vertexShaderFile, true);
    _pixelProgram = programOrThrow(description.pixelShaderFile, false);
    if (!description.textureSlots.empty() || !description.samplerSlots.empty()) {
        throw std::invalid_argument("ink CPU engine: the ink programs read no textures");
    }
    for (const constant_buffer_description& block : description.constantBuffers) {
        // _hasConstants is part of the test so that a second block is refused even when its name
        // and size are right.
        if (block.name != L"constants" || block.size != constantBlockSize || _hasConstants) {
            throw std::invalid_argument("ink CPU engine: constant block \"" + narrow(block.name) +
                                        "\" of " + std::to_string(block.size) +
                                        " bytes (the programs have one, \"constants\", of 48)");
        }
        _hasConstants = true;
    }
    for (const state_description& state : description.states) {
        if (state.name != L"blend" || !_blends.empty()) {
            throw std::invalid_argument("ink CPU engine: state block \"" + narrow(state.name) +
                                        "\" (the engine knows one, \"blend\")");
        }
        // _blends and _stateNames grow together, as applyState uses one index for both.
        _blends.push_back(interpretBlendImage(state.data));
        _stateNames.push_back(state.name);
    }
    // Gives currentBlend() an element 0 to return. _stateNames stays empty, so applyState still
    // refuses any name.
    if (_blends.empty()) {
        _blends.emplace_back();  // no blending, every channel written
    }
}

effect::~effect() {
    // The device compares against this effect's address, so the effect must stop being current
    // before that address goes away.
    if (_device->currentEffect() == this) {
        _device->end(this);
    }
}

void effect::requireEngine(const std::shared_ptr<iengine>& engine) const {
    // deviceOf gives null for a null or foreign engine, which cannot equal _device, so those cases
    // throw here too.
    if (deviceOf(engine.get()) != _device.get()) {
        throw std::invalid_argument("ink CPU engine: effect used with another engine");
    }
}

void effect::begin(const std::shared_ptr<iengine>& engine, bool) {
    requireEngine(engine);
    _device->begin(this);
    // Blend choices start afresh with each begin, but the constants keep what setConstants last
    // stored.
    _blendIndex = 0;
    _blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
}

void effect::end(const std::shared_ptr<iengine>& engine, bool) {
    requireEngine(engine);
    _device->end(this);
}

void effect::setConstants(const std::wstring& name, const void* data, bool) {
    if (!_hasConstants || name != L"constants") {
        throw std::invalid_argument("ink CPU engine: no constant block \"" + narrow(name) + "\"");
    }
    if (data == nullptr) {
        throw std::invalid_argument("ink CPU engine: constants from an empty address");
    }
    // Copies the whole block, so data must point to at least 48 readable bytes; the caller may
    // reuse them afterwards.
    std::memcpy(_constants.data(), data, _constants.size());
}

void effect::applyState(const std::wstring& name, const float* blendFactor, std::uint32_t, bool) {
    std::size_t index = 0;
    while (index < _stateNames.size() && _stateNames[index] != name) {
        ++index;
    }
    if (index == _stateNames.size()) {
        throw std::invalid_argument("ink CPU engine: no state block \"" + narrow(name) + "\"");
    }
    _blendIndex = index;
    // blendFactor is either null, meaning four ones, or the address of four floats.
    if (blendFactor != nullptr) {
        std::memcpy(_blendFactor.data(), blendFactor, sizeof _blendFactor);
    } else {
        _blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    // The sample mask has one sample per pixel to act on; ink is drawn with all of them.
}

std::uint32_t effect::getVertexShaderCodeSize() {
    return vertexProgramCodeSize();
}

const void* effect::getVertexShaderCode() {
    return vertexProgramCode();
}

}  // namespace zarn::graphics::cpu
