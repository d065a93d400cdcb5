// A host of the installed library: its own configuration, one ink data, and the library's
// exceptions caught across the shared library's boundary.
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "graphics/graphics.h"  // every installed engine header compiles on its own
#include "ink_renderer/ink_renderer.h"

namespace {

struct host_configuration : zarn::ink::iink_renderer_configuration {
    std::uint32_t getInitialVertexCount() override { return 256; }
    std::uint32_t getVertexGrowthPercent() override { return 50; }
    std::uint32_t getMaxVerticesPerBundle() override { return 1024; }
    std::uint32_t getDotSegmentCount() override { return 16; }
    float getSampleSpacing() override { return 1.0f; }
    bool getSamplingFlag() override { return false; }
    bool useSmoothing() override { return true; }
    bool enableRenderStateB() override { return false; }
};

}  // namespace

int main() {
    auto data = zarn::ink::createInkData(std::make_shared<host_configuration>());
    std::cout << "bundles: " << data->getBundleCount() << "\n";
    try {
        data->getBlockCount(0);
    } catch (const std::out_of_range&) {
        std::cout << "bundle 0: out of range\n";
    }
    try {
        zarn::ink::createInkData(nullptr);
    } catch (const std::invalid_argument&) {
        std::cout << "empty configuration: invalid argument\n";
    }
    return 0;
}
