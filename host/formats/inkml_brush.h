#pragma once

// What an InkML brush gives a stroke.

#include <cstdint>
#include <optional>
#include <string>

namespace zarn::ink::host::inkml {

struct brush {
    std::optional<float> halfWidth;
    std::string widthUnits;  // the width's units attribute, empty when none
    std::optional<std::uint32_t> color;
    std::optional<bool> highlighter;

    // This brush with every value `refinement` sets taken from it.
    brush refinedBy(const brush& refinement) const;
};

}  // namespace zarn::ink::host::inkml
