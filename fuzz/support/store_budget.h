#pragma once

// The vertex budget of the fuzzers' hosts: a fuzzed growth percent, segment count or point list
// must stay within what a test machine holds, so no store of the fuzzed world may grow past
// kVertexBudget vertices. The host signals it as a real one does, with the library's budget
// exception from the configuration, before the store grows.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/support/fuzz_host.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_data/vertex_growth.h"
#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink::fuzz {

inline constexpr std::uint64_t kVertexBudget = 1u << 14;

// The largest vertex store among the renderers and ink data of a fuzzed world.
inline std::uint64_t largestStore(const std::vector<std::shared_ptr<ink_renderer>>& renderers,
                                  const std::vector<std::shared_ptr<ink_data>>& datas) {
    std::uint64_t largest = 0;
    for (const auto& r : renderers) {
        largest = std::max<std::uint64_t>(largest, r->store().vertices()->size());
    }
    for (const auto& d : datas) {
        largest = std::max<std::uint64_t>(largest, d->vertices->size());
    }
    return largest;
}

// From now on `configuration` raises the budget signal before a growth that would take the
// largest store of `w` (its renderers and datas) past the budget. Both must outlive its use.
template <class World>
void limitStoreGrowth(test_configuration& configuration, const World& w) {
    configuration.beforeGrowth = [&configuration, &w] {
        const std::uint64_t grown = grownVertexCount(largestStore(w.renderers, w.datas) + 2u, 0,
                                                     configuration.vertexGrowthPercent);
        if (grown > kVertexBudget) {
            throw iink_renderer::max_vertex_reached_exception();
        }
    };
}

}  // namespace zarn::ink::fuzz
