/*
 * Checks the renderer's settings, their JSON form and the stroke that collects points. JSON text
 * goes through applyConfigurationJson into an ink_configuration, and configurationJson turns the
 * settings back into text, so each direction and the full round trip can be tested. Refused input
 * is checked for its error and for what it leaves behind: the values read back afterwards must be
 * the old ones. Each test makes its own objects, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "host/configuration_json.h"
#include "host/ink_configuration.h"
#include "host/ink_document.h"
#include "host/ink_stroke.h"

namespace zarn::ink::host {
namespace {

// The tests below compare with these numbers to show that a value was left alone, so a changed
// default has to be changed there too.
TEST(ink_configuration, defaultsAreThoseDocumented) {
    ink_configuration c;
    EXPECT_EQ(c.getInitialVertexCount(), 65536u);
    EXPECT_EQ(c.getVertexGrowthPercent(), 50u);
    EXPECT_EQ(c.getMaxVerticesPerBundle(), 65536u);
    EXPECT_EQ(c.getDotSegmentCount(), 16u);
    EXPECT_EQ(c.getSampleSpacing(), 1.0f);
    EXPECT_FALSE(c.getSamplingFlag());
    EXPECT_TRUE(c.useSmoothing());
    EXPECT_FALSE(c.enableRenderStateB());
}

TEST(ink_configuration, settersRejectValuesTheRendererCannotUseAndKeepTheOldOne) {
    ink_configuration c;
    EXPECT_THROW(c.setInitialVertexCount(0), std::invalid_argument);
    EXPECT_THROW(c.setVertexGrowthPercent(0), std::invalid_argument);
    // 2 is refused here and 3 is accepted further down, which makes 3 the smallest limit.
    EXPECT_THROW(c.setMaxVerticesPerBundle(2), std::invalid_argument);
    EXPECT_THROW(c.setDotSegmentCount(0), std::invalid_argument);
    EXPECT_THROW(c.setDotSegmentCount(ink_configuration::maxDotSegmentCount + 1),
                 std::invalid_argument);
    EXPECT_THROW(c.setSampleSpacing(0.0f), std::invalid_argument);
    EXPECT_THROW(c.setSampleSpacing(-1.0f), std::invalid_argument);
    // NaN makes every ordered comparison false, so a check for "zero or less" alone would let it
    // in; infinity would pass a check for "greater than zero".
    EXPECT_THROW(c.setSampleSpacing(std::numeric_limits<float>::quiet_NaN()),
                 std::invalid_argument);
    EXPECT_THROW(c.setSampleSpacing(std::numeric_limits<float>::infinity()), std::invalid_argument);
    EXPECT_EQ(c.getInitialVertexCount(), 65536u);
    EXPECT_EQ(c.getMaxVerticesPerBundle(), 65536u);
    EXPECT_EQ(c.getDotSegmentCount(), 16u);
    EXPECT_EQ(c.getSampleSpacing(), 1.0f);

    c.setMaxVerticesPerBundle(3);
    c.setSampleSpacing(0.25f);
    c.setSmoothing(false);
    EXPECT_EQ(c.getMaxVerticesPerBundle(), 3u);
    EXPECT_EQ(c.getSampleSpacing(), 0.25f);
    EXPECT_FALSE(c.useSmoothing());
}

TEST(configuration_json, appliesTheGivenValuesAndKeepsTheRest) {
    ink_configuration c;
    // The keys are the names of the getters, and a document may hold just some of them.
    applyConfigurationJson(R"({"getDotSegmentCount": 8, "useSmoothing": false,
                               "getSampleSpacing": 0.1})",
                           "c.json", c);
    EXPECT_EQ(c.getDotSegmentCount(), 8u);
    EXPECT_FALSE(c.useSmoothing());
    // The decimal 0.1 has to become the float nearest to it, the same one the compiler makes of
    // 0.1f, so exact equality is right here.
    EXPECT_EQ(c.getSampleSpacing(), 0.1f);
    EXPECT_EQ(c.getInitialVertexCount(), 65536u);
}

TEST(configuration_json, printedValuesReadBackExactly) {
    ink_configuration original;
    // All three values differ from their defaults (0.1 for 1, 5 for 16, true for false), so one
    // lost on the way would show.
    original.setSampleSpacing(0.1f);  // not exact in decimal: needs nine digits
    original.setDotSegmentCount(5);
    original.setRenderStateB(true);
    ink_configuration copy;
    applyConfigurationJson(configurationJson(original), "printed", copy);
    EXPECT_EQ(copy.getSampleSpacing(), 0.1f);
    EXPECT_EQ(copy.getDotSegmentCount(), 5u);
    EXPECT_TRUE(copy.enableRenderStateB());
    // Comparing the two texts also covers the printed settings that are not checked one by one
    // above.
    EXPECT_EQ(configurationJson(copy), configurationJson(original));
}

TEST(configuration_json, faultsNameTheFileAndTheKeyAndChangeNothing) {
    struct fault {
        const char* text;
        const char* expected;
    };
    // A bad value is reported as file, key and reason, broken JSON as file and line. Several cases
    // put a valid getDotSegmentCount of 8 before the fault; it must still read 16 afterwards, so
    // nothing may be applied until the whole document has been accepted.
    const fault faults[] = {
        {R"({"getDotSegmentCount": 8, "getSampleSpaceing": 1})",
         "c.json:/getSampleSpaceing: unknown configuration value"},
        {R"({"getDotSegmentCount": 8, "useSmoothing": 1})", "c.json:/useSmoothing: expected true"},
        {R"({"getDotSegmentCount": -1})", "c.json:/getDotSegmentCount: expected a whole number"},
        {R"({"getDotSegmentCount": 2.5})", "c.json:/getDotSegmentCount: expected a whole number"},
        {R"({"getDotSegmentCount": 8, "getSampleSpacing": 0})", "c.json:/getSampleSpacing: "},
        {R"({"getInitialVertexCount": 0})", "c.json:/getInitialVertexCount: "},
        {R"({"getSampleSpacing": "1"})", "c.json:/getSampleSpacing: expected a number"},
        {R"({"getDotSegmentCount": 8,)", "c.json:1:"},
        {R"([1, 2])", "c.json:/: expected an object"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.text);
        ink_configuration c;
        try {
            applyConfigurationJson(f.text, "c.json", c);
            // ADD_FAILURE records the fault and goes on, where FAIL would leave the test and skip
            // the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const ink_file_error& error) {
            // rfind from position 0 can match only at the start, so this asks whether the message
            // begins with the expected text. A spacing of 0, which the setter refuses with
            // invalid_argument, must arrive here as an ink_file_error that names the key.
            EXPECT_EQ(std::string(error.what()).rfind(f.expected, 0), 0u) << error.what();
        }
        EXPECT_EQ(c.getDotSegmentCount(), 16u);
        EXPECT_EQ(c.getSampleSpacing(), 1.0f);
    }
}

TEST(ink_stroke, pointListGrowsAndGuardsItsIndex) {
    ink_stroke stroke(7);
    EXPECT_EQ(stroke.getId(), 7u);
    EXPECT_EQ(stroke.getWidth(), 1.0f);
    EXPECT_EQ(stroke.getColor(), 1u);
    EXPECT_FALSE(stroke.isHighlighter());
    auto list = stroke.getPoints();
    EXPECT_EQ(list->size(), 0u);
    stroke.append(1.0f, 2.0f);
    stroke.append({3.0f, 4.0f, 0.5f, 11, 12});
    // The list handed out earlier is the live one: a renderer holding it sees the growth.
    ASSERT_EQ(list->size(), 2u);
    // The append that takes only x and y fills in a pressure of 1.
    EXPECT_EQ(list->at(0).pressure, 1.0f);
    EXPECT_EQ(list->at(1).x, 3.0f);
    EXPECT_EQ(list->at(1).aux2, 12u);
    // With two points the last index is 1; an index equal to the size already throws.
    EXPECT_THROW(list->at(2), std::out_of_range);
    EXPECT_THROW(stroke.setWidth(-1.0f), std::invalid_argument);
    EXPECT_THROW(stroke.setWidth(std::nanf("")), std::invalid_argument);
    EXPECT_EQ(stroke.getWidth(), 1.0f);
}

}  // namespace
}  // namespace zarn::ink::host
