/*
 * Collects the triangle strips a renderer draws by taking the place of its graphics engine. Vertex
 * buffers made here are plain memory; setVertexBuffer records the buffer, offset and stride of
 * stream 0, and draw copies a strip's vertices out of that memory and passes them to the sink.
 * Most other calls go to inkr's null engine. capture installs the sink for one drawInk and removes
 * it afterwards. The binding, the sink and the strip storage are plain members, so one capture
 * must end before the next begins on the same engine.
 */
#include "python/src/geometry_capture.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/inkr/null_engine.h"

namespace zarn::ink::python {

namespace {

using namespace zarn::graphics;

// Real memory for the uploads; left uninitialised, since every byte read was uploaded first.
class capture_buffer final : public ivertex_buffer {
public:
    // A size of 0 still gets one byte, so lock has real storage to point at, while size() keeps
    // the 0 and draw's range check refuses a strip from it.
    explicit capture_buffer(std::uint32_t byteSize)
        : _bytes(new std::byte[byteSize == 0 ? 1 : byteSize]), _size(byteSize) {}
    // Gives the start of the whole buffer each time and ignores the flag, so bytes from an earlier
    // upload stay until they are overwritten.
    void lock(void** address, bool) override { *address = _bytes.get(); }
    void unlock(bool) override {}
    const std::byte* bytes() const { return _bytes.get(); }
    std::uint32_t size() const { return _size; }

private:
    std::unique_ptr<std::byte[]> _bytes;
    std::uint32_t _size;
};

// inkr's engine that draws nothing, but for the vertex buffers, which keep the uploads, and the
// draws, which hand their strips over.
class capture_engine final : public iengine {
public:
    std::shared_ptr<isurface> createSurface(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t levels, std::uint32_t usage,
                                            std::uint32_t format, std::uint32_t pool,
                                            std::uint32_t sampleCount,
                                            std::uint32_t sampleQuality) override {
        return _quiet->createSurface(width, height, levels, usage, format, pool, sampleCount,
                                     sampleQuality);
    }
    // Only the size is used. The concrete type made here is the one setVertexBuffer's cast looks
    // for.
    std::shared_ptr<ivertex_buffer> createVertexBuffer(std::uint32_t byteSize, std::uint32_t,
                                                       const std::shared_ptr<iengine>&) override {
        return std::make_shared<capture_buffer>(byteSize);
    }
    std::shared_ptr<ivertex_declaration> createVertexDeclaration() override {
        return _quiet->createVertexDeclaration();
    }
    void setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration,
                              bool passThrough) override {
        _quiet->setVertexDeclaration(declaration, passThrough);
    }
    void setRenderStateA(std::uint32_t value, bool passThrough) override {
        _quiet->setRenderStateA(value, passThrough);
    }
    void setRenderStateB(std::uint32_t value, bool passThrough) override {
        _quiet->setRenderStateB(value, passThrough);
    }
    void setVertexBuffer(std::uint32_t stream, const std::shared_ptr<ivertex_buffer>& buffer,
                         std::uint32_t offset, std::uint32_t stride, bool) override {
        if (stream == 0) {
            // A null buffer, or one of another class, leaves _buffer null, and draw then returns
            // without calling the sink.
            _buffer = std::dynamic_pointer_cast<capture_buffer>(buffer);
            _offset = offset;
            _stride = stride;
        }
    }
    void setViewport(const std::shared_ptr<render_target>& target, bool passThrough) override {
        _quiet->setViewport(target, passThrough);
    }
    void setRenderStateC(std::uint32_t value, bool passThrough) override {
        _quiet->setRenderStateC(value, passThrough);
    }
    std::shared_ptr<iresource_cache> getResourceCache() override {
        return _quiet->getResourceCache();
    }
    void clear(std::uint32_t flags, std::uint32_t color, float depth,
               std::uint32_t stencil) override {
        _quiet->clear(flags, color, depth, stencil);
    }
    void setRenderSurfaces(const std::shared_ptr<isurface>& color,
                           const std::shared_ptr<isurface>& depth, bool passThrough) override {
        _quiet->setRenderSurfaces(color, depth, passThrough);
    }

    // A strip of primitiveCount + 2 vertices from firstVertex of the bound buffer.
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
              bool) override {
        constexpr std::uint32_t triangleStrip = 4;
        // Other kinds of draw, empty draws and draws outside capture are dropped without an error.
        if (kind != triangleStrip || primitiveCount == 0 || !_buffer || !_sink) {
            return;
        }
        // Widened to 64 bits before the addition, as a primitiveCount near 2^32 would wrap to a
        // tiny count. 6 triangles need 8 vertices.
        const std::uint64_t count = std::uint64_t{primitiveCount} + 2;
        // The byte where the strip starts: offset 32, stride 16 and firstVertex 4 give 32 + 4 * 16
        // = 96.
        const std::uint64_t first = _offset + std::uint64_t{firstVertex} * _stride;
        // The last vertex must end within the buffer: 8 vertices of stride 16 from byte 96 end at
        // 96 + 7 * 16 + 16 = 224, so 224 bytes pass and 223 throw. The last vertex counts by its
        // own 16 bytes, not by the stride, so padding after it may be absent.
        if (_stride < sizeof(strip_vertex) ||
            first + (count - 1) * _stride + sizeof(strip_vertex) > _buffer->size()) {
            throw std::out_of_range("a strip beyond the vertex buffer");
        }
        // The storage is reused by the next draw, so the span given to the sink holds good only
        // during that call; a sink that keeps vertices must copy them.
        _strip.resize(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            // Copied one by one because the stride may be larger than a strip_vertex.
            std::memcpy(&_strip[i], _buffer->bytes() + first + i * _stride, sizeof(strip_vertex));
        }
        (*_sink)(_strip);
    }

    // Borrowed from capture's caller and set only while capture runs.
    const strip_sink* _sink = nullptr;

private:
    std::shared_ptr<iengine> _quiet = inkr::createNullEngine();
    // Shared ownership keeps the bound buffer alive for draw even if the renderer has let go of
    // it.
    std::shared_ptr<capture_buffer> _buffer;
    std::uint32_t _offset = 0;
    std::uint32_t _stride = 0;
    std::vector<strip_vertex> _strip;
};

}  // namespace

geometry_capture::geometry_capture() : _engine(std::make_shared<capture_engine>()) {}

void geometry_capture::capture(iink_renderer& renderer, const strip_sink& sink) {
    // The constructor makes _engine a capture_engine and engine() gives it out as const, so the
    // unchecked cast holds.
    auto& engine = static_cast<capture_engine&>(*_engine);
    engine._sink = &sink;
    // Removes the sink on every way out, including an exception from the sink or from draw's range
    // check; otherwise _sink could point at a sink that no longer exists.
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
