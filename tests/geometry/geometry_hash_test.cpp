// The whole geometry of the two generated workloads (tests/CMakeLists.txt makes them with
// bench/make_handwriting.py: a page of handwriting, a page of a few very long strokes), kept and live, on both paths and at unusual
// configurations, against hashes recorded from an earlier build. Intake may be restructured or
// sped up only if every vertex bit, block, bundle, bound and store size stays what it was.
//
// Each row feeds the strokes as `inkr tessellate` does: kept, every stroke added with addStroke
// into one renderer; live, each stroke fed point by point (reset, then updateStroke after each
// point) into a fresh renderer. The hash covers what that command writes: the used vertices, the
// blocks with their stroke ids, the bundles with their pieces, getBounds and the store's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/ink_stroke.h"
#include "host/formats/json_reader.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/recording_engine.h"
#include "tests/support/test_host.h"

namespace zarn::ink::test {
namespace {

// 64-bit FNV-1a over the bytes of every value, in order.
class geometry_hash {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            _value = (_value ^ p[i]) * 0x100000001b3ull;
        }
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    std::uint64_t result() const { return _value; }

private:
    std::uint64_t _value = 0xcbf29ce484222325ull;
};

void hashGeometry(geometry_hash& hash, iink_renderer& renderer) {
    auto data = std::dynamic_pointer_cast<ink_data>(renderer.getInkData());
    std::uint32_t used = 0;
    for (const auto& block : *data->blocks) {
        used = std::max(used, block.start + block.count);
    }
    const auto& vertices = *data->vertices;
    used = std::min<std::uint32_t>(used, static_cast<std::uint32_t>(vertices.size()));
    hash.value(used);
    hash.bytes(vertices.data(), std::size_t{used} * sizeof(ink_data::ink_vertex));
    hash.value(data->blocks->size());
    for (const auto& block : *data->blocks) {
        const auto stroke = block.stroke.lock();
        hash.value(block.start);
        hash.value(block.count);
        hash.value(stroke ? std::int64_t{stroke->getId()} : std::int64_t{-1});
    }
    hash.value(data->bundles->size());
    for (const auto& bundle : *data->bundles) {
        hash.value(bundle.start);
        hash.value(bundle.count);
        hash.value(bundle.blocks.size());
        for (const auto& piece : bundle.blocks) {
            hash.value(piece.start);
            hash.value(piece.bundleOffset);
            hash.value(piece.count);
        }
    }
    const rectangle& bounds = renderer.getBounds();
    hash.value(bounds.left);
    hash.value(bounds.top);
    hash.value(bounds.right);
    hash.value(bounds.bottom);
    hash.value(vertices.size());
}

// The host kit's defaults, with the one value a row changes.
struct configuration_row {
    const char* name;
    std::uint32_t bundleCapacity = 65536;
    std::uint32_t dotSegments = 16;
    float spacing = 1.0f;
};

const configuration_row kConfigurations[] = {
    {"defaults"},
    {"bundles_of_3", 3},
    {"bundles_of_1000", 1000},
    {"dots_of_0", 65536, 0},
    {"dots_of_4", 65536, 4},
    {"dots_of_64", 65536, 64},
    {"spacing_0_25", 65536, 16, 0.25f},
    {"spacing_4", 65536, 16, 4.0f},
};

struct hash_case {
    std::string file;
    bool smoothing;
    bool live;
    configuration_row configuration;
};

std::string caseName(const hash_case& c) {
    return c.file + (c.smoothing ? "_smoothed" : "_simple") + (c.live ? "_live_" : "_kept_") +
           c.configuration.name;
}

void PrintTo(const hash_case& c, std::ostream* out) {
    *out << caseName(c);
}

// Recorded when the workloads were first generated; a change means the geometry changed.
const std::map<std::string, std::uint64_t>& recordedHashes() {
    static const std::map<std::string, std::uint64_t> hashes = {
#include "tests/geometry/geometry_hashes.inc"
    };
    return hashes;
}

std::string dataFolder() {
    return INK_WORKLOAD_DIR;
}

const host::ink_document& document(const std::string& file) {
    static std::map<std::string, host::ink_document> documents;
    auto found = documents.find(file);
    if (found == documents.end()) {
        found =
            documents.emplace(file, host::readJsonInk(dataFolder() + "/" + file + ".json")).first;
    }
    return found->second;
}

std::uint64_t geometryHashOf(const hash_case& c) {
    const host::ink_document& ink = document(c.file);
    auto configuration = std::make_shared<test_configuration>();
    configuration->initialVertexCount = 65536;
    configuration->vertexGrowthPercent = 50;
    configuration->maxVerticesPerBundle = c.configuration.bundleCapacity;
    configuration->dotSegmentCount = c.configuration.dotSegments;
    configuration->sampleSpacing = c.configuration.spacing;
    configuration->smoothing = c.smoothing;
    geometry_hash hash;
    if (!c.live) {
        auto renderer = createInkRenderer(configuration, std::make_shared<recording_engine>());
        for (const auto& stroke : ink.strokes) {
            renderer->addStroke(stroke);
        }
        hashGeometry(hash, *renderer);
        return hash.result();
    }
    for (const auto& stroke : ink.strokes) {
        // An engine per renderer: a recording engine keeps its log for its whole life.
        auto renderer = createInkRenderer(configuration, std::make_shared<recording_engine>());
        auto live = stroke->withoutPoints();
        renderer->reset(live);
        for (const ink_point& point : stroke->points()->points()) {
            live->append(point);
            renderer->updateStroke(live);
        }
        hashGeometry(hash, *renderer);
    }
    return hash.result();
}

class geometry_hashes : public ::testing::TestWithParam<hash_case> {};

TEST_P(geometry_hashes, matchTheRecordedGeometry) {
    const hash_case& c = GetParam();
    const std::uint64_t actual = geometryHashOf(c);
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64 "ull", actual);
    const auto recorded = recordedHashes().find(caseName(c));
    ASSERT_NE(recorded, recordedHashes().end())
        << "no recorded hash; computed {\"" << caseName(c) << "\", " << text << "},";
    EXPECT_EQ(recorded->second, actual) << "computed " << text;
}

std::vector<hash_case> allCases() {
    std::vector<hash_case> cases;
    for (const char* file : {"page", "long"}) {
        for (bool smoothing : {true, false}) {
            for (bool live : {false, true}) {
                for (const configuration_row& row : kConfigurations) {
                    cases.push_back({file, smoothing, live, row});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(workloads, geometry_hashes, ::testing::ValuesIn(allCases()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
}  // namespace zarn::ink::test
