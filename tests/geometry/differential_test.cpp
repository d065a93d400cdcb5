// The library's intake against the literal model (intake_model.h) over fixed seeds: kept and
// live strokes on both paths and with path changes inside a stroke, live updates of several
// points, small stores that grow often, refused and failing growths, the budget signal from
// useSmoothing and failing point reads, rollbacks and resets. After every call the counters,
// the stop, the store's size and used vertices, the bounds, the blocks, the bundles and the
// smoothed path's running state must be the same, and so must the exception that left the call.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/geometry/intake_model.h"
#include "tests/geometry/scripted_host.h"
#include "tests/support/recording_engine.h"

namespace zarn::ink::test {
namespace {

// Compares representations, not values: 0 and -0 differ, and a NaN equals a NaN with the same
// bits. With == a NaN on both sides would count as a difference.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameRect(const rectangle& a, const rectangle& b) {
    return sameBits(a.left, b.left) && sameBits(a.top, b.top) && sameBits(a.right, b.right) &&
           sameBits(a.bottom, b.bottom);
}

// One run: the same script and the same calls for the library and for the model, each with its
// own host objects.
class run {
public:
    explicit run(std::uint32_t seed) : _random(seed) {
        // The script must be filled before the two configurations are built from it. Each side
        // gets its own configuration, so that one side's growth asks do not advance the other's
        // count.
        makeScript();
        _libraryConfiguration = std::make_shared<scripted_configuration>(_script);
        _modelConfiguration = std::make_shared<scripted_configuration>(_script);
        // The cast reaches the concrete renderer, whose tessellation, store, blocks and bundles
        // compare() reads.
        _library = std::dynamic_pointer_cast<ink_renderer>(
            createInkRenderer(_libraryConfiguration, std::make_shared<recording_engine>()));
        _model = std::make_unique<intake_model>(_modelConfiguration);
    }

    // Plays the calls, comparing after each; the first difference ends the run.
    ::testing::AssertionResult play() {
        const int operations = 6 + static_cast<int>(_random() % 10);
        for (int op = 0; op < operations; ++op) {
            // Out of ten: four parts kept strokes, four parts live strokes, one rollback, one
            // reset. A reset drawn before there is a stroke does nothing but still uses up an
            // operation.
            const std::uint32_t kind = _random() % 10;
            if (kind < 4) {
                const std::size_t s = newStroke(1 + _random() % 24);
                // feed() clamps the count, so SIZE_MAX hands over the whole stroke before it is
                // added.
                feed(s, SIZE_MAX);
                if (auto r = call("addStroke", [&](auto& side) { add(side, s); }); !r) {
                    return r;
                }
            } else if (kind < 8) {
                if (auto r = live(); !r) {
                    return r;
                }
            } else if (kind == 8) {
                if (auto r = call("rollback", [](auto& side) { side.rollback(); }); !r) {
                    return r;
                }
            } else if (!_libraryStrokes.empty()) {
                // Picks among all strokes so far, so a reset may go back to one that was added or
                // updated long before.
                const std::size_t s = _random() % _libraryStrokes.size();
                if (auto r = call("reset", [&](auto& side) { reset(side, s); }); !r) {
                    return r;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

private:
    using budget = iink_renderer::max_vertex_reached_exception;

    // The engine's sequence is fixed by the C++ standard but this distribution's algorithm is not,
    // so a seed can give other strokes with another standard library.
    float uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(_random);
    }
    std::uint32_t pick(std::initializer_list<std::uint32_t> values) {
        // The list must not be empty, because its size is the modulus.
        return *(values.begin() + _random() % values.size());
    }

    void makeScript() {
        // Half the runs take a listed size, the others anything from 1 to 400. Small stores make
        // growth, and with it the growth faults below, likely to be reached.
        _script.initialVertexCount =
            _random() % 2 ? pick({1, 7, 30, 60, 61, 121}) : 1 + _random() % 400;
        _script.vertexGrowthPercent = _random() % 2 ? pick({0, 1, 5, 50, 100}) : _random() % 120;
        _script.maxVerticesPerBundle = 3 + _random() % 80;
        _script.dotSegmentCount = _random() % 4 == 0 ? _random() % 13 : pick({4, 8});
        // Gives 0.25, 0.5, 1 or 2, all exact as floats.
        _script.sampleSpacing = static_cast<float>(pick({1, 2, 4, 8})) / 4.0f;
        switch (_random() % 3) {
            case 0:
                break;  // simple throughout
            case 1:
                _script.smoothing = {true};
                break;
            default:  // the path changes from point to point
                for (std::uint32_t k = 1 + _random() % 7; k > 0; --k) {
                    _script.smoothing.push_back(_random() % 2 == 0);
                }
        }
        // Of ten values, 0 to 3 refuse one growth, 4 and 5 refuse from that ask on, 6 and 7 make
        // one fail, and 8 and 9 leave growth alone. The ask is drawn in all cases, so the number
        // of draws here does not depend on the kind of fault.
        const std::uint32_t growth = _random() % 10;
        const int ask = static_cast<int>(_random() % 6);
        if (growth < 4) {
            _script.growthFaults[ask] = fault::budget;  // refused once
        } else if (growth < 6) {
            _script.refuseGrowthFrom = ask;  // refused for good
        } else if (growth < 8) {
            _script.growthFaults[ask] = fault::failure;
        }
        if (_random() % 5 == 0) {
            _script.smoothingBudgetAt = static_cast<int>(_random() % 80);
        }
    }

    // A stroke like handwriting, with short steps (overlapping points), repeated points and
    // falling pressure here and there; the same points on both sides.
    std::size_t newStroke(std::uint32_t points) {
        // Two separate objects with equal content, so that neither side can see the other's point
        // list or read faults.
        auto a = std::make_shared<scripted_stroke>();
        auto b = std::make_shared<scripted_stroke>();
        const float width = _random() % 4 == 0 ? uniform(0.05f, 0.2f) : uniform(0.5f, 3.0f);
        a->width = width;
        b->width = width;
        float x = uniform(0, 100), y = uniform(0, 100), heading = uniform(0, 6.3f);
        float pressure = uniform(0.2f, 1.2f);
        for (std::uint32_t k = 0; k < points; ++k) {
            // Points wait here, under the library stroke's address, until feed() moves them into
            // the lists; a new stroke therefore starts with both lists empty. The fourth field is
            // the point's index, which makes points at the same place distinguishable.
            _pending[a.get()].push_back({x, y, pressure, k, 7});
            heading += uniform(-1.2f, 1.2f);
            // Of eight values, 0 repeats the point, 1 and 2 give a step of at most about 1, and 3
            // to 7 a longer one up to about 9.
            const std::uint32_t step = _random() % 8;
            const float length = step == 0  ? 0.0f
                                 : step < 3 ? uniform(0.05f, 1.0f)
                                            : uniform(1.0f, 9.0f);
            x += length * std::cos(heading);
            y += length * std::sin(heading);
            // A fall multiplies the previous pressure, so falls in a row add up: 1.0, 0.7, 0.49.
            // They can go below the 0.2 that starts the uniform range.
            pressure = _random() % 4 == 0 ? pressure * 0.7f : uniform(0.2f, 1.2f);
        }
        if (_random() % 6 == 0) {
            // The index may equal the number of points, one past the last. Both lists get the same
            // fault at the same index, so both sides can fail at the same read.
            const std::uint32_t index = _random() % (points + 1);
            const fault f = _random() % 2 ? fault::budget : fault::failure;
            a->list->readFaults[index] = f;
            b->list->readFaults[index] = f;
        }
        // Both vectors grow together, so one index names the same stroke on both sides. Nothing is
        // ever removed, which keeps indices valid.
        _libraryStrokes.push_back(a);
        _modelStrokes.push_back(b);
        return _libraryStrokes.size() - 1;
    }
    // Hands the next `n` points of stroke s to both sides' lists.
    void feed(std::size_t s, std::size_t n) {
        auto& pending = _pending[_libraryStrokes[s].get()];
        n = std::min(n, pending.size());
        for (std::size_t k = 0; k < n; ++k) {
            _libraryStrokes[s]->list->points.push_back(pending[k]);
            _modelStrokes[s]->list->points.push_back(pending[k]);
        }
        // Dropping the points handed over lets the next feed go on where this one stopped: with 10
        // pending, feeding 4 leaves points 4 to 9 in order.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
    }

    // The sides: the library's renderer and the model, each with its own strokes.
    struct library_side {
        // The two sides offer the same operations under the same names, so one generic lambda can
        // drive either. For the strokes, the side argument of the functions below does nothing but
        // select the overload.
        run& r;
        void rollback() { r._library->rollback(); }
    };
    struct model_side {
        run& r;
        void rollback() { r._model->rollback(); }
    };
    void add(library_side&, std::size_t s) { _library->addStroke(_libraryStrokes[s]); }
    void add(model_side&, std::size_t s) { _model->addStroke(_modelStrokes[s]); }
    void update(library_side&, std::size_t s) { _library->updateStroke(_libraryStrokes[s]); }
    void update(model_side&, std::size_t s) { _model->updateStroke(_modelStrokes[s]); }
    void reset(library_side&, std::size_t s) { _library->reset(_libraryStrokes[s]); }
    void reset(model_side&, std::size_t s) { _model->reset(_modelStrokes[s]); }

    // A live stroke: reset, updates of a few points (now and then none), and now and then the
    // finished stroke kept with addStroke.
    ::testing::AssertionResult live() {
        const std::size_t s = newStroke(1 + _random() % 30);
        // The reset comes before the first feed, so it sees a stroke with no points.
        if (auto r = call("reset", [&](auto& side) { reset(side, s); }); !r) {
            return r;
        }
        while (!_pending[_libraryStrokes[s].get()].empty()) {
            // A quarter of the updates bring no new point, which tests an update with nothing to
            // do. The others bring 1 to 6, so the loop comes to an end.
            feed(s, _random() % 4 == 0 ? 0 : 1 + _random() % 6);
            if (auto r = call("updateStroke", [&](auto& side) { update(side, s); }); !r) {
                return r;
            }
        }
        // By now all points have been fed, so addStroke gets the complete stroke after its live
        // updates.
        if (_random() % 3 == 0) {
            if (auto r = call("addStroke of the live stroke", [&](auto& side) { add(side, s); });
                !r) {
                return r;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // What left a call: nothing, or the exception's type and text.
    template <class Call>
    static std::string outcome(Call c) {
        // The budget signal has its own handler first, so it is reported by one fixed text. For
        // other exceptions typeid gives the dynamic type, so two classes with the same message
        // still differ. Exceptions not derived from std::exception pass through.
        try {
            c();
            return "returned";
        } catch (const budget&) {
            return "budget signal";
        } catch (const std::exception& e) {
            return std::string(typeid(e).name()) + ": " + e.what();
        }
    }

    template <class Operation>
    ::testing::AssertionResult call(const char* name, Operation operation) {
        ++_calls;
        library_side l{*this};
        model_side m{*this};
        // An exception does not end the run. If both sides end alike, their states are compared
        // and the next call starts from whatever the exception left behind.
        const std::string libraryOutcome = outcome([&] { operation(l); });
        const std::string modelOutcome = outcome([&] { operation(m); });
        std::ostringstream where;
        where << "call " << _calls << " (" << name << "): ";
        if (libraryOutcome != modelOutcome) {
            return ::testing::AssertionFailure() << where.str() << "the library " << libraryOutcome
                                                 << ", the model " << modelOutcome;
        }
        const std::string difference = compare();
        if (!difference.empty()) {
            return ::testing::AssertionFailure() << where.str() << difference;
        }
        return ::testing::AssertionSuccess();
    }

    // Stroke k on the library's side for the model's stroke, -1 for none.
    template <class Strokes>
    static int strokeNumber(const Strokes& strokes, const std::weak_ptr<iink_stroke>& stroke) {
        // The sides hold different stroke objects, so pointers cannot be compared across them; the
        // position in each side's vector can. An expired or empty reference locks to null, matches
        // no stroke and gives -1, and two such references count as equal.
        const auto locked = stroke.lock();
        for (std::size_t k = 0; k < strokes.size(); ++k) {
            if (locked == strokes[k]) {
                return static_cast<int>(k);
            }
        }
        return -1;
    }
    bool sameBlock(const ink_data::ink_block& a, const ink_data::ink_block& b) const {
        return strokeNumber(_libraryStrokes, a.stroke) == strokeNumber(_modelStrokes, b.stroke) &&
               a.start == b.start && a.bundleOffset == b.bundleOffset && a.count == b.count;
    }

    // Returns the first difference as text, or an empty string if there is none. Counters and
    // sizes come first because the element loops rely on them.
    std::string compare() const {
        std::ostringstream d;
        const auto& t = _library->tessellation();
        const intake_model& m = *_model;
        auto counter = [&](const char* what, std::uint64_t library, std::uint64_t model) {
            // Writes only while the text is empty, so later mismatches do not hide the first one.
            if (library != model && d.str().empty()) {
                d << what << " " << library << ", the model's " << model;
            }
        };
        counter("point index", t.pointIndex(), m.pointIndex());
        counter("vertex end", t.vertexEnd(), m.vertexEnd());
        counter("vertex commit", t.vertexCommit(), m.vertexCommit());
        counter("stopped", t.stopped(), m.stopped());
        counter("bundled blocks", _library->bundledBlocks(), m.bundledBlocks());
        const auto& vertices = *_library->store().vertices();
        counter("store size", vertices.size(), m.vertices().size());
        // The model has one vertex list to stand for both numbers, so the library's vertex list
        // must be exactly as long as its capacity.
        counter("capacity", _library->store().capacity(), m.vertices().size());
        counter("growth asks", _libraryConfiguration->growthAsks, _modelConfiguration->growthAsks);
        counter("blocks", _library->blocks()->size(), m.blocks().size());
        counter("bundles", _library->bundles()->size(), m.bundles().size());
        // Past this point the sizes and the vertex end agree, so the loops below can index both
        // sides with one side's limit.
        if (!d.str().empty()) {
            return d.str();
        }
        // Stops at the vertex end; what the store holds beyond it is not compared.
        for (std::uint32_t k = 0; k < t.vertexEnd(); ++k) {
            const auto& a = vertices[k];
            const auto& b = m.vertices()[k];
            if (!sameBits(a.x, b.x) || !sameBits(a.y, b.y) || !sameBits(a.pressure, b.pressure) ||
                !sameBits(a.edge, b.edge)) {
                d << "vertex " << k << " (" << a.x << ", " << a.y << ", " << a.pressure << ", "
                  << a.edge << "), the model's (" << b.x << ", " << b.y << ", " << b.pressure
                  << ", " << b.edge << ")";
                return d.str();
            }
        }
        if (!sameRect(_library->store().bounds(), m.bounds()) ||
            !sameRect(_library->getBounds(), m.getBounds())) {
            const rectangle& a = _library->store().bounds();
            const rectangle& b = m.bounds();
            d << "bounds (" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom
              << "), the model's (" << b.left << ", " << b.top << ", " << b.right << ", "
              << b.bottom << ")";
            return d.str();
        }
        for (std::size_t k = 0; k < m.blocks().size(); ++k) {
            if (!sameBlock((*_library->blocks())[k], m.blocks()[k])) {
                d << "block " << k;
                return d.str();
            }
        }
        for (std::size_t k = 0; k < m.bundles().size(); ++k) {
            const auto& a = (*_library->bundles())[k];
            const auto& b = m.bundles()[k];
            bool same =
                a.start == b.start && a.count == b.count && a.blocks.size() == b.blocks.size();
            // The block counts were compared just above, and the loop runs only while same holds,
            // so b.blocks[j] stays in range.
            for (std::size_t j = 0; same && j < a.blocks.size(); ++j) {
                same = sameBlock(a.blocks[j], b.blocks[j]);
            }
            if (!same) {
                d << "bundle " << k;
                return d.str();
            }
        }
        // This state shapes what the next smoothed points produce, so a difference is caught here
        // before it shows up in a vertex. The sample's aux fields are left out.
        const float2 ln = t.lastNormal();
        const float2 mn = m.lastNormal();
        const ink_point& ls = t.lastSample();
        const ink_point& ms = m.lastSample();
        if (!sameBits(ln.x, mn.x) || !sameBits(ln.y, mn.y) || !sameBits(ls.x, ms.x) ||
            !sameBits(ls.y, ms.y) || !sameBits(ls.pressure, ms.pressure)) {
            d << "running state: last normal (" << ln.x << ", " << ln.y << "), the model's ("
              << mn.x << ", " << mn.y << "); last sample (" << ls.x << ", " << ls.y
              << "), the model's (" << ms.x << ", " << ms.y << ")";
        }
        return d.str();
    }

    // All random choices of a run come from this one engine, so adding, removing or reordering a
    // draw changes everything after it for the same seed.
    std::mt19937 _random;
    host_script _script;
    std::shared_ptr<scripted_configuration> _libraryConfiguration;
    std::shared_ptr<scripted_configuration> _modelConfiguration;
    std::shared_ptr<ink_renderer> _library;
    std::unique_ptr<intake_model> _model;
    // These vectors own the strokes for the whole run. That keeps the raw pointers used as keys in
    // _pending valid and stops a new stroke from reusing an old one's address.
    std::vector<std::shared_ptr<scripted_stroke>> _libraryStrokes;
    std::vector<std::shared_ptr<scripted_stroke>> _modelStrokes;
    std::map<const scripted_stroke*, std::vector<ink_point>> _pending;
    int _calls = 0;
};

TEST(Differential, IntakeMatchesTheLiteralModelAfterEveryCall) {
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        // A run starts from fresh objects, so a failing seed can be replayed alone. EXPECT lets
        // the remaining seeds go on after a failure.
        run r(seed);
        EXPECT_TRUE(r.play()) << "seed " << seed;
    }
}

}  // namespace
}  // namespace zarn::ink::test
