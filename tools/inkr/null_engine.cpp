/*
 * Stands in for a graphics device with objects that accept calls and discard them, so code that
 * sets up GPU resources runs to its end without one. createNullEngine gives out the engine, and
 * the engine's create methods and its cache give out the other types. Only two things are
 * remembered: what the cache holds by name, and the bytes of a vertex buffer once it is locked.
 * Nothing here takes a lock, so threads must not share an engine without their own
 * synchronisation.
 */
#include "tools/inkr/null_engine.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/graphics.h"

namespace zarn::ink::inkr {

namespace {

using namespace zarn::graphics;

class null_effect final : public ieffect2 {
public:
    void begin(const std::shared_ptr<iengine>&, bool) override {}
    void end(const std::shared_ptr<iengine>&, bool) override {}
    void setConstants(const std::wstring&, const void*, bool) override {}
    void applyState(const std::wstring&, const float*, std::uint32_t, bool) override {}
    // The size and the pointer belong together: a caller that copies the reported one byte reads
    // _code and nothing beyond it. The pointer is valid only while the effect lives.
    std::uint32_t getVertexShaderCodeSize() override { return 1; }
    const void* getVertexShaderCode() override { return &_code; }

private:
    unsigned char _code = 0;
};

class null_cache final : public iresource_cache {
public:
    std::shared_ptr<ieffect2> createEffect(
        const std::shared_ptr<iengine>&,
        const std::shared_ptr<effect2_description>& description) override {
        // The effect is stored under its description's name, so a later findEffect returns this
        // same object. Creating the name again replaces the entry, while holders of the earlier
        // effect keep theirs. The description must not be null.
        auto effect = std::make_shared<null_effect>();
        _effects[description->name] = effect;
        return effect;
    }
    std::shared_ptr<ieffect2> findEffect(const std::wstring& name) override {
        auto found = _effects.find(name);
        // Null is the answer for a name that was never created; a lookup adds no entry.
        return found == _effects.end() ? nullptr : found->second;
    }
    void addVertexDeclaration(const std::wstring& name,
                              const std::shared_ptr<ivertex_declaration>& declaration) override {
        _declarations[name] = declaration;
    }
    // Declarations are found by name alone; the number passed along has no influence.
    std::shared_ptr<ivertex_declaration> findVertexDeclaration(const std::wstring& name,
                                                               std::uint32_t) override {
        auto found = _declarations.find(name);
        return found == _declarations.end() ? nullptr : found->second;
    }

private:
    std::map<std::wstring, std::shared_ptr<ieffect2>> _effects;
    std::map<std::wstring, std::shared_ptr<ivertex_declaration>> _declarations;
};

class null_declaration final : public ivertex_declaration {
public:
    void reserve(std::uint32_t) override {}
    void addElement(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {}
    void create(const void*, std::uint32_t) override {}
};

// Holds real memory, so that an upload through it writes somewhere valid; made at the first
// upload, since the renderers that only tessellate never upload (a megabyte of zeros each).
class null_buffer final : public ivertex_buffer {
public:
    explicit null_buffer(std::uint32_t byteSize) : _byteSize(byteSize) {}
    void lock(void** address, bool) override {
        // The sizes differ only at the first lock: with a byteSize of 96, the vector grows from 0
        // to 96 zeroed bytes, and later locks return the same address with the earlier contents
        // intact. The address dies with the buffer.
        if (_bytes.size() != _byteSize) {
            _bytes.resize(_byteSize);
        }
        *address = _bytes.data();
    }
    void unlock(bool) override {}

private:
    std::uint32_t _byteSize;
    std::vector<unsigned char> _bytes;
};

class null_surface final : public isurface, public itexture {
public:
    void readPixels(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t width,
                    std::uint32_t height, void* destination) override {
        // Every pixel reads back as four zero bytes, rows packed without gaps, so the destination
        // needs width * height * 4 bytes. Widening width first keeps the product out of 32 bits,
        // where 32768 * 32768 * 4 would wrap to 0.
        std::memset(destination, 0, std::size_t{width} * height * 4);
    }
};

class null_engine final : public iengine {
public:
    std::shared_ptr<isurface> createSurface(std::uint32_t, std::uint32_t, std::uint32_t,
                                            std::uint32_t, std::uint32_t, std::uint32_t,
                                            std::uint32_t, std::uint32_t) override {
        // The requested dimensions are ignored, so a surface of any size costs no pixel memory.
        return std::make_shared<null_surface>();
    }
    std::shared_ptr<ivertex_buffer> createVertexBuffer(std::uint32_t byteSize, std::uint32_t,
                                                       const std::shared_ptr<iengine>&) override {
        return std::make_shared<null_buffer>(byteSize);
    }
    std::shared_ptr<ivertex_declaration> createVertexDeclaration() override {
        return std::make_shared<null_declaration>();
    }
    void setVertexDeclaration(const std::shared_ptr<ivertex_declaration>&, bool) override {}
    void setRenderStateA(std::uint32_t, bool) override {}
    void setRenderStateB(std::uint32_t, bool) override {}
    void setVertexBuffer(std::uint32_t, const std::shared_ptr<ivertex_buffer>&, std::uint32_t,
                         std::uint32_t, bool) override {}
    void setViewport(const std::shared_ptr<render_target>&, bool) override {}
    void setRenderStateC(std::uint32_t, bool) override {}
    std::shared_ptr<iresource_cache> getResourceCache() override { return _cache; }
    void clear(std::uint32_t, std::uint32_t, float, std::uint32_t) override {}
    void setRenderSurfaces(const std::shared_ptr<isurface>&, const std::shared_ptr<isurface>&,
                           bool) override {}
    void draw(std::uint32_t, std::uint32_t, std::uint32_t, bool) override {}

private:
    // One cache for the engine's whole life: what one caller registers, later callers find.
    // Another engine has its own and sees none of it.
    std::shared_ptr<null_cache> _cache = std::make_shared<null_cache>();
};

}  // namespace

std::shared_ptr<graphics::iengine> createNullEngine() {
    return std::make_shared<null_engine>();
}

}  // namespace zarn::ink::inkr
