/*
 * Moves renderer settings between JSON text and an ink_configuration. On the way in, each key
 * picks a typed reader and a setter: the reader judges the JSON type, the setter the range, and
 * either refusal leaves as ink_file_error with the key as its place. configurationJson writes the
 * same keys back, so a key added on one side belongs on the other too.
 */
#include "host/configuration_json.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/ink_document.h"

namespace zarn::ink::host {

namespace {

using json = nlohmann::json;

// The type is taken strictly: -1, 16.0 and a quoted 16 all fail the unsigned test. 4294967296
// fails the limit, which keeps the cast from dropping bits.
std::uint32_t unsignedValue(const json& value, const std::string& name, const std::string& key) {
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    throw ink_file_error(name, "/" + key, "expected a whole number from 0 to 4294967295");
}

bool boolValue(const json& value, const std::string& name, const std::string& key) {
    if (!value.is_boolean()) {
        throw ink_file_error(name, "/" + key, "expected true or false");
    }
    return value.get<bool>();
}

// Checked as a double before narrowing: 1e39 exceeds the largest float, about 3.4e38, and is
// refused here. A tiny 1e-60 passes, becomes 0 as a float and is then refused by setSampleSpacing.
float floatValue(const json& value, const std::string& name, const std::string& key) {
    if (!value.is_number()) {
        throw ink_file_error(name, "/" + key, "expected a number");
    }
    double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        throw ink_file_error(name, "/" + key, "number out of range");
    }
    return static_cast<float>(number);
}

}  // namespace

void applyConfigurationJson(std::string_view text, const std::string& name,
                            ink_configuration& configuration) {
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
        // error.byte counts from 1 while textPosition takes an offset from 0; a byte of 0 stays 0
        // instead of wrapping round.
        std::size_t offset = error.byte > 0 ? static_cast<std::size_t>(error.byte - 1) : 0;
        throw ink_file_error(name, textPosition(text, offset), "not valid JSON");
    } catch (const json::exception& error) {
        // parse_error derives from json::exception and so has to be caught first. What is left
        // arrives here, such as 1e999, too large for a double.
        throw ink_file_error(name, "", std::string("cannot be read as JSON: ") + error.what());
    }
    if (!root.is_object()) {
        throw ink_file_error(name, "/", "expected an object of configuration values");
    }
    // Work on a copy so that a fault leaves the caller's configuration as it was.
    ink_configuration result = configuration;
    for (const auto& [key, value] : root.items()) {
        try {
            if (key == "getInitialVertexCount") {
                result.setInitialVertexCount(unsignedValue(value, name, key));
            } else if (key == "getVertexGrowthPercent") {
                result.setVertexGrowthPercent(unsignedValue(value, name, key));
            } else if (key == "getMaxVerticesPerBundle") {
                result.setMaxVerticesPerBundle(unsignedValue(value, name, key));
            } else if (key == "getDotSegmentCount") {
                result.setDotSegmentCount(unsignedValue(value, name, key));
            } else if (key == "getSampleSpacing") {
                result.setSampleSpacing(floatValue(value, name, key));
            } else if (key == "getSamplingFlag") {
                result.setSamplingFlag(boolValue(value, name, key));
            } else if (key == "useSmoothing") {
                result.setSmoothing(boolValue(value, name, key));
            } else if (key == "enableRenderStateB") {
                result.setRenderStateB(boolValue(value, name, key));
            } else {
                throw ink_file_error(name, "/" + key, "unknown configuration value");
            }
        } catch (const std::invalid_argument& error) {
            // A setter's message lacks the file and the key, which are added here. ink_file_error
            // derives from runtime_error, so faults from the readers and the unknown-key fault
            // pass this catch unchanged.
            throw ink_file_error(name, "/" + key, error.what());
        }
    }
    // Reached only when every key was accepted: with a dot segment count of 8 and a sample spacing
    // of 0, the caller gets neither.
    configuration = result;
}

void readConfigurationFile(const std::filesystem::path& path, ink_configuration& configuration) {
    applyConfigurationJson(readInkFileText(path), path.string(), configuration);
}

// The parameter is not const because the getters are not. Reading the growth percent also runs the
// budget check when a budget is set.
std::string configurationJson(ink_configuration& configuration) {
    char spacing[32];
    // Nine significant digits identify a float exactly: 0.1f is written as 0.100000001. 1.0f is
    // written as 1, a JSON integer, which floatValue accepts because it asks only for a number.
    std::snprintf(spacing, sizeof spacing, "%.9g",
                  static_cast<double>(configuration.getSampleSpacing()));
    auto flag = [](bool value) { return value ? "true" : "false"; };
    std::string text = "{\n";
    text +=
        "  \"getInitialVertexCount\": " + std::to_string(configuration.getInitialVertexCount()) +
        ",\n";
    text +=
        "  \"getVertexGrowthPercent\": " + std::to_string(configuration.getVertexGrowthPercent()) +
        ",\n";
    text += "  \"getMaxVerticesPerBundle\": " +
            std::to_string(configuration.getMaxVerticesPerBundle()) + ",\n";
    text +=
        "  \"getDotSegmentCount\": " + std::to_string(configuration.getDotSegmentCount()) + ",\n";
    text += std::string("  \"getSampleSpacing\": ") + spacing + ",\n";
    text += std::string("  \"getSamplingFlag\": ") + flag(configuration.getSamplingFlag()) + ",\n";
    text += std::string("  \"useSmoothing\": ") + flag(configuration.useSmoothing()) + ",\n";
    text += std::string("  \"enableRenderStateB\": ") + flag(configuration.enableRenderStateB()) +
            "\n}\n";
    return text;
}

}  // namespace zarn::ink::host
