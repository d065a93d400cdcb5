#include "host/parallel_tessellation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace zarn::ink::host {

namespace {

class sized_configuration final : public iink_renderer_configuration {
public:
    sized_configuration(std::shared_ptr<iink_renderer_configuration> base, std::uint32_t count)
        : _base(std::move(base)), _count(count) {}

    std::uint32_t getInitialVertexCount() override { return _count; }
    std::uint32_t getVertexGrowthPercent() override { return _base->getVertexGrowthPercent(); }
    std::uint32_t getMaxVerticesPerBundle() override { return _base->getMaxVerticesPerBundle(); }
    std::uint32_t getDotSegmentCount() override { return _base->getDotSegmentCount(); }
    float getSampleSpacing() override { return _base->getSampleSpacing(); }
    bool getSamplingFlag() override { return _base->getSamplingFlag(); }
    bool useSmoothing() override { return _base->useSmoothing(); }
    bool enableRenderStateB() override { return _base->enableRenderStateB(); }

private:
    std::shared_ptr<iink_renderer_configuration> _base;
    std::uint32_t _count;
};

// One worker's run of strokes, [first, last), and what became of it.
struct tessellation_part {
    std::size_t first = 0;
    std::size_t last = 0;
    std::uint64_t points = 0;
    std::uint64_t strokesWithPoints = 0;
    std::uint32_t reserve = 0;  // the initial vertex count of the worker's store
    std::shared_ptr<graphics::iengine> engine;
    std::shared_ptr<ink_data> data;
    std::optional<vertex_extent> extent;  // in place of data, when only the extent is wanted
    std::exception_ptr error;
};

// The library makes every iink_data as the header's ink_data record, so this cast is exact; a
// dynamic cast would need the library's type information, which the shared library hides.
std::shared_ptr<ink_data> libraryInkData(const std::shared_ptr<iink_data>& data) {
    return std::static_pointer_cast<ink_data>(data);
}

std::uint64_t pointCount(const ink_stroke& stroke) {
    return stroke.points()->points().size();
}

// The extent of the vertices the blocks use; the store's other vertices were given up.
std::optional<vertex_extent> extentOf(const ink_data& data) {
    std::optional<vertex_extent> extent;
    for (const ink_data::ink_block& block : *data.blocks) {
        const ink_data::ink_vertex* v = data.vertices->data() + block.start;
        for (const ink_data::ink_vertex* end = v + block.count; v != end; ++v) {
            if (!std::isfinite(v->x) || !std::isfinite(v->y)) {
                continue;
            }
            if (!extent) {
                extent = vertex_extent{v->x, v->y, v->x, v->y};
            }
            extent->left = std::min(extent->left, v->x);
            extent->right = std::max(extent->right, v->x);
            extent->top = std::min(extent->top, v->y);
            extent->bottom = std::max(extent->bottom, v->y);
        }
    }
    return extent;
}

void tessellatePart(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                    const std::shared_ptr<iink_renderer_configuration>& configuration,
                    bool extentOnly, tessellation_part& part) {
    try {
        auto renderer =
            createInkRenderer(withInitialVertexCount(configuration, part.reserve), part.engine);
        for (std::size_t i = part.first; i < part.last; ++i) {
            renderer->addStroke(strokes[i]);
        }
        part.data = libraryInkData(renderer->getInkData());
        if (extentOnly) {
            part.extent = extentOf(*part.data);
            part.data.reset();  // the store is freed on this thread too
        }
    } catch (...) {
        part.error = std::current_exception();
    }
}

// Runs of about equal point counts, in stroke order.
std::vector<tessellation_part> partition(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                                         std::uint64_t totalPoints, unsigned workers) {
    std::vector<tessellation_part> parts(workers);
    std::size_t stroke = 0;
    std::uint64_t done = 0;
    for (unsigned k = 0; k < workers; ++k) {
        tessellation_part& part = parts[k];
        part.first = stroke;
        const std::uint64_t goal = totalPoints * (k + 1) / workers;
        while (stroke < strokes.size() && (done < goal || k + 1 == workers)) {
            const std::uint64_t points = pointCount(*strokes[stroke]);
            done += points;
            part.points += points;
            part.strokesWithPoints += points > 0 ? 1 : 0;
            ++stroke;
        }
        part.last = stroke;
    }
    return parts;
}

// The same comparisons as the renderer's, so a NaN never enters and the union is exact.
void include(rectangle& bounds, const rectangle& other) {
    if (bounds.left > other.left)
        bounds.left = other.left;
    if (other.right > bounds.right)
        bounds.right = other.right;
    if (bounds.bottom > other.bottom)
        bounds.bottom = other.bottom;
    if (other.top > bounds.top)
        bounds.top = other.top;
}

constexpr float largest = std::numeric_limits<float>::max();

// The parts tessellated, each on its worker; the calling thread takes the first. Unless only
// the extent is wanted, the first part's store is reserved for the whole file: the others are
// appended to it.
std::vector<tessellation_part> tessellateParts(
    const std::vector<std::shared_ptr<ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration,
    const tessellation_options& options, bool extentOnly) {
    if (!configuration || !options.makeEngine) {
        throw std::invalid_argument("tessellating needs a configuration and an engine maker");
    }
    std::uint64_t totalPoints = 0;
    for (const auto& stroke : strokes) {
        if (!stroke) {
            throw std::invalid_argument("tessellating was given an empty stroke pointer");
        }
        totalPoints += pointCount(*stroke);
    }
    const std::uint64_t gaining = std::max<std::uint64_t>(
        1, totalPoints / std::max<std::uint64_t>(options.minPointsPerWorker, 1));
    const auto workers = static_cast<unsigned>(std::min<std::uint64_t>(
        {std::max(options.threads, 1u), gaining, std::max<std::size_t>(strokes.size(), 1)}));

    std::vector<tessellation_part> parts = partition(strokes, totalPoints, workers);
    // The configured count stays the least, so that small files keep their usual store.
    const std::uint32_t least = configuration->getInitialVertexCount();
    for (tessellation_part& part : parts) {
        part.reserve = std::max(least, reservedVertexCount(part.points, part.last - part.first));
        part.engine = options.makeEngine();
    }
    if (!extentOnly) {
        parts[0].reserve = std::max(least, reservedVertexCount(totalPoints, strokes.size()));
    }
    {
        // Joins every started worker on the way out, also when starting one throws.
        struct joined_threads {
            std::vector<std::thread> threads;
            ~joined_threads() {
                for (std::thread& thread : threads) {
                    thread.join();
                }
            }
        } workersOf;
        workersOf.threads.reserve(parts.size() - 1);
        for (std::size_t k = 1; k < parts.size(); ++k) {
            workersOf.threads.emplace_back(
                [&strokes, &configuration, extentOnly, &part = parts[k]] {
                    tessellatePart(strokes, configuration, extentOnly, part);
                });
        }
        tessellatePart(strokes, configuration, extentOnly, parts[0]);
    }  // the threads join here, also when starting one threw
    for (const tessellation_part& part : parts) {
        if (part.error) {
            std::rethrow_exception(part.error);
        }
    }

    return parts;
}

}  // namespace

std::shared_ptr<iink_renderer_configuration> withInitialVertexCount(
    std::shared_ptr<iink_renderer_configuration> base, std::uint32_t initialVertexCount) {
    if (!base) {
        throw std::invalid_argument("withInitialVertexCount needs a configuration");
    }
    return std::make_shared<sized_configuration>(std::move(base), initialVertexCount);
}

std::uint32_t reservedVertexCount(std::uint64_t points, std::uint64_t strokes) {
    // Measured on handwriting with the smoothed path at one sample per pixel: 9.5 vertices a
    // point, plus the caps and dots of each stroke. A store that is too small still grows.
    constexpr std::uint64_t perPoint = 10;
    constexpr std::uint64_t perStroke = 40;
    constexpr std::uint64_t smallest = 4096;
    constexpr std::uint64_t largestReserve = std::uint64_t{1} << 26;  // 1 GiB of vertices
    return static_cast<std::uint32_t>(
        std::clamp(points * perPoint + strokes * perStroke, smallest, largestReserve));
}

tessellated_ink tessellateStrokes(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                                  const std::shared_ptr<iink_renderer_configuration>& configuration,
                                  const tessellation_options& options) {
    std::vector<tessellation_part> parts = tessellateParts(strokes, configuration, options, false);
    tessellated_ink result;
    result.workers = static_cast<unsigned>(parts.size());
    rectangle bounds{largest, -largest, -largest, largest};
    std::size_t joined = 0;
    while (joined < parts.size()) {
        const tessellation_part& part = parts[joined++];
        include(bounds, part.data->bounds);
        // Fewer blocks than strokes with points: the budget signal stopped this renderer, and a
        // single renderer would have added nothing after it.
        if (part.data->blocks->size() < part.strokesWithPoints) {
            result.stopped = true;
            break;
        }
    }
    // A renderer shows four zeros until it has processed a point.
    result.bounds = bounds.left <= bounds.right ? bounds : rectangle{0.0f, 0.0f, 0.0f, 0.0f};
    // The first part's store, reserved for the whole file, takes the others; it grows (by the
    // growth percent) only when the file needs more vertices than were reserved.
    std::shared_ptr<ink_data> target = parts[0].data;
    for (std::size_t k = 1; k < joined; ++k) {
        target->append(parts[k].data);
        parts[k].data.reset();  // its store is no longer needed
    }
    target->bounds = bounds;
    result.data = std::move(target);
    return result;
}

std::optional<vertex_extent> tessellatedExtent(
    const std::vector<std::shared_ptr<ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration,
    const tessellation_options& options) {
    std::optional<vertex_extent> extent;
    for (const tessellation_part& part : tessellateParts(strokes, configuration, options, true)) {
        if (!part.extent) {
            continue;
        }
        if (!extent) {
            extent = part.extent;
        }
        extent->left = std::min(extent->left, part.extent->left);
        extent->right = std::max(extent->right, part.extent->right);
        extent->top = std::min(extent->top, part.extent->top);
        extent->bottom = std::max(extent->bottom, part.extent->bottom);
    }
    return extent;
}

}  // namespace zarn::ink::host
