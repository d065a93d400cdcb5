#include "tools/inkr/command_setup.h"

#include <atomic>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#endif

#include "host/configuration_json.h"
#include "host/formats/format_registry.h"
#include "host/vertex_budget.h"
#include "tools/inkr/budgeted_renderer.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/message_text.h"

namespace zarn::ink::inkr {

namespace {

// The budget and dot segment count of the last buildConfiguration, for loadInk's estimate (read
// by the threads that load several files at once).
std::atomic<std::uint64_t> budgetLimit{0};
std::atomic<std::uint32_t> budgetDotSegments{0};

// Under an address-space limit, glibc's arena per thread (64 MiB of address space each) would
// take what the stores need: the threads share two. Without one, freed blocks up to 32 MiB (the
// file's text and parse tree, the stores of a batch of files) stay in the heap to be used again
// where glibc would unmap them: each unmapping of a process with many threads stops their cores
// to flush their address caches, and memory mapped anew is first touched again.
void setUpMalloc() {
#if defined(__GLIBC__)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        mallopt(M_ARENA_MAX, 2);
    } else {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
#endif
}

CLI::Validator notStandardInput() {
    return CLI::Validator(
        [](std::string& name) -> std::string {
            return name == "-" ? "- (standard input) is not read; give an ink file's name (./- "
                                 "for a file called -)"
                               : "";
        },
        "");
}

template <typename Target>
void addInkInputOption(CLI::App& command, Target& target, const char* help) {
    command.add_option("INPUT", target, help)->required()->check(notStandardInput());
}

}  // namespace

void addInkInput(CLI::App& command, std::string& input) {
    addInkInputOption(command, input, "ink file, of any format inkr --help lists");
}

void addInkInput(CLI::App& command, std::vector<std::string>& inputs) {
    addInkInputOption(command, inputs, "ink files, of any format inkr --help lists");
}

// CLI11 binds the fields of `options` by reference and fills them while parsing, so `options` must
// outlive the parse.
void addConfigurationOptions(CLI::App& command, configuration_options& options, bool withSimple) {
    command.add_option("--config", options.configFile,
                       "JSON file with configuration values by operation name (see inkr config)");
    if (withSimple) {
        command.add_flag("--verbose", options.verbose,
                         "also report what the reader left out that cannot change a picture "
                         "(timestamps, trace views, channels such as time)");
        command.add_flag("--simple", options.simple,
                         "tessellate with straight segments instead of the smoothed curve");
        command
            .add_option("--max-vertices", options.maxVertices,
                        "the vertex budget: a file whose geometry needs more vertices (16 bytes "
                        "each) is refused; default: a quarter of the memory, in vertices")
            ->check(CLI::PositiveNumber);
    }
}

std::vector<std::filesystem::path> filesRead(const std::vector<std::string>& inks,
                                             const configuration_options& options) {
    std::vector<std::filesystem::path> files(inks.begin(), inks.end());
    if (!options.configFile.empty()) {
        files.emplace_back(options.configFile);
    }
    return files;
}

std::shared_ptr<host::ink_configuration> buildConfiguration(const configuration_options& options) {
    auto configuration = std::make_shared<host::ink_configuration>();
    if (!options.configFile.empty()) {
        try {
            host::readConfigurationFile(options.configFile, *configuration);
        } catch (const host::ink_file_error& error) {
            throw usage_error(error.what());
        }
    }
    if (options.simple) {
        configuration->setSmoothing(false);
    }
    setUpMalloc();
    const std::uint64_t limit = options.maxVertices.value_or(defaultVertexBudget());
    configuration->setVertexBudget(std::make_shared<host::vertex_budget>(limit));
    budgetLimit = limit;
    budgetDotSegments = configuration->getDotSegmentCount();
    return configuration;
}

void acceptInk(const host::ink_document& document, const std::string& name, bool verbose) {
    const std::uint64_t limit = budgetLimit;
    if (limit != 0) {
        const std::uint64_t least = leastVerticesOf(document, budgetDotSegments);
        if (least > limit) {
            throw usage_error(budgetMessage(name, least, limit));
        }
    }
    for (const std::string& warning : document.warnings) {
        std::fprintf(stderr, "inkr: warning: %s\n", printable(warning).c_str());
    }
    if (verbose) {
        for (const std::string& note : document.notes) {
            std::fprintf(stderr, "inkr: note: %s\n", printable(note).c_str());
        }
    }
}

host::ink_document loadInk(const std::string& path, bool verbose) {
    try {
        host::ink_document document = host::readInkFile(path);
        acceptInk(document, path, verbose);
        return document;
    } catch (const host::ink_file_error& error) {
        throw usage_error(error.what());
    }
}

}  // namespace zarn::ink::inkr
