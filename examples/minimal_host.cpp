// The smallest host of the ink renderer: it supplies a configuration, creates an ink data and
// prints what the data holds and how often the library asked the configuration.
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "ink_renderer/ink_renderer.h"

namespace {

// Every tunable value of the library comes from the host. The library asks again on every use,
// so the answers must not change while objects made with this configuration exist.
class host_configuration : public zarn::ink::iink_renderer_configuration {
public:
    std::uint32_t getInitialVertexCount() override {
        ++initialVertexCountAsked;
        return initialVertexCount;
    }
    std::uint32_t getVertexGrowthPercent() override { return 50; }
    std::uint32_t getMaxVerticesPerBundle() override { return 16384; }
    std::uint32_t getDotSegmentCount() override { return 16; }
    float getSampleSpacing() override { return 1.0f; }
    bool getSamplingFlag() override { return false; }
    bool useSmoothing() override { return true; }
    bool enableRenderStateB() override { return false; }

    std::uint32_t initialVertexCount = 4096;
    int initialVertexCountAsked = 0;
};

void printInkData(const char* title, zarn::ink::iink_data& data) {
    std::cout << title << ": " << data.getBundleCount() << " bundles";
    for (std::uint32_t bundle = 0; bundle < data.getBundleCount(); ++bundle) {
        std::cout << (bundle == 0 ? ", blocks per bundle:" : "") << " "
                  << data.getBlockCount(bundle);
    }
    std::cout << "\n";
}

}  // namespace

int main() {
    auto configuration = std::make_shared<host_configuration>();
    auto first = zarn::ink::createInkData(configuration);
    auto second = zarn::ink::createInkData(configuration);
    std::cout << "created two ink data with stores of " << configuration->initialVertexCount
              << " vertices; the configuration was asked " << configuration->initialVertexCountAsked
              << " times\n";
    printInkData("first", *first);

    first->append(second);  // nothing in use in `second`, so nothing changes
    printInkData("first after appending the empty second", *first);

    try {
        first->getBlockCount(0);
    } catch (const std::out_of_range& e) {
        std::cout << "getBlockCount(0): std::out_of_range: " << e.what() << "\n";
    }
    try {
        zarn::ink::createInkData(nullptr);
    } catch (const std::invalid_argument& e) {
        std::cout << "createInkData(nullptr): std::invalid_argument: " << e.what() << "\n";
    }
    return 0;
}
