#include "host/parallel_tessellation.h"
#include "ink_renderer/ink_data/ink_data.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace zarn::ink::host {

namespace {

// The vertices that every store of one call holds together, against options.maxVertices; taken
// and given back from every worker at once.
class vertex_cap {
public:
    explicit vertex_cap(std::uint64_t limit) : _limit(limit) {}

    // Takes `count` more vertices; false, with nothing taken, when that would pass the limit.
    // A refusal (`refusal`) is remembered, and every worker stops after it; a reserve that can
    // fall back to less is not one.
    bool take(std::uint64_t count, bool refusal = true) {
        if (_limit == 0) {
            return true;
        }
        std::uint64_t held = _held.load();
        do {
            if (count > _limit - std::min(held, _limit)) {
                if (refusal) {
                    refuse(held + count);
                }
                return false;
            }
        } while (!_held.compare_exchange_weak(held, held + count));
        return true;
    }
    void give(std::uint64_t count) {
        if (_limit != 0) {
            _held -= count;
        }
    }
    bool stopped() const { return _refused.load() != 0; }
    std::uint64_t refused() const { return _refused.load(); }

private:
    void refuse(std::uint64_t total) {
        std::uint64_t seen = _refused.load();
        while ((seen == 0 || total < seen) && !_refused.compare_exchange_weak(seen, total)) {
        }
    }

    const std::uint64_t _limit;
    std::atomic<std::uint64_t> _held{0};
    std::atomic<std::uint64_t> _refused{0};
};

// Answers the worker's reserve as the initial count and counts the store's growths against the
// cap, refusing with the budget signal the one that would pass it. The library grows a full
// store of S vertices to at least (percent + 100) * S / 100 and S + 1; the worker settles the
// exact size after each stroke that grew it (settle).
class sized_configuration final : public iink_renderer_configuration {
public:
    sized_configuration(std::shared_ptr<iink_renderer_configuration> base, std::uint32_t count,
                        vertex_cap* cap = nullptr)
        : _base(std::move(base)), _count(count), _cap(cap), _capacity(count) {}

    // The store holds `size` vertices: what its growth took beyond the reckoning is taken too.
    // False when that passes the cap.
    bool settle(std::uint64_t size) {
        _grew = false;
        if (size <= _capacity) {
            return true;
        }
        const bool taken = _cap == nullptr || _cap->take(size - _capacity);
        _capacity = size;
        return taken;
    }
    bool grew() const { return _grew; }
    std::uint64_t capacity() const { return _capacity; }

    std::uint32_t getInitialVertexCount() override { return _count; }
    std::uint32_t getVertexGrowthPercent() override {
        const std::uint32_t percent = _base->getVertexGrowthPercent();
        if (_cap != nullptr) {
            const std::uint64_t grown =
                std::max((std::uint64_t{percent} + 100u) * _capacity / 100u, _capacity + 1u);
            if (!_cap->take(grown - _capacity)) {
                throw iink_renderer::max_vertex_reached_exception();
            }
            _capacity = grown;
            _grew = true;
        }
        return percent;
    }
    std::uint32_t getMaxVerticesPerBundle() override { return _base->getMaxVerticesPerBundle(); }
    std::uint32_t getDotSegmentCount() override { return _base->getDotSegmentCount(); }
    float getSampleSpacing() override { return _base->getSampleSpacing(); }
    bool getSamplingFlag() override { return _base->getSamplingFlag(); }
    bool useSmoothing() override { return _base->useSmoothing(); }
    bool enableRenderStateB() override { return _base->enableRenderStateB(); }

private:
    std::shared_ptr<iink_renderer_configuration> _base;
    std::uint32_t _count;
    vertex_cap* _cap;
    std::uint64_t _capacity;  // the store's size as reckoned
    bool _grew = false;       // a growth was asked since the last settle
};

// One worker's run of strokes, [first, last), and what became of it.
struct tessellation_part {
    std::size_t first = 0;
    std::size_t last = 0;
    std::uint64_t points = 0;
    std::uint64_t strokesWithPoints = 0;
    std::uint32_t reserve = 0;  // the initial vertex count of the worker's store (0: none)
    std::shared_ptr<graphics::iengine> engine;
    std::shared_ptr<ink_data> data;
    // In place of data, when only the extents are wanted: each stroke's. The strokes are then
    // measured in batches [first, last) that every worker takes from in turn (next).
    std::vector<std::optional<vertex_extent>>* extents = nullptr;
    const std::vector<std::pair<std::size_t, std::size_t>>* batches = nullptr;
    std::atomic<std::size_t>* next = nullptr;
    std::exception_ptr error;
    std::size_t errorBatch = 0;  // the batch that threw, when measuring
};

// The library makes every iink_data as the header's ink_data record, so this cast is exact; a
// dynamic cast would need the library's type information, which the shared library hides.
std::shared_ptr<ink_data> libraryInkData(const std::shared_ptr<iink_data>& data) {
    return std::static_pointer_cast<ink_data>(data);
}

std::uint64_t pointCount(const ink_stroke& stroke) {
    return stroke.points()->points().size();
}

// The vertices up to the end of the last block: those an append copies.
std::uint64_t usedVertices(const ink_data& data) {
    return data.blocks->empty()
               ? 0
               : std::uint64_t{data.blocks->back().start} + data.blocks->back().count;
}

// About the vertices a stroke of `points` points takes, as handwriting at one sample a pixel
// does (reservedVertexCount says more).
std::uint64_t strokeVertexEstimate(std::uint64_t points, bool smoothed) {
    return points * (smoothed ? 10u : 14u) + 40u;
}

// The extent of the vertices a block uses; the store's other vertices were given up.
std::optional<vertex_extent> extentOf(const ink_data& data, const ink_data::ink_block& block) {
    std::optional<vertex_extent> extent;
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
    return extent;
}

// A measuring worker's store holds about this many vertices (512 KiB): small enough to stay in
// the core's cache from one batch of strokes to the next, so that measuring costs what a warm
// tessellation does rather than first touching a store for the whole file.
constexpr std::uint64_t measuringBatch = std::uint64_t{1} << 15;

// Runs of strokes of about measuringBatch vertices (at least one stroke each), in stroke order.
std::vector<std::pair<std::size_t, std::size_t>> measuringBatches(
    const std::vector<std::shared_ptr<ink_stroke>>& strokes, bool smoothed) {
    std::vector<std::pair<std::size_t, std::size_t>> batches;
    for (std::size_t first = 0; first < strokes.size();) {
        std::uint64_t estimate = strokeVertexEstimate(pointCount(*strokes[first]), smoothed);
        std::size_t end = first + 1;
        while (end < strokes.size()) {
            const std::uint64_t next = strokeVertexEstimate(pointCount(*strokes[end]), smoothed);
            if (estimate + next > measuringBatch) {
                break;
            }
            estimate += next;
            ++end;
        }
        batches.emplace_back(first, end);
        first = end;
    }
    return batches;
}

// The batches a worker takes in turn (part.next), each batch's geometry measured stroke by
// stroke; one renderer and its store take every batch the worker does. A worker the machine
// does not run for a while holds up no other: they take the batches it would have.
void measurePart(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                 const std::shared_ptr<iink_renderer_configuration>& configuration, vertex_cap& cap,
                 tessellation_part& part) {
    std::size_t b = (*part.next)++;
    if (b >= part.batches->size()) {
        return;  // the others took them all
    }
    const std::uint32_t least = std::min<std::uint32_t>(configuration->getInitialVertexCount(),
                                                        static_cast<std::uint32_t>(measuringBatch));
    // Room for a batch and some, so that a batch seldom grows the store.
    const auto reserve = static_cast<std::uint32_t>(measuringBatch + measuringBatch / 8);
    std::uint32_t size = reserve;
    if (!cap.take(size, false)) {
        size = cap.take(least) ? least : 0;
    }
    if (size == 0) {
        return;
    }
    auto sized = std::make_shared<sized_configuration>(configuration, size, &cap);
    auto renderer = createInkRenderer(sized, part.engine);
    const auto store = libraryInkData(renderer->getInkData())->vertices;
    constexpr float far = std::numeric_limits<float>::max();
    for (; b < part.batches->size() && !cap.stopped(); b = (*part.next)++) {
        part.errorBatch = b;
        const auto [first, end] = (*part.batches)[b];
        // The store from its first vertex on, with no blocks.
        renderer->setInkData(std::make_shared<ink_data>(
            sized, store, std::make_shared<std::vector<ink_data::ink_block>>(),
            std::make_shared<std::vector<ink_data::ink_bundle>>(),
            rectangle{far, -far, -far, far}));
        for (std::size_t i = first; i < end && !cap.stopped(); ++i) {
            renderer->addStroke(strokes[i]);
            if (sized->grew() && !sized->settle(store->size())) {
                break;
            }
        }
        const auto data = libraryInkData(renderer->getInkData());
        const std::vector<ink_data::ink_block>& blocks = *data->blocks;
        std::size_t block = 0;
        for (std::size_t i = first; i < end; ++i) {
            if (pointCount(*strokes[i]) == 0) {
                continue;
            }
            if (block == blocks.size()) {
                return;  // the budget signal stopped the renderer here
            }
            (*part.extents)[i] = extentOf(*data, blocks[block++]);
        }
    }
    sized->settle(store->size());
    cap.give(sized->capacity());
}

void tessellatePart(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                    const std::shared_ptr<iink_renderer_configuration>& configuration,
                    bool extentOnly, vertex_cap& cap, tessellation_part& part) {
    try {
        if (extentOnly) {
            measurePart(strokes, configuration, cap, part);
            return;
        }
        if (part.reserve == 0) {
            return;  // the cap refused even the first store
        }
        auto sized = std::make_shared<sized_configuration>(configuration, part.reserve, &cap);
        auto renderer = createInkRenderer(sized, part.engine);
        for (std::size_t i = part.first; i < part.last && !cap.stopped(); ++i) {
            renderer->addStroke(strokes[i]);
            if (sized->grew() &&
                !sized->settle(libraryInkData(renderer->getInkData())->vertices->size())) {
                break;
            }
        }
        part.data = libraryInkData(renderer->getInkData());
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

// Tessellates strokes[first, last) into a store used again and again, from its first vertex and
// with no blocks (where the strokes written there before were), until `cap` stops or a growth
// of the store cannot be settled; the library's ink data that results.
std::shared_ptr<ink_data> tessellateFromStart(
    iink_renderer& renderer, const std::shared_ptr<sized_configuration>& sized,
    const std::shared_ptr<ink_data::vertex_vector>& vertices,
    const std::vector<std::shared_ptr<ink_stroke>>& strokes, std::size_t first, std::size_t last,
    const vertex_cap& cap) {
    renderer.setInkData(std::make_shared<ink_data>(
        sized, vertices, std::make_shared<std::vector<ink_data::ink_block>>(),
        std::make_shared<std::vector<ink_data::ink_bundle>>(),
        rectangle{largest, -largest, -largest, largest}));
    for (std::size_t i = first; i < last && !cap.stopped(); ++i) {
        renderer.addStroke(strokes[i]);
        if (sized->grew() && !sized->settle(vertices->size())) {
            break;
        }
    }
    return libraryInkData(renderer.getInkData());
}

// How many workers take a file's strokes, with its point count and its store's reserve.
struct split_plan {
    std::uint64_t points = 0;
    unsigned workers = 1;
    std::uint64_t whole = 0;
};

split_plan planSplit(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                     const std::shared_ptr<iink_renderer_configuration>& configuration,
                     const tessellation_options& options, bool extentOnly) {
    if (!configuration || !options.makeEngine) {
        throw std::invalid_argument("tessellating needs a configuration and an engine maker");
    }
    split_plan plan;
    for (const auto& stroke : strokes) {
        if (!stroke) {
            throw std::invalid_argument("tessellating was given an empty stroke pointer");
        }
        plan.points += pointCount(*stroke);
    }
    const std::uint64_t gaining = std::max<std::uint64_t>(
        1, plan.points / std::max<std::uint64_t>(options.minPointsPerWorker, 1));
    // Measuring keeps no store and joins nothing: its split pays on any number of threads.
    const unsigned threads =
        extentOnly || options.threads >= options.minThreadsToSplit ? options.threads : 1u;
    plan.workers = static_cast<unsigned>(std::min<std::uint64_t>(
        {std::max(threads, 1u), gaining, std::max<std::size_t>(strokes.size(), 1)}));
    // The configured count stays the least, so that small files keep their usual store.
    plan.whole =
        std::max(configuration->getInitialVertexCount(),
                 reservedVertexCount(plan.points, strokes.size(), configuration->useSmoothing()));
    // Where the cap has no room for the file's geometry twice, one worker takes every stroke
    // (the split's stores come on top of the file's).
    if (!extentOnly && options.maxVertices != 0 && 2 * plan.whole > options.maxVertices) {
        plan.workers = 1;
    }
    return plan;
}

// The parts tessellated, each on its worker; the calling thread takes the first. Unless only
// the extents are wanted (`extents`, one a stroke), there is one part (placed_tessellation
// splits the others), its store reserved for the whole file.
std::vector<tessellation_part> tessellateParts(
    const std::vector<std::shared_ptr<ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration,
    const tessellation_options& options, vertex_cap& cap,
    std::vector<std::optional<vertex_extent>>* extents = nullptr) {
    const bool extentOnly = extents != nullptr;
    const split_plan plan = planSplit(strokes, configuration, options, extentOnly);
    const std::uint64_t totalPoints = plan.points;
    const unsigned workers = plan.workers;
    const std::uint32_t least = configuration->getInitialVertexCount();
    const bool smoothed = configuration->useSmoothing();
    const std::uint64_t whole = plan.whole;

    std::vector<tessellation_part> parts = partition(strokes, totalPoints, workers);
    std::vector<std::pair<std::size_t, std::size_t>> batches;
    std::atomic<std::size_t> nextBatch{0};
    if (extentOnly) {
        batches = measuringBatches(strokes, smoothed);
    }
    for (tessellation_part& part : parts) {
        part.engine = options.makeEngine();
        part.extents = extents;
        part.batches = &batches;
        part.next = &nextBatch;
        if (extentOnly) {
            continue;  // measurePart reserves batch by batch
        }
        part.reserve = &part == &parts[0]
                           ? static_cast<std::uint32_t>(whole)
                           : std::max(least, reservedVertexCount(part.points,
                                                                 part.last - part.first, smoothed));
        // Under a cap, a reserve that does not fit falls back to the configured count; a store
        // that cannot have even that is not made (the cap has refused).
        if (!cap.take(part.reserve, part.reserve <= least)) {
            part.reserve = part.reserve > least && cap.take(least) ? least : 0;
        }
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
            workersOf.threads.emplace_back([&strokes, &configuration, extentOnly, &cap, &parts, k] {
                tessellatePart(strokes, configuration, extentOnly, cap, parts[k]);
            });
        }
        tessellatePart(strokes, configuration, extentOnly, cap, parts[0]);
    }  // the threads join here, also when starting one threw
    // The first failure in stroke order: the part's, or when measuring the earliest batch's.
    const tessellation_part* failed = nullptr;
    for (const tessellation_part& part : parts) {
        if (part.error &&
            (failed == nullptr || (extentOnly && part.errorBatch < failed->errorBatch))) {
            failed = &part;
        }
    }
    if (failed != nullptr) {
        std::rethrow_exception(failed->error);
    }

    return parts;
}

}  // namespace

// What the stores of the batches share: the cap on the vertices they hold together.
struct tessellation_batches::cap_holder {
    explicit cap_holder(std::uint64_t limit) : cap(limit) {}
    vertex_cap cap;
};

struct tessellation_batches::batch {
    std::size_t first = 0;  // strokes [first, last)
    std::size_t last = 0;
    std::uint64_t strokesWithPoints = 0;
    bool ready = false;    // tessellated (or failed), not yet handed out
    bool refused = false;  // the cap stopped it
    std::uint64_t vertices = 0;
    std::shared_ptr<ink_data> data;
    std::exception_ptr error;
};

// One of the stores the batches are written into, with the renderer that writes it.
struct tessellation_batches::store {
    std::shared_ptr<sized_configuration> sized;
    std::shared_ptr<iink_renderer> renderer;
    std::shared_ptr<ink_data::vertex_vector> vertices;
    std::size_t freeFor = 0;  // the batch that may be written into it next
};

tessellation_batches::tessellation_batches(
    const std::vector<std::shared_ptr<ink_stroke>>& strokes,
    std::shared_ptr<iink_renderer_configuration> configuration, const options_type& options)
    : _strokes(strokes),
      _configuration(std::move(configuration)),
      _maxVertices(options.maxVertices),
      _cap(std::make_unique<cap_holder>(options.maxVertices)) {
    if (!_configuration || !options.makeEngine) {
        throw std::invalid_argument("tessellating needs a configuration and an engine maker");
    }
    const bool smoothed = _configuration->useSmoothing();
    std::uint64_t largestBatch = 0;
    for (std::size_t i = 0; i < strokes.size();) {
        if (!strokes[i]) {
            throw std::invalid_argument("tessellating was given an empty stroke pointer");
        }
        batch b;
        b.first = i;
        std::uint64_t estimate = 0;
        do {
            if (!strokes[i]) {
                throw std::invalid_argument("tessellating was given an empty stroke pointer");
            }
            const std::uint64_t points = pointCount(*strokes[i]);
            estimate += strokeVertexEstimate(points, smoothed);
            b.strokesWithPoints += points > 0 ? 1 : 0;
            ++i;
        } while (i < strokes.size() && estimate < options.batchVertices);
        b.last = i;
        largestBatch = std::max(largestBatch, estimate);
        _batches.push_back(std::move(b));
    }
    // Room for a batch and some, so that a batch seldom grows its store; one that does keeps the
    // larger store for the batches after it.
    const std::uint32_t least = _configuration->getInitialVertexCount();
    const std::uint64_t batchRoom = std::min(largestBatch, 2 * options.batchVertices);
    const auto reserve = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
        batchRoom + batchRoom / 8, std::max<std::uint32_t>(least, 1), std::uint64_t{1} << 26));
    std::size_t stores =
        _batches.empty() ? 0 : std::min<std::size_t>(_batches.size(), options.workers + 1u);
    // A cap that the stores' reserves would crowd: one store, refilled batch by batch, so that
    // whatever fits the cap as one file's geometry fits it here too.
    if (_maxVertices != 0 && stores * reserve > _maxVertices / 2) {
        stores = std::min<std::size_t>(stores, 1);
    }
    for (std::size_t k = 0; k < stores; ++k) {
        std::uint32_t size = reserve;
        // Only the first store's refusal refuses the file; the others can be done without.
        if (!_cap->cap.take(size, k == 0 && size <= least)) {
            size = size > least && _cap->cap.take(least, k == 0) ? least : 0;
        }
        if (size == 0) {
            break;
        }
        store st;
        st.sized = std::make_shared<sized_configuration>(_configuration, size, &_cap->cap);
        st.renderer = createInkRenderer(st.sized, options.makeEngine());
        st.vertices = libraryInkData(st.renderer->getInkData())->vertices;
        st.freeFor = k;
        _stores.push_back(std::move(st));
    }
    if (_stores.empty()) {
        _refused = _batches.empty() ? 0 : std::max<std::uint64_t>(_cap->cap.refused(), 1);
        return;
    }
    // Batch i is written into store i % size; a worker for each store but the one being drawn.
    const auto workers = static_cast<unsigned>(
        std::min<std::size_t>(options.workers, _stores.size() > 1 ? _stores.size() - 1 : 0));
    try {
        for (unsigned w = 0; w < workers; ++w) {
            _workers.emplace_back([this] { work(); });
        }
    } catch (...) {
        stop();
        throw;
    }
}

tessellation_batches::~tessellation_batches() {
    stop();
}

void tessellation_batches::stop() {
    {
        const std::lock_guard<std::mutex> hold(_lock);
        _stopping = true;
    }
    _changed.notify_all();
    for (std::thread& worker : _workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void tessellation_batches::work() {
    std::unique_lock<std::mutex> hold(_lock);
    while (!_stopping && _nextToTake < _batches.size()) {
        const std::size_t index = _nextToTake++;
        store& st = _stores[index % _stores.size()];
        _changed.wait(hold, [&] { return _stopping || st.freeFor == index; });
        if (_stopping) {
            return;
        }
        hold.unlock();
        tessellate(index);
        hold.lock();
        _batches[index].ready = true;
        _changed.notify_all();
    }
}

void tessellation_batches::tessellate(std::size_t index) {
    batch& b = _batches[index];
    store& st = _stores[index % _stores.size()];
    try {
        // The batch's strokes are written where the previous batch's were.
        b.data = tessellateFromStart(*st.renderer, st.sized, st.vertices, _strokes, b.first, b.last,
                                     _cap->cap);
        b.vertices = usedVertices(*b.data);
        b.refused = b.data->blocks->size() < b.strokesWithPoints;
    } catch (...) {
        b.error = std::current_exception();
    }
}

std::shared_ptr<iink_data> tessellation_batches::next() {
    std::unique_lock<std::mutex> hold(_lock);
    if (_nextToHand > 0) {
        // The batch handed out last is done with: its store takes a later batch.
        const std::size_t done = _nextToHand - 1;
        _batches[done].data.reset();
        _stores[done % _stores.size()].freeFor = done + _stores.size();
        _changed.notify_all();
    }
    if (_stopping || _refused != 0 || _nextToHand >= _batches.size()) {
        return nullptr;
    }
    const std::size_t index = _nextToHand;
    batch& b = _batches[index];
    if (_workers.empty()) {
        hold.unlock();
        tessellate(index);
        hold.lock();
    } else {
        _changed.wait(hold, [&] { return b.ready; });
    }
    ++_nextToHand;
    if (b.error) {
        _stopping = true;
        _changed.notify_all();
        std::rethrow_exception(b.error);
    }
    _handedOut += b.vertices;
    if (b.refused || (_maxVertices != 0 && _handedOut > _maxVertices)) {
        _refused = b.refused ? std::max(_cap->cap.refused(), _handedOut) : _handedOut;
        _stopping = true;
        _changed.notify_all();
        return nullptr;
    }
    return b.data;
}

std::shared_ptr<iink_renderer_configuration> withInitialVertexCount(
    std::shared_ptr<iink_renderer_configuration> base, std::uint32_t initialVertexCount) {
    if (!base) {
        throw std::invalid_argument("withInitialVertexCount needs a configuration");
    }
    return std::make_shared<sized_configuration>(std::move(base), initialVertexCount);
}

std::uint32_t reservedVertexCount(std::uint64_t points, std::uint64_t strokes, bool smoothed) {
    // Measured on handwriting at one sample per pixel: the smoothed path writes 9.5 to 10.1
    // vertices a point, the simple path 7 to 13.5 (its joins take more where the pen turns
    // often), plus the caps and dots of each stroke. A store that is too small grows once, which
    // copies it and touches half as much fresh memory again: dearer than the pages a generous
    // reserve leaves unused.
    const std::uint64_t perPoint = smoothed ? 10 : 14;
    constexpr std::uint64_t perStroke = 40;
    constexpr std::uint64_t smallest = 4096;
    constexpr std::uint64_t largestReserve = std::uint64_t{1} << 26;  // 1 GiB of vertices
    return static_cast<std::uint32_t>(
        std::clamp(points * perPoint + strokes * perStroke, smallest, largestReserve));
}

namespace {

// Several workers tessellating a file into one store, in chunks of strokes taken in stroke
// order as workers come free. Each chunk is tessellated into one of a few small stores that are
// used again and again (warm in the cache), then copied into the file's store where the
// chunks before it end, as soon as that is known; the join only takes the blocks. So the only
// fresh memory first touched is the file's store, on every worker at once, and a worker the
// machine does not run for a while holds up no other: the others take the chunks it would have.
class placed_tessellation {
public:
    placed_tessellation(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                        const std::shared_ptr<iink_renderer_configuration>& configuration,
                        const tessellation_options& options, unsigned workers, std::uint64_t whole)
        : _strokes(strokes), _cap(options.maxVertices) {
        const bool smoothed = configuration->useSmoothing();
        std::uint64_t estimate = 0;
        for (const auto& stroke : strokes) {
            estimate += strokeVertexEstimate(pointCount(*stroke), smoothed);
        }
        // Some four chunks a worker, so that the last ones are small, and none larger than
        // stays in a core's cache.
        const std::uint64_t goal = std::clamp<std::uint64_t>(
            estimate / (std::uint64_t{4} * workers), 1, std::uint64_t{1} << 15);
        std::uint64_t largestChunk = 0;
        for (std::size_t i = 0; i < strokes.size();) {
            chunk c;
            c.first = i;
            std::uint64_t vertices = 0;
            do {
                const std::uint64_t points = pointCount(*strokes[i]);
                vertices += strokeVertexEstimate(points, smoothed);
                c.strokesWithPoints += points > 0 ? 1 : 0;
                ++i;
            } while (i < strokes.size() && vertices < goal);
            c.last = i;
            largestChunk = std::max(largestChunk, vertices);
            _chunks.push_back(std::move(c));
        }
        _workers = workers;
        // Room for every chunk: the workers' bookkeeping never allocates.
        _copies.reserve(_chunks.size());
        // The file's store, first touched where the chunks are copied into it.
        if (!_cap.take(whole)) {
            _refused = true;
            return;
        }
        _target = std::make_shared<ink_data>(
            std::make_shared<sized_configuration>(configuration, static_cast<std::uint32_t>(whole)),
            std::make_shared<ink_data::vertex_vector>(whole),
            std::make_shared<std::vector<ink_data::ink_block>>(),
            std::make_shared<std::vector<ink_data::ink_bundle>>(),
            rectangle{largest, -largest, -largest, largest});
        // A store a worker and two more, so that a chunk that waits for the one before it to be
        // placed seldom holds up the next.
        const std::uint32_t least = configuration->getInitialVertexCount();
        const auto room = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(largestChunk + largestChunk / 8,
                                      std::max<std::uint32_t>(least, 1), std::uint64_t{1} << 26));
        const std::size_t stores = std::min<std::size_t>(_chunks.size(), _workers + 2u);
        for (std::size_t k = 0; k < stores; ++k) {
            if (!_cap.take(room)) {
                _refused = true;
                return;
            }
            scratch s;
            s.sized = std::make_shared<sized_configuration>(configuration, room, &_cap);
            s.renderer = createInkRenderer(s.sized, options.makeEngine());
            s.vertices = libraryInkData(s.renderer->getInkData())->vertices;
            _scratches.push_back(std::move(s));
            _free.push_back(k);
        }
    }

    // The geometry of one renderer taking every stroke, or nothing where it cannot be had this
    // way (the cap refused, a renderer stopped at the budget signal): one worker then does it.
    // Throws the first failing chunk's exception, in stroke order.
    std::optional<tessellated_ink> run() {
        if (_refused) {
            return std::nullopt;
        }
        {
            // The second thread starts the others, so that this one starts working at once.
            std::thread starter;
            if (_workers > 1) {
                starter = std::thread([this] {
                    std::vector<std::thread> others;
                    for (unsigned w = 2; w < _workers; ++w) {
                        try {
                            others.emplace_back([this] { work(); });
                        } catch (const std::system_error&) {
                            break;  // the started ones take every chunk
                        }
                    }
                    work();
                    for (std::thread& other : others) {
                        other.join();
                    }
                });
            }
            work();
            if (starter.joinable()) {
                starter.join();
            }
        }
        for (const chunk& c : _chunks) {
            if (c.error) {
                std::rethrow_exception(c.error);
            }
            if (c.stopped) {
                return std::nullopt;
            }
        }
        if (_refused || _cap.stopped()) {
            return std::nullopt;
        }
        // The reserve fell short: the store grows to what the chunks that did not fit need.
        ink_data::vertex_vector& store = *_target->vertices;
        if (_end > store.size()) {
            if (_end > std::numeric_limits<std::uint32_t>::max() ||
                !_cap.take(_end - store.size())) {
                return std::nullopt;
            }
            store.resize(_end);
        }
        rectangle bounds{largest, -largest, -largest, largest};
        std::uint64_t blocks = 0;
        for (const chunk& c : _chunks) {
            blocks += c.data->blocks->size();
        }
        _target->blocks->reserve(blocks);
        for (chunk& c : _chunks) {
            if (c.spill) {
                std::memcpy(static_cast<void*>(store.data() + c.offset), c.spill->data(),
                            c.used * sizeof(ink_data::ink_vertex));
                c.spill.reset();
            }
            _target->appendPlaced(*c.data);
            include(bounds, c.data->bounds);
            c.data.reset();
        }
        tessellated_ink result;
        result.workers = _workers;
        // A renderer shows four zeros until it has processed a point.
        result.bounds = bounds.left <= bounds.right ? bounds : rectangle{0.0f, 0.0f, 0.0f, 0.0f};
        _target->bounds = bounds;
        result.data = std::move(_target);
        return result;
    }

private:
    struct chunk {
        std::size_t first = 0;  // strokes [first, last)
        std::size_t last = 0;
        std::uint64_t strokesWithPoints = 0;
        std::size_t scratch = 0;  // the store it is tessellated into
        bool done = false;
        bool stopped = false;  // fewer blocks than strokes with points
        std::uint64_t used = 0;
        std::uint64_t offset = 0;  // where its vertices go in the file's store
        std::shared_ptr<ink_data> data;
        std::shared_ptr<ink_data::vertex_vector> spill;  // its vertices, past the reserve
        std::exception_ptr error;
    };
    struct scratch {
        std::shared_ptr<sized_configuration> sized;
        std::shared_ptr<iink_renderer> renderer;
        std::shared_ptr<ink_data::vertex_vector> vertices;
    };

    void work() {
        std::unique_lock<std::mutex> hold(_lock);
        for (;;) {
            if (!_copies.empty()) {
                const std::size_t i = _copies.back();
                _copies.pop_back();
                hold.unlock();
                place(_chunks[i]);
                hold.lock();
                _free.push_back(_chunks[i].scratch);
                _changed.notify_all();
                continue;
            }
            const bool nothingToTake = _stopping || _nextToTake == _chunks.size();
            if (nothingToTake && _inFlight == 0) {
                return;
            }
            if (nothingToTake || _free.empty()) {
                _changed.wait(hold);
                continue;
            }
            chunk& c = _chunks[_nextToTake++];
            c.scratch = _free.back();
            _free.pop_back();
            ++_inFlight;
            hold.unlock();
            tessellate(c);
            hold.lock();
            c.done = true;
            --_inFlight;
            resolve();
            _changed.notify_all();
        }
    }

    // The chunks done in stroke order from the last one placed take their places; a chunk that
    // failed or stopped ends the run there.
    void resolve() {
        while (_resolved < _chunks.size() && _chunks[_resolved].done) {
            chunk& c = _chunks[_resolved];
            if (c.error || c.stopped || _cap.stopped()) {
                _stopping = true;
                return;
            }
            c.offset = _end;
            _end += c.used;
            _copies.push_back(_resolved++);
        }
    }

    void tessellate(chunk& c) {
        scratch& s = _scratches[c.scratch];
        try {
            c.data = tessellateFromStart(*s.renderer, s.sized, s.vertices, _strokes, c.first,
                                         c.last, _cap);
            c.used = usedVertices(*c.data);
            c.stopped = c.data->blocks->size() < c.strokesWithPoints;
        } catch (...) {
            c.error = std::current_exception();
        }
    }

    // Copies the chunk's vertices from its store to their place, or keeps a copy of them for
    // the join where the file's store does not reach (the join grows it).
    void place(chunk& c) {
        const ink_data::ink_vertex* from = _scratches[c.scratch].vertices->data();
        ink_data::vertex_vector& store = *_target->vertices;
        if (c.offset + c.used <= store.size()) {
            std::memcpy(static_cast<void*>(store.data() + c.offset), from,
                        c.used * sizeof(ink_data::ink_vertex));
        } else if (_cap.take(c.used)) {
            try {
                c.spill = std::make_shared<ink_data::vertex_vector>(from, from + c.used);
            } catch (...) {
                c.error = std::current_exception();  // rethrown in stroke order by run()
            }
        }
    }

    const std::vector<std::shared_ptr<ink_stroke>>& _strokes;
    vertex_cap _cap;
    std::vector<chunk> _chunks;
    std::vector<scratch> _scratches;
    std::shared_ptr<ink_data> _target;
    unsigned _workers = 1;
    bool _refused = false;

    std::mutex _lock;
    std::condition_variable _changed;
    std::vector<std::size_t> _free;    // scratches no chunk holds
    std::vector<std::size_t> _copies;  // chunks placed, not yet copied
    std::size_t _nextToTake = 0;
    std::size_t _resolved = 0;  // the chunks before it are placed
    std::size_t _inFlight = 0;
    std::uint64_t _end = 0;  // where the chunks placed end in the file's store
    bool _stopping = false;
};

}  // namespace

tessellated_ink tessellateStrokes(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                                  const std::shared_ptr<iink_renderer_configuration>& configuration,
                                  const tessellation_options& options) {
    const split_plan plan = planSplit(strokes, configuration, options, false);
    if (plan.workers > 1) {
        placed_tessellation placed(strokes, configuration, options, plan.workers, plan.whole);
        if (std::optional<tessellated_ink> ink = placed.run()) {
            return std::move(*ink);
        }
    }
    // One worker: also where the split could not give one renderer's geometry (the cap refused
    // its stores, the budget signal stopped a renderer), which one worker then gives exactly.
    tessellation_options one = options;
    one.threads = 1;
    vertex_cap cap(options.maxVertices);
    std::vector<tessellation_part> parts = tessellateParts(strokes, configuration, one, cap);
    if (parts[0].data) {
        // Its configuration counted the store's growth against this call's cap, which goes
        // when the call returns: the result asks the host's configuration alone.
        parts[0].data->configuration = withInitialVertexCount(configuration, parts[0].reserve);
    }
    tessellated_ink result;
    result.workers = static_cast<unsigned>(parts.size());
    if (cap.stopped() || !parts[0].data) {
        // Refused: nothing is joined, so that no store grows past the cap.
        result.stopped = true;
        result.refusedVertices = cap.refused();
        result.bounds = rectangle{0.0f, 0.0f, 0.0f, 0.0f};
        result.data = parts[0].data ? std::shared_ptr<iink_data>(parts[0].data)
                                    : createInkData(withInitialVertexCount(configuration, 0));
        return result;
    }
    const tessellation_part& part = parts[0];
    rectangle bounds{largest, -largest, -largest, largest};
    include(bounds, part.data->bounds);
    // Fewer blocks than strokes with points: the budget signal stopped the renderer.
    result.stopped = part.data->blocks->size() < part.strokesWithPoints;
    // A renderer shows four zeros until it has processed a point.
    result.bounds = bounds.left <= bounds.right ? bounds : rectangle{0.0f, 0.0f, 0.0f, 0.0f};
    part.data->bounds = bounds;
    result.data = part.data;
    return result;
}

std::vector<std::optional<vertex_extent>> strokeExtents(
    const std::vector<std::shared_ptr<ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration,
    const tessellation_options& options) {
    vertex_cap cap(options.maxVertices);
    std::vector<std::optional<vertex_extent>> extents(strokes.size());
    tessellateParts(strokes, configuration, options, cap, &extents);
    return extents;
}

std::vector<std::optional<vertex_extent>> strokeExtentsIn(
    const iink_data& data, const std::vector<std::shared_ptr<ink_stroke>>& strokes) {
    // The library makes every iink_data as the ink_data record (libraryInkData).
    const auto& record = static_cast<const ink_data&>(data);
    std::vector<std::optional<vertex_extent>> extents(strokes.size());
    // Blocks follow their strokes in order, so one pass matches them.
    std::size_t k = 0;
    for (const ink_data::ink_block& block : *record.blocks) {
        const std::shared_ptr<iink_stroke> owner = block.stroke.lock();
        while (k < strokes.size() &&
               static_cast<const iink_stroke*>(strokes[k].get()) != owner.get()) {
            ++k;
        }
        if (k == strokes.size()) {
            break;
        }
        const std::optional<vertex_extent> extent = extentOf(record, block);
        std::optional<vertex_extent>& into = extents[k];
        if (extent && into) {
            into = vertex_extent{
                std::min(into->left, extent->left), std::min(into->top, extent->top),
                std::max(into->right, extent->right), std::max(into->bottom, extent->bottom)};
        } else if (extent) {
            into = extent;
        }
    }
    return extents;
}

}  // namespace zarn::ink::host
