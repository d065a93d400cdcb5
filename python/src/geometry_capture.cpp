#include "python/src/geometry_capture.h"

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarn::ink::python {

namespace {

using namespace zarn::graphics;

// The effects do nothing: only the strips are wanted.
class quiet_effect final : public ieffect2 {
public:
    void begin(const std::shared_ptr<iengine>&, bool) override {}
    void end(const std::shared_ptr<iengine>&, bool) override {}
    void setConstants(const std::wstring&, const void*, bool) override {}
    void applyState(const std::wstring&, const float*, std::uint32_t, bool) override {}
    std::uint32_t getVertexShaderCodeSize() override { return 1; }
    const void* getVertexShaderCode() override { return &_code; }

private:
    unsigned char _code = 0;
};

class capture_cache final : public iresource_cache {
public:
    std::shared_ptr<ieffect2> createEffect(
        const std::shared_ptr<iengine>&,
        const std::shared_ptr<effect2_description>& description) override {
        auto effect = std::make_shared<quiet_effect>();
        _effects[description->name] = effect;
        return effect;
    }
    std::shared_ptr<ieffect2> findEffect(const std::wstring& name) override {
        auto found = _effects.find(name);
        return found == _effects.end() ? nullptr : found->second;
    }
    void addVertexDeclaration(const std::wstring& name,
                              const std::shared_ptr<ivertex_declaration>& declaration) override {
        _declarations[name] = declaration;
    }
    std::shared_ptr<ivertex_declaration> findVertexDeclaration(const std::wstring& name,
                                                               std::uint32_t) override {
        auto found = _declarations.find(name);
        return found == _declarations.end() ? nullptr : found->second;
    }

private:
    std::map<std::wstring, std::shared_ptr<ieffect2>> _effects;
    std::map<std::wstring, std::shared_ptr<ivertex_declaration>> _declarations;
};

class quiet_declaration final : public ivertex_declaration {
public:
    void reserve(std::uint32_t) override {}
    void addElement(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {}
    void create(const void*, std::uint32_t) override {}
};

// Real memory for the uploads; left uninitialised, since every byte read was uploaded first.
class capture_buffer final : public ivertex_buffer {
public:
    explicit capture_buffer(std::uint32_t byteSize)
        : _bytes(new std::byte[byteSize == 0 ? 1 : byteSize]), _size(byteSize) {}
    void lock(void** address, bool) override { *address = _bytes.get(); }
    void unlock(bool) override {}
    const std::byte* bytes() const { return _bytes.get(); }
    std::uint32_t size() const { return _size; }

private:
    std::unique_ptr<std::byte[]> _bytes;
    std::uint32_t _size;
};

class quiet_surface final : public isurface, public itexture {
public:
    void readPixels(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t width,
                    std::uint32_t height, void* destination) override {
        std::memset(destination, 0, std::size_t{width} * height * 4);
    }
};

class capture_engine final : public iengine {
public:
    std::shared_ptr<isurface> createSurface(std::uint32_t, std::uint32_t, std::uint32_t,
                                            std::uint32_t, std::uint32_t, std::uint32_t,
                                            std::uint32_t, std::uint32_t) override {
        return std::make_shared<quiet_surface>();
    }
    std::shared_ptr<ivertex_buffer> createVertexBuffer(std::uint32_t byteSize, std::uint32_t,
                                                       const std::shared_ptr<iengine>&) override {
        return std::make_shared<capture_buffer>(byteSize);
    }
    std::shared_ptr<ivertex_declaration> createVertexDeclaration() override {
        return std::make_shared<quiet_declaration>();
    }
    void setVertexDeclaration(const std::shared_ptr<ivertex_declaration>&, bool) override {}
    void setRenderStateA(std::uint32_t, bool) override {}
    void setRenderStateB(std::uint32_t, bool) override {}
    void setVertexBuffer(std::uint32_t stream, const std::shared_ptr<ivertex_buffer>& buffer,
                         std::uint32_t offset, std::uint32_t stride, bool) override {
        if (stream == 0) {
            _buffer = std::dynamic_pointer_cast<capture_buffer>(buffer);
            _offset = offset;
            _stride = stride;
        }
    }
    void setViewport(const std::shared_ptr<render_target>&, bool) override {}
    void setRenderStateC(std::uint32_t, bool) override {}
    std::shared_ptr<iresource_cache> getResourceCache() override { return _cache; }
    void clear(std::uint32_t, std::uint32_t, float, std::uint32_t) override {}
    void setRenderSurfaces(const std::shared_ptr<isurface>&, const std::shared_ptr<isurface>&,
                           bool) override {}

    // A strip of primitiveCount + 2 vertices from firstVertex of the bound buffer.
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
              bool) override {
        constexpr std::uint32_t triangleStrip = 4;
        if (kind != triangleStrip || primitiveCount == 0 || !_buffer || !_sink) {
            return;
        }
        const std::uint64_t count = std::uint64_t{primitiveCount} + 2;
        const std::uint64_t first = _offset + std::uint64_t{firstVertex} * _stride;
        if (_stride < sizeof(strip_vertex) ||
            first + (count - 1) * _stride + sizeof(strip_vertex) > _buffer->size()) {
            throw std::out_of_range("a strip beyond the vertex buffer");
        }
        _strip.resize(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::memcpy(&_strip[i], _buffer->bytes() + first + i * _stride, sizeof(strip_vertex));
        }
        (*_sink)(_strip);
    }

    const strip_sink* _sink = nullptr;

private:
    std::shared_ptr<capture_cache> _cache = std::make_shared<capture_cache>();
    std::shared_ptr<capture_buffer> _buffer;
    std::uint32_t _offset = 0;
    std::uint32_t _stride = 0;
    std::vector<strip_vertex> _strip;
};

}  // namespace

geometry_capture::geometry_capture() : _engine(std::make_shared<capture_engine>()) {}

void geometry_capture::capture(iink_renderer& renderer, const strip_sink& sink) {
    auto& engine = static_cast<capture_engine&>(*_engine);
    engine._sink = &sink;
    struct detach {
        capture_engine& engine;
        ~detach() { engine._sink = nullptr; }
    } detached{engine};
    viewport area;
    area.width = 1.0f;
    area.height = 1.0f;
    renderer.drawInk(_engine, {1.0f, 1.0f}, area, 0, 0, false, false);
}

}  // namespace zarn::ink::python
