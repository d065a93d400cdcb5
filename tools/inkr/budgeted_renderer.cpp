/*
 * Wraps a renderer so that a vertex budget hears the size of its store before and after strokes go
 * in, and turns a refusal into a usage_error. createBudgetedRenderer first tests the initial store
 * against the budget and only then builds the renderer and its wrapper, which the budget knows by
 * the wrapper's address until the destructor takes it back. The free functions supply the default
 * limit, a lower bound for a document and the text of the refusal, all counted in vertices.
 */
#include "tools/inkr/budgeted_renderer.h"

#include <algorithm>
#include <cstdint>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "host/ink_configuration.h"
#include "host/vertex_budget.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "tools/inkr/inkr_errors.h"

namespace zarn::ink::inkr {

namespace {

constexpr std::uint64_t kVertexBytes = sizeof(ink_data::ink_vertex);

// Forwards every operation; intake calls are framed by the budget's accounting.
class budgeted_renderer final : public iink_renderer {
public:
    budgeted_renderer(std::shared_ptr<iink_renderer> inner,
                      std::shared_ptr<host::vertex_budget> budget, std::string file)
        : _inner(std::move(inner)), _budget(std::move(budget)), _file(std::move(file)) {
        // Reports the store the inner renderer starts with, so that it counts before the first
        // stroke arrives.
        _budget->endIntake(this, storeSize());
    }
    ~budgeted_renderer() override { _budget->forget(this); }
    budgeted_renderer(const budgeted_renderer&) = delete;
    budgeted_renderer& operator=(const budgeted_renderer&) = delete;

    const rectangle& getBounds() const override { return _inner->getBounds(); }
    std::shared_ptr<iink_data> getInkData() override { return _inner->getInkData(); }
    void setInkData(std::shared_ptr<iink_data> inkData) override {
        _inner->setInkData(std::move(inkData));
        // New data replaces the store as a whole, so its size is reported afresh; no refusal is
        // looked for here.
        _budget->endIntake(this, storeSize());
    }
    void reset(const std::shared_ptr<iink_stroke>& stroke) override { _inner->reset(stroke); }
    void updateStroke(const std::shared_ptr<iink_stroke>& stroke) override {
        intake([&] { _inner->updateStroke(stroke); });
    }
    void addStroke(const std::shared_ptr<iink_stroke>& stroke) override {
        intake([&] { _inner->addStroke(stroke); });
    }
    void drawInk(const std::shared_ptr<graphics::iengine>& engine, const float2& shaderVector,
                 const graphics::viewport& viewport, std::uint32_t firstBundle,
                 std::uint32_t firstBlock, bool passThrough, bool ids) override {
        _inner->drawInk(engine, shaderVector, viewport, firstBundle, firstBlock, passThrough, ids);
    }
    std::shared_ptr<iink_ids_map> getIdsMap(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t reserved) override {
        return _inner->getIdsMap(width, height, reserved);
    }
    void rollback() override { _inner->rollback(); }

private:
    // The store's size, through a snapshot that is released at once (a snapshot kept alive would
    // make the renderer copy its vectors before a live update).
    std::uint64_t storeSize() {
        // Data of another type, or without vertices, counts as an empty store.
        const auto data = std::dynamic_pointer_cast<ink_data>(_inner->getInkData());
        return data && data->vertices ? data->vertices->size() : 0u;
    }

    template <class Intake>
    void intake(Intake&& call) {
        // A refusal left from an earlier call would otherwise be taken for this one's at the check
        // below.
        _budget->clearRefusal();
        _budget->beginIntake(this, storeSize());
        try {
            call();
        } catch (...) {
            // The intake is closed on failure too, with the size the store has by then, and the
            // exception goes on unchanged.
            _budget->endIntake(this, storeSize());
            throw;
        }
        _budget->endIntake(this, storeSize());
        // The inner call can return normally although the budget refused, so the refusal is asked
        // for and thrown only after the accounting is closed.
        if (_budget->refused() != 0) {
            throw usage_error(budgetMessage(_file, _budget->refused(), _budget->limit()));
        }
    }

    std::shared_ptr<iink_renderer> _inner;
    std::shared_ptr<host::vertex_budget> _budget;
    std::string _file;
};

}  // namespace

std::uint64_t defaultVertexBudget() {
    std::uint64_t bytes = std::uint64_t{16} << 30;  // where the machine cannot be asked
#if defined(__unix__) || defined(__APPLE__)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            // The smallest of the memory and the two soft limits wins; an unlimited resource or a
            // failed query leaves the value as it is.
            bytes = std::min<std::uint64_t>(bytes, limit.rlim_cur);
        }
    }
#endif
    // With 64 GiB and 16-byte vertices this gives 16 GiB / 16 = 1,073,741,824 vertices. The floor
    // of 1 matters under a tiny limit, since acceptInk takes a limit of 0 to mean that there is
    // nothing to check.
    return std::max<std::uint64_t>(bytes / 4 / kVertexBytes, 1);
}

std::uint64_t leastVerticesOf(const host::ink_document& document, std::uint32_t dotSegmentCount) {
    // With 8 segments a dot takes 2 * 9 + 2 = 20 vertices, so two strokes with points and one
    // without need at least 40. Widening to 64 bits before adding 1 keeps the largest segment
    // count from wrapping to 0.
    const std::uint64_t perDot = 2 * (std::uint64_t{dotSegmentCount} + 1) + 2;
    std::uint64_t strokes = 0;
    for (const auto& stroke : document.strokes) {
        strokes += stroke->points()->size() != 0 ? 1u : 0u;
    }
    return strokes * perDot;
}

std::string budgetMessage(const std::string& file, std::uint64_t needed, std::uint64_t budget) {
    // Rounds up to whole MiB: at 16 bytes each, 65,536 vertices are exactly 1 MiB and 65,537 are
    // shown as 2.
    const std::uint64_t mebibytes = (needed * kVertexBytes + (1u << 20) - 1) >> 20;
    return file + ": the geometry needs more than " + std::to_string(needed) + " vertices (" +
           std::to_string(mebibytes) + " MiB), beyond the vertex budget of " +
           std::to_string(budget) + " (set by --max-vertices; by default a quarter of the memory)";
}

std::shared_ptr<iink_renderer> createBudgetedRenderer(
    const std::shared_ptr<iink_renderer_configuration>& configuration,
    const std::shared_ptr<graphics::iengine>& engine, const std::string& file) {
    // A configuration of another type, or one without a budget, gets the plain renderer with no
    // accounting.
    const auto* host = dynamic_cast<const host::ink_configuration*>(configuration.get());
    std::shared_ptr<host::vertex_budget> budget = host ? host->vertexBudget() : nullptr;
    if (!budget) {
        return createInkRenderer(configuration, engine);
    }
    budget->clearRefusal();
    try {
        // Asked before createInkRenderer runs, so an initial store beyond the budget is never
        // allocated.
        budget->beforeNewStore(configuration->getInitialVertexCount());
    } catch (const iink_renderer::max_vertex_reached_exception&) {
        throw usage_error(budgetMessage(file, budget->refused(), budget->limit()));
    }
    return std::make_shared<budgeted_renderer>(createInkRenderer(configuration, engine), budget,
                                               file);
}

}  // namespace zarn::ink::inkr
