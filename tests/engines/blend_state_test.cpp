// The "blend" state block: every factor and operation code of render-target entry 0 drawn by
// every engine and compared with the blend computed here, plus the codes that must be refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>

#include "engine_test_support.h"

namespace zarn::graphics::test {
namespace {

using color4 = std::array<double, 4>;

// Destination: the target cleared to 0xc0336699 (alpha 0xc0, red 0x33, green 0x66, blue 0x99);
// its alpha is far from one half, so that a factor and its inverse differ.
constexpr std::uint32_t clearColor = 0xc0336699u;
// Indexed red, green, blue, alpha, whereas the packed clear colour starts with alpha. Index 3 is
// therefore alpha in each color4.
const color4 destination{0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0xc0 / 255.0};
// Alpha 0.6 differs from its inverse 0.4 and from the destination alpha of about 0.753, so
// mixed-up alpha factors give different pixels.
const std::array<float, 4> sourceColor{0.4f, 0.2f, 0.1f, 0.6f};
// Four different values, so that codes 14 and 15 show whether each channel takes its own
// component.
const std::array<float, 4> blendFactor{0.25f, 0.5f, 0.75f, 0.3f};

// The factor of code `code` for channel `c` (3 = alpha), as Direct3D 11 defines it.
double factor(std::uint32_t code, int c, const color4& s, const color4& d) {
    const color4 k{blendFactor[0], blendFactor[1], blendFactor[2], blendFactor[3]};
    switch (code) {
        case 1:
            return 0.0;
        case 2:
            return 1.0;
        case 3:
            return s[c];
        case 4:
            return 1.0 - s[c];
        case 5:
            return s[3];
        case 6:
            return 1.0 - s[3];
        case 7:
            return d[3];
        case 8:
            return 1.0 - d[3];
        case 9:
            return d[c];
        case 10:
            return 1.0 - d[c];
        case 11:
            // With the colours above this is min(0.6, 1 - 0.753) = 0.247 for red, green and blue.
            // Alpha takes 1 instead.
            return c == 3 ? 1.0 : std::min(s[3], 1.0 - d[3]);
        case 14:
            return k[c];
        case 15:
            return 1.0 - k[c];
        default:
            // Records a failure without leaving the function, so a value still has to be returned.
            // Codes 12 and 13 end up here too.
            ADD_FAILURE() << "no factor " << code;
            return 0.0;
    }
}

// Returns the raw result, which may lie outside 0 to 1; expected() clamps it. Operations 2 and 3
// differ only in which product is subtracted from the other.
double combine(std::uint32_t operation, double s, double sf, double d, double df) {
    switch (operation) {
        case 1:
            return s * sf + d * df;
        case 2:
            return s * sf - d * df;
        case 3:
            return d * df - s * sf;
        case 4:
            return std::min(s, d);  // minimum and maximum ignore the factors
        case 5:
            return std::max(s, d);
        default:
            ADD_FAILURE() << "no operation " << operation;
            return 0.0;
    }
}

// Works out the pixel one channel at a time. For the "ballpen" entry, red is 0.4 * 0.6 + 0.2 * (1
// - 0.6) = 0.32, and alpha stays at the destination's value because mask 7 lacks bit 8.
color4 expected(const blend_entry& entry) {
    const color4 s{sourceColor[0], sourceColor[1], sourceColor[2], sourceColor[3]};
    // Starting from the destination means that a channel left out by the mask simply keeps what
    // the clear put there.
    color4 result = destination;
    const bool writes[] = {(entry.mask & 1) != 0, (entry.mask & 2) != 0, (entry.mask & 4) != 0,
                           (entry.mask & 8) != 0};
    for (int c = 0; c < 4; ++c) {
        if (!writes[c]) {
            continue;
        }
        // Has to come before any factor is looked up: the mask cases carry code 0 throughout,
        // which factor() and combine() would report as a failure.
        if (entry.enable == 0) {
            result[c] = s[c];
            continue;
        }
        const bool alpha = c == 3;
        // Alpha has its own pair of factors and its own operation; the three colour channels share
        // the other set.
        const double value = combine(
            alpha ? entry.alphaOperation : entry.operation, s[c],
            factor(alpha ? entry.sourceAlpha : entry.source, c, s, destination), destination[c],
            factor(alpha ? entry.destinationAlpha : entry.destination, c, s, destination));
        // Subtraction can go below zero: for "operation_2" blue is 0.1 * 0.6 - 0.6 * 0.4 = -0.18,
        // which the target stores as 0.
        result[c] = std::clamp(value, 0.0, 1.0);
    }
    return result;
}

// The name becomes part of the GoogleTest test name, so it must be unique and limited to letters,
// digits and underscores.
struct blend_case {
    std::string name;
    blend_entry entry;
};

std::vector<blend_case> cases() {
    std::vector<blend_case> all;
    const std::uint32_t factors[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
    for (const std::uint32_t f : factors) {
        const std::string code = std::to_string(f);
        // Each factor as colour source and colour destination factor, then as alpha factors.
        all.push_back({"source_" + code, {1, f, 2, 1, 2, 1, 1, 15}});
        // Source factor 1 is zero, so the colour is the destination times the factor under test:
        // code 5 gives red 0.2 * 0.6 = 0.12.
        all.push_back({"destination_" + code, {1, 1, f, 1, 2, 1, 1, 15}});
        if (f != 3 && f != 4 && f != 9 && f != 10) {  // colour codes are not alpha factors
            // The other alpha factor is 1, that is zero, in both cases, so the resulting alpha
            // shows the tested factor alone.
            all.push_back({"source_alpha_" + code, {1, 2, 1, 1, f, 1, 1, 15}});
            all.push_back({"destination_alpha_" + code, {1, 2, 1, 1, 1, f, 1, 15}});
        }
    }
    // The alpha products are 0.6 and 0.753 * 0.753 = 0.567, so operation 2 leaves about 0.033 and
    // operation 3 clamps to 0. Swapped operands would show.
    for (const std::uint32_t op : {1u, 2u, 3u}) {
        all.push_back({"operation_" + std::to_string(op), {1, 5, 6, op, 2, 7, op, 15}});
    }
    // Minimum and maximum with factors that would change the result if they were applied.
    all.push_back({"minimum_ignores_factors", {1, 1, 1, 4, 1, 1, 4, 15}});
    // Code 1 is a zero factor, so applying it would turn each channel into 0; the true maximum of
    // alpha is 0.753.
    all.push_back({"maximum_ignores_factors", {1, 1, 1, 5, 1, 1, 5, 15}});
    // Blending is off here, so each written channel takes the source value and the others keep the
    // clear colour. Mask 0 must leave the target as it was.
    for (const std::uint8_t mask : {0, 1, 2, 4, 8, 7}) {
        all.push_back({"mask_" + std::to_string(mask), {0, 0, 0, 0, 0, 0, 0, mask}});
    }
    // The library's three descriptions.
    all.push_back({"ballpen", {1, 5, 6, 1, 2, 1, 1, 7}});
    all.push_back({"highlighter", {1, 5, 6, 4, 2, 1, 1, 7}});
    all.push_back({"ids", {0, 2, 1, 1, 0, 0, 0, 15}});
    return all;
}

// Keeps test listings readable: the case's name instead of its bytes.
void PrintTo(const blend_case& value, std::ostream* out) {
    *out << value.name;
}

// The parameter pairs an engine's name with a case; the test body looks the engine up by that
// name.
class blend_table : public ::testing::TestWithParam<std::tuple<std::string, blend_case>> {};

TEST_P(blend_table, drawsWhatTheBlendDescriptionSays) {
    const engine_kind& kind = engineNamed(std::get<0>(GetParam()));
    const auto& engine = kind.engine;
    const blend_case& param = std::get<1>(GetParam());
    auto effect = engine->getResourceCache()->createEffect(
        engine,
        description(L"blend_case", L"ink_pixel_shader_ballpen.cso", blendImage(param.entry)));
    auto target = kind.colorTarget(4, 4);
    bindTarget(*engine, target, 4, 4);
    engine->clear(1, clearColor, 1.0f, 0);
    painter paint(engine);
    // The blend factor is passed with the draw, not with the effect, and codes 14 and 15 depend on
    // it.
    paint.fill(*effect, flat(4, 4, sourceColor), 0.0f, 0.0f, 4.0f, 4.0f, blendFactor.data());

    const color4 want = expected(param.entry);
    for (const std::uint32_t cell : readAll(target, 4, 4)) {
        for (int c = 0; c < 4; ++c) {
            const double byte = want[static_cast<std::size_t>(c)] * 255.0;
            // Leaves room for one step of 8-bit rounding: 0.32 * 255 = 81.6 accepts 81 and 82.
            EXPECT_NEAR(static_cast<double>(channel(cell, c)), byte, 1.01) << "channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(codes, blend_table,
                         ::testing::Combine(::testing::ValuesIn(engineNames()),
                                            ::testing::ValuesIn(cases())),
                         [](const auto& info) {
                             // Puts the case before the engine. Both parts are needed, since each
                             // case is repeated for each engine and GoogleTest demands unique
                             // names.
                             return std::get<1>(info.param).name + "_" + std::get<0>(info.param);
                         });

class blend_image : public engine_test {};

TEST_P(blend_image, refusesWhatItCannotMap) {
    struct refused {
        const char* what;
        std::vector<std::uint8_t> image;
    };
    // A value-initialised entry is disabled and has mask 0, which the "mask_0" case shows to be
    // acceptable, so the length is the only reason to refuse these two images.
    auto shortImage = blendImage({});
    shortImage.pop_back();
    auto longImage = blendImage({});
    longImage.push_back(0);
    // Each entry breaks one rule and is otherwise valid, so a refusal points to the code named in
    // the row. The mask row has blending disabled: the mask is checked even then.
    const refused table[] = {
        {"factor 0", blendImage({1, 0, 1, 1, 2, 1, 1, 15})},
        {"factor 12", blendImage({1, 12, 1, 1, 2, 1, 1, 15})},
        {"factor 13", blendImage({1, 2, 13, 1, 2, 1, 1, 15})},
        {"second output colour", blendImage({1, 16, 1, 1, 2, 1, 1, 15})},
        {"second output inverse colour", blendImage({1, 2, 17, 1, 2, 1, 1, 15})},
        {"second output alpha", blendImage({1, 2, 1, 1, 18, 1, 1, 15})},
        {"second output inverse alpha", blendImage({1, 2, 1, 1, 2, 19, 1, 15})},
        {"factor 20", blendImage({1, 2, 1, 1, 2, 20, 1, 15})},
        {"huge factor", blendImage({1, 0xffffffffu, 1, 1, 2, 1, 1, 15})},
        {"operation 0", blendImage({1, 2, 1, 0, 2, 1, 1, 15})},
        {"operation 6", blendImage({1, 2, 1, 6, 2, 1, 1, 15})},
        {"alpha operation 6", blendImage({1, 2, 1, 1, 2, 1, 6, 15})},
        {"mask 16", blendImage({0, 2, 1, 1, 2, 1, 1, 16})},
        {"263 bytes", shortImage},
        {"265 bytes", longImage},
    };
    auto cache = engine->getResourceCache();
    for (const refused& row : table) {
        const std::wstring name = L"refused_blend";
        EXPECT_THROW(cache->createEffect(
                         engine, description(name, L"ink_pixel_shader_ballpen.cso", row.image)),
                     std::invalid_argument)
            << row.what;
        // The rows share one name, so this also shows that a refused description leaves no effect
        // behind under it.
        EXPECT_EQ(cache->findEffect(name), nullptr) << row.what;
    }
}

TEST_P(blend_image, disabledEntryIgnoresItsCodesAndOtherEntries) {
    // The codes 0, 77 and 99 would be refused in an enabled entry; with enable 0 they must not
    // matter.
    auto image = blendImage({0, 0, 77, 99, 0, 0, 0, 15});
    // The bytes from 40 to the end of the 264-byte image are 224, or 32 for each of the seven
    // entries.
    std::fill(image.begin() + 40, image.end(), std::uint8_t{0xee});  // entries 1 to 7
    auto effect = engine->getResourceCache()->createEffect(
        engine, description(L"disabled_blend", L"ink_pixel_shader_ballpen.cso", image));
    auto target = colorTarget(2, 2);
    bindTarget(*engine, target, 2, 2);
    engine->clear(1, clearColor, 1.0f, 0);
    painter paint(engine);
    paint.fill(*effect, flat(2, 2, sourceColor), 0.0f, 0.0f, 2.0f, 2.0f);
    for (const std::uint32_t cell : readAll(target, 2, 2)) {
        for (int c = 0; c < 4; ++c) {
            // Without blending the source arrives unchanged, so red is expected at 0.4 * 255 = 102
            // whatever the clear colour was.
            EXPECT_NEAR(static_cast<double>(channel(cell, c)), sourceColor[c] * 255.0, 1.01)
                << "channel " << c;
        }
    }
}

INK_INSTANTIATE_FOR_ENGINES(blend_image);

}  // namespace
}  // namespace zarn::graphics::test
