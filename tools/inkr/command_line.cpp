/*
 * Checks the raw arguments against the names that the CLI11 app was set up with, and reports the
 * first fault found. findCommandLineFault takes the first argument as an option of the tool or as
 * a subcommand, then holds the later ones against that subcommand's options. For a word that is
 * not known, closestName looks for a likely typo by edit distance. Option values and missing
 * options are not judged here: an empty result means that CLI11 should parse as usual.
 */
#include "tools/inkr/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace zarn::ink::inkr {

namespace {

// Optimal string alignment distance: Levenshtein with swaps of neighbouring letters.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j letters of b; row 0
    // and column 0 compare with the empty string, which costs one edit a letter.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped count as one edit: "ouptut" is 1 away from "output", where
            // substitutions alone would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : ", ") + word;
    }
    return text;
}

std::vector<std::string> subcommandNames(const CLI::App& tool) {
    std::vector<std::string> names;
    // The empty filter lists every subcommand defined; the overload without an argument gives only
    // those already parsed, and nothing has been parsed yet.
    for (const CLI::App* sub : tool.get_subcommands({})) {
        names.push_back(sub->get_name());
    }
    return names;
}

// Every spelling of the app's options, with their dashes: "--output", "-o".
std::vector<std::string> optionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        // CLI11 keeps the names without their dashes, which are put back to compare with what was
        // typed.
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
        }
    }
    return names;
}

// "--name" or "--name=value" or "-x" (a letter: "-5,0,9,9" is a value, "-" standard output).
std::optional<std::string> optionWord(const std::string& argument) {
    // A bare "--" is too short to count as an option here. Where there is no '=', find gives npos
    // and substr keeps the whole argument; "--max-vertices=500" becomes "--max-vertices".
    if (argument.size() > 2 && argument.compare(0, 2, "--") == 0) {
        return argument.substr(0, argument.find('='));
    }
    if (argument.size() >= 2 && argument[0] == '-' &&
        std::isalpha(static_cast<unsigned char>(argument[1]))) {
        // Only the dash and the letter are kept, so a value written against it is dropped:
        // "-ofile" gives "-o".
        return argument.substr(0, 2);
    }
    return std::nullopt;
}

std::string unknownOption(const std::string& word, const std::vector<std::string>& known) {
    std::string message = "unknown option " + word;
    if (auto near = closestName(word, known)) {
        message += "; did you mean " + *near + "?";
    }
    return message;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this source.
const char* const kExitCodesHelp =
    "Exit codes: 0 success; 2 bad usage or bad input (one line on standard error names the file "
    "and the fault; with several inputs, each bad file is named and a last line counts them); 1 "
    "any other failure.";

std::optional<std::string> closestName(const std::string& word,
                                       const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(word, candidate);
        // The first candidate is taken whatever its distance, and the strict comparison lets an
        // earlier one win a tie.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // Near enough: at most a third of the longer word's letters wrong, and never all of them.
    const auto bare = [](const std::string& s) { return s.size() - s.find_first_not_of('-'); };
    // Dashes don't count as letters, as they would make short options look alike. The + 2 rounds
    // the third up: a longer word of 4 or 6 letters allows 2 edits, one of 7 allows 3. The second
    // test leaves an unknown one-letter option without a suggestion, since any other letter is
    // already 1 edit away.
    if (!best || bestDistance * 3 > std::max(bare(word), bare(*best)) + 2 ||
        bestDistance >= bare(word)) {
        return std::nullopt;
    }
    return best;
}

std::string helpCommandFor(const CLI::App& tool, const std::vector<std::string>& arguments) {
    const std::vector<std::string> subcommands = subcommandNames(tool);
    // Only the first argument is looked at, so an option placed before the subcommand leads to the
    // tool's own help.
    if (!arguments.empty() &&
        std::find(subcommands.begin(), subcommands.end(), arguments.front()) != subcommands.end()) {
        return "inkr " + arguments.front();
    }
    return "inkr";
}

std::optional<command_line_fault> findCommandLineFault(const CLI::App& tool,
                                                       const std::vector<std::string>& arguments) {
    const std::vector<std::string> subcommands = subcommandNames(tool);
    if (arguments.empty()) {
        return command_line_fault{"a subcommand is required: " + joined(subcommands), "inkr"};
    }
    const std::string& first = arguments.front();
    // Ahead of a subcommand only the tool's own options are valid; a known one ends the check, and
    // the arguments after it are not examined.
    if (auto word = optionWord(first)) {
        const std::vector<std::string> known = optionNames(tool);
        if (std::find(known.begin(), known.end(), *word) != known.end()) {
            return std::nullopt;  // --help, --version
        }
        return command_line_fault{unknownOption(*word, known), "inkr"};
    }
    const CLI::App* sub = nullptr;
    for (const CLI::App* candidate : tool.get_subcommands({})) {
        if (candidate->get_name() == first) {
            sub = candidate;
        }
    }
    if (sub == nullptr) {
        std::string message = "'" + first + "' is not a subcommand";
        // A near name is suggested alone; the full list is given only when nothing is close
        // enough.
        if (auto near = closestName(first, subcommands)) {
            message += "; did you mean '" + *near + "'?";
        } else {
            message += "; the subcommands are " + joined(subcommands);
        }
        return command_line_fault{message, "inkr"};
    }
    const std::vector<std::string> known = optionNames(*sub);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--") {
            break;  // the rest are inputs, whatever they look like
        }
        // Inputs and values such as "-5,0,9,9" yield no option word and are passed over; a word
        // that does look like an option is compared by its name, without any "=value".
        auto word = optionWord(arguments[i]);
        if (word && std::find(known.begin(), known.end(), *word) == known.end()) {
            return command_line_fault{unknownOption(*word, known), "inkr " + sub->get_name()};
        }
    }
    return std::nullopt;
}

}  // namespace zarn::ink::inkr
