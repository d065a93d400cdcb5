// A host of the installed library: its own configuration and a do-nothing engine, one ink data
// and one renderer, and the library's exceptions caught across the shared library's boundary,
// including the host's own vertex budget signal, which the library must recognise and absorb.
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/graphics.h"  // every installed engine header compiles on its own
#include "host_configuration.h"
#include "ink_renderer/ink_renderer.h"

namespace {

namespace g = zarn::graphics;
namespace ink = zarn::ink;

// Accepts every call and does nothing with it. The shader code size of 0 goes with the null
// pointer, so a caller that honours the size reads nothing.
struct host_effect : g::ieffect2 {
    void begin(const std::shared_ptr<g::iengine>&, bool) override {}
    void end(const std::shared_ptr<g::iengine>&, bool) override {}
    void setConstants(const std::wstring&, const void*, bool) override {}
    void applyState(const std::wstring&, const float*, std::uint32_t, bool) override {}
    std::uint32_t getVertexShaderCodeSize() override { return 0; }
    const void* getVertexShaderCode() override { return nullptr; }
};

struct host_declaration : g::ivertex_declaration {
    void reserve(std::uint32_t) override {}
    void addElement(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) override {}
    void create(const void*, std::uint32_t) override {}
};

struct host_buffer : g::ivertex_buffer {
    // The memory lock() hands out. createVertexBuffer() sizes it before the buffer is returned and
    // nothing here resizes it later, so a locked address stays good while the buffer lives.
    std::vector<unsigned char> bytes;
    void lock(void** address, bool) override { *address = bytes.data(); }
    void unlock(bool) override {}
};

struct host_cache : g::iresource_cache {
    std::map<std::wstring, std::shared_ptr<g::ieffect2>> effects;
    std::shared_ptr<g::ivertex_declaration> declaration;
    std::shared_ptr<g::ieffect2> createEffect(
        const std::shared_ptr<g::iengine>&,
        const std::shared_ptr<g::effect2_description>& description) override {
        // The map is keyed by name, so creating a name twice replaces the effect and leaves the
        // count that main prints unchanged; the assignment yields the stored pointer, which is
        // returned.
        return effects[description->name] = std::make_shared<host_effect>();
    }
    std::shared_ptr<g::ieffect2> findEffect(const std::wstring& name) override {
        // Looked up with find(), because operator[] would insert a null effect for an unknown name
        // and raise the count main prints.
        const auto found = effects.find(name);
        return found == effects.end() ? nullptr : found->second;
    }
    void addVertexDeclaration(const std::wstring&,
                              const std::shared_ptr<g::ivertex_declaration>& d) override {
        // One slot serves all names: the last declaration added answers every lookup, and lookups
        // before the first add get null.
        declaration = d;
    }
    std::shared_ptr<g::ivertex_declaration> findVertexDeclaration(const std::wstring&,
                                                                  std::uint32_t) override {
        return declaration;
    }
};

struct host_engine : g::iengine {
    // Made once with the engine, so every getResourceCache() call gives the same cache and main
    // can count the effects in it afterwards.
    std::shared_ptr<host_cache> cache = std::make_shared<host_cache>();
    // Holds a share of each buffer, so main can still report their number and the first one's size
    // whatever the library does with its own pointers.
    std::vector<std::shared_ptr<host_buffer>> buffers;
    std::shared_ptr<g::isurface> createSurface(std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t, std::uint32_t, std::uint32_t,
                                               std::uint32_t, std::uint32_t) override {
        // A request for a surface fails loudly instead of returning null. Were this to leave
        // createInkRenderer(), main has no handler around that call and the program would end.
        throw std::logic_error("no surfaces in this host");
    }
    std::shared_ptr<g::ivertex_buffer> createVertexBuffer(
        std::uint32_t byteSize, std::uint32_t, const std::shared_ptr<g::iengine>&) override {
        buffers.push_back(std::make_shared<host_buffer>());
        buffers.back()->bytes.resize(byteSize);
        return buffers.back();
    }
    std::shared_ptr<g::ivertex_declaration> createVertexDeclaration() override {
        return std::make_shared<host_declaration>();
    }
    void setVertexDeclaration(const std::shared_ptr<g::ivertex_declaration>&, bool) override {}
    void setRenderStateA(std::uint32_t, bool) override {}
    void setRenderStateB(std::uint32_t, bool) override {}
    void setVertexBuffer(std::uint32_t, const std::shared_ptr<g::ivertex_buffer>&, std::uint32_t,
                         std::uint32_t, bool) override {}
    void setViewport(const std::shared_ptr<g::render_target>&, bool) override {}
    void setRenderStateC(std::uint32_t, bool) override {}
    std::shared_ptr<g::iresource_cache> getResourceCache() override { return cache; }
    void clear(std::uint32_t, std::uint32_t, float, std::uint32_t) override {}
    void setRenderSurfaces(const std::shared_ptr<g::isurface>&, const std::shared_ptr<g::isurface>&,
                           bool) override {}
    void draw(std::uint32_t, std::uint32_t, std::uint32_t, bool) override {}
};

// Points whose every read ends the host's vertex budget.
struct budget_points : ink::iink_point_list {
    // Reports points so that a reader has a reason to call at(), whose first call throws; no
    // reference is ever returned, so no point needs to exist.
    std::uint32_t size() override { return 3; }
    const ink::ink_point& at(std::uint32_t) override {
        // Thrown from host code through the library's frames, so absorbing it depends on both
        // sides agreeing on this exception's type.
        throw ink::iink_renderer::max_vertex_reached_exception();
    }
};

struct budget_stroke : ink::iink_stroke {
    std::uint32_t getId() override { return 1; }
    std::shared_ptr<ink::iink_point_list> getPoints() override {
        // A new list on each call is enough, as the list holds no state.
        return std::make_shared<budget_points>();
    }
    bool isHighlighter() override { return false; }
    std::uint32_t getColor() override { return 1; }
    float getWidth() override { return 1.0f; }
};

}  // namespace

int main() {
    auto configuration = std::make_shared<consumer::host_configuration>();
    auto data = ink::createInkData(configuration);
    std::cout << "bundles: " << data->getBundleCount() << "\n";
    try {
        // Only std::out_of_range is handled: another exception type would end the program, and a
        // call that returns normally leaves the line out of the output.
        data->getBlockCount(0);
    } catch (const std::out_of_range&) {
        std::cout << "bundle 0: out of range\n";
    }
    try {
        ink::createInkData(nullptr);
    } catch (const std::invalid_argument&) {
        std::cout << "empty configuration: invalid argument\n";
    }

    auto engine = std::make_shared<host_engine>();
    auto renderer = ink::createInkRenderer(configuration, engine);
    // at(0) throws if the library created no buffer, where operator[] would read past an empty
    // vector.
    std::cout << "renderer: " << engine->cache->effects.size() << " effects, "
              << engine->buffers.size() << " vertex buffer of "
              << engine->buffers.at(0)->bytes.size() << " bytes\n";
    try {
        renderer->addStroke(std::make_shared<budget_stroke>());
        // Reached only when addStroke() returns normally, so this line shows that the signal
        // thrown by budget_points::at() did not come back to the host.
        std::cout << "budget stop absorbed: " << renderer->getInkData()->getBundleCount()
                  << " bundles\n";
    } catch (const std::exception& e) {
        std::cout << "budget stop escaped: " << e.what() << "\n";
    }
    // The exit status is 0 for the absorbed and the escaped outcome alike; the printed lines tell
    // them apart.
    return 0;
}
