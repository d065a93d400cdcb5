/*
 * Holds the setters that check a range and the one getter that does more than return a field. Each
 * setter here checks first and assigns last, so a refused value leaves the old one in force.
 * Messages use the getters' names, which are also the keys of the JSON form.
 */
#include "host/ink_configuration.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zarn::ink::host {

namespace {

// Both ends are accepted: with 1 and 4096, the values 1 and 4096 pass while 0 and 4097 throw.
void requireRange(const char* name, std::uint32_t value, std::uint32_t low, std::uint32_t high) {
    if (value < low || value > high) {
        throw std::invalid_argument(std::string(name) + " must lie between " + std::to_string(low) +
                                    " and " + std::to_string(high) + ", not " +
                                    std::to_string(value));
    }
}

}  // namespace

// beforeGrowth runs first, so when it throws the caller gets no percent to grow by.
std::uint32_t ink_configuration::getVertexGrowthPercent() {
    if (_budget) {
        _budget->beforeGrowth(_vertexGrowthPercent);
    }
    return _vertexGrowthPercent;
}

void ink_configuration::setInitialVertexCount(std::uint32_t value) {
    requireRange("getInitialVertexCount", value, 1, maxInitialVertexCount);
    _initialVertexCount = value;
}

void ink_configuration::setVertexGrowthPercent(std::uint32_t value) {
    requireRange("getVertexGrowthPercent", value, 1, maxVertexGrowthPercent);
    _vertexGrowthPercent = value;
}

void ink_configuration::setMaxVerticesPerBundle(std::uint32_t value) {
    requireRange("getMaxVerticesPerBundle", value, 3, maxVerticesPerBundleLimit);
    _maxVerticesPerBundle = value;
}

void ink_configuration::setDotSegmentCount(std::uint32_t value) {
    requireRange("getDotSegmentCount", value, 1, maxDotSegmentCount);
    _dotSegmentCount = value;
}

void ink_configuration::setSampleSpacing(float value) {
    if (!std::isfinite(value) || !(value > 0.0f)) {
        throw std::invalid_argument("getSampleSpacing must be a finite number greater than 0");
    }
    _sampleSpacing = value;
}

}  // namespace zarn::ink::host
