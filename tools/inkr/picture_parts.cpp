/*
 * Turns the input files and the part options into the list of pictures to draw. picturesOf parses
 * the options, guesses from each file's head whether it is divided, and either defers the file,
 * leaving its document null, or reads it at once. Parts that were read become pictures of their
 * own or go through layOutSheets, and each document passes acceptInk before it is listed. Faults
 * that concern one file or part are collected beside the pictures, while faults of the options end
 * the call with usage_error.
 */
#include "tools/inkr/picture_parts.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "tools/inkr/command_setup.h"
#include "tools/inkr/ink_view.h"
#include "tools/inkr/inkr_errors.h"

namespace zarn::ink::inkr {

namespace {

namespace fs = std::filesystem;

// Enough of a file to tell how it is divided (its first two lines, for ndjson).
constexpr std::size_t headBytes = 64 * 1024;

// Succeeds only when the digits fill the whole text: from_chars takes no sign or leading space for
// an unsigned type, and it reports empty text and values beyond 32 bits as errors. So "3a", "-3"
// and "" all give nullopt.
std::optional<std::uint32_t> wholeNumber(std::string_view text) {
    std::uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Empty text means the option was not given and yields nullopt, while malformed text throws. "4"
// gives 4 to 4 and "2-5" gives 2 to 5; "3-" throws because the part after the dash is empty, and
// "5-2" because it runs backwards.
std::optional<host::part_range> parseRange(const std::string& text, const char* option) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto dash = text.find('-');
    const auto first = wholeNumber(std::string_view(text).substr(0, dash));
    const auto last =
        dash == std::string::npos ? first : wholeNumber(std::string_view(text).substr(dash + 1));
    if (!first || !last || *first < 1 || *last < *first) {
        throw usage_error(std::string(option) + " " + text +
                          ": expected N or N-M, whole numbers with 1 <= N <= M");
    }
    return host::part_range{*first, *last};
}

struct sheet_size {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
};

// An unreadable number becomes 0, so the one range check below refuses bad syntax and bad sizes
// alike: "4" has no 'x' and gets 0 rows, "4x2x1" fails on "2x1".
std::optional<sheet_size> parseSheet(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto x = text.find('x');
    const std::uint32_t columns = wholeNumber(std::string_view(text).substr(0, x)).value_or(0);
    const std::uint32_t rows =
        x == std::string::npos ? 0 : wholeNumber(std::string_view(text).substr(x + 1)).value_or(0);
    // The cast drops the fraction, so a full sheet of whole cells stays within maxOutputSide on
    // both sides.
    const auto most = static_cast<std::uint32_t>(static_cast<float>(maxOutputSide) / sheetCellSide);
    if (columns < 1 || rows < 1 || columns > most || rows > most) {
        throw usage_error("--sheet " + text + ": expected COLSxROWS, each from 1 to " +
                          std::to_string(most) + " (cells of " +
                          std::to_string(static_cast<int>(sheetCellSide)) + " pixels)");
    }
    return sheet_size{columns, rows};
}

// A file shorter than headBytes sets the stream's fail bit, but gcount still tells how much
// arrived. A file that cannot be opened gives an empty string here instead of an error.
std::string fileHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(headBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

// A label as a file name: letters, digits, '.', '-' and '_' kept, anything else '_'.
std::string fileNamePart(const std::string& label) {
    std::string out = label;
    for (char& c : out) {
        // Works byte by byte, so a UTF-8 letter of two bytes becomes two underscores. A '/' is
        // replaced too, which keeps a label from adding a folder to the output path.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        c = plain ? c : '_';
    }
    return out;
}

// The option a part kind is picked by.
const char* optionFor(host::part_kind kind) {
    return kind == host::part_kind::page ? "--page" : "--record";
}

// Refuses an option whose kind differs from what the reader found in the file, not from the guess
// made on its head. The refuse lambda throws on both of its paths, so the first mismatch ends the
// check.
void checkKind(const std::string& input, const host::ink_file& file, const part_options& options) {
    auto refuse = [&](host::part_kind asked) {
        const char* noun = asked == host::part_kind::page ? "pages" : "records";
        if (file.kind == host::part_kind::whole) {
            throw usage_error(input + ": " + optionFor(asked) + ": the file holds one drawing, " +
                              "not " + noun);
        }
        throw usage_error(input + ": " + optionFor(asked) + ": the file has " +
                          (file.kind == host::part_kind::page ? "pages" : "records") + ", not " +
                          noun + " (" + optionFor(file.kind) + ")");
    };
    if (!options.records.empty() && file.kind != host::part_kind::record) {
        refuse(host::part_kind::record);
    }
    if (!options.pages.empty() && file.kind != host::part_kind::page) {
        refuse(host::part_kind::page);
    }
}

}  // namespace

void addPartOptions(CLI::App& command, part_options& options) {
    command.add_option("--record", options.records,
                       "records of a Quick, Draw! file to draw: N or N-M, from 1 (default: all, "
                       "a picture each)");
    command.add_option("--page", options.pages,
                       "pages of a Xournal++, Xournal or tldraw file to draw: N or N-M, from 1 "
                       "(default: all, a picture each)");
    command.add_option("--sheet", options.sheet,
                       "draw a file's records or pages side by side, COLSxROWS on a sheet, in "
                       "cells of 256 pixels");
}

// Both columns and rows must be at least 1, as parseSheet ensures: the outer loop advances by
// their product. Drawings fill a sheet row by row, in the order of the parts.
std::vector<host::ink_document> layOutSheets(const std::vector<host::ink_part>& parts,
                                             std::uint32_t columns, std::uint32_t rows) {
    std::vector<host::ink_document> sheets;
    // Widened before multiplying, so that the product is not computed in 32 bits.
    const std::size_t perSheet = static_cast<std::size_t>(columns) * rows;
    const float inner = sheetCellSide - 2.0f * sheetCellMargin;
    for (std::size_t first = 0; first < parts.size(); first += perSheet) {
        const std::size_t count = std::min(perSheet, parts.size() - first);
        // Rounds up, so the last sheet is only as tall as its drawings need, and a sheet with less
        // than one full row is narrower too. With 3 x 2 cells and 7 parts, the first sheet is 768
        // by 512 pixels and the second, holding one drawing, 256 by 256.
        const auto rowsUsed = static_cast<std::uint32_t>((count + columns - 1) / columns);
        host::ink_document sheet;
        sheet.canvas = {0.0f, 0.0f,
                        sheetCellSide * static_cast<float>(count < columns ? count : columns),
                        sheetCellSide * static_cast<float>(rowsUsed), true};
        for (std::size_t k = 0; k < count; ++k) {
            const host::ink_document& drawing = parts[first + k].document;
            const auto column = static_cast<float>(k % columns);
            const auto row = static_cast<float>(k / columns);
            const host::ink_canvas& from = drawing.canvas;
            // Keeps the divisions below defined for a canvas without width or height.
            const float width = std::max(from.width, 1.0f), height = std::max(from.height, 1.0f);
            // One scale for both axes keeps the proportions, and small drawings are enlarged as
            // well. A 400 x 200 canvas in the inner 232 pixels gets 0.58 and becomes 232 x 116;
            // offsetY then adds 58 pixels above it to centre it. Subtracting the scaled canvas
            // origin brings a drawing that does not start at 0 into its cell.
            const float scale = std::min(inner / width, inner / height);
            const float offsetX = column * sheetCellSide + sheetCellMargin +
                                  (inner - width * scale) / 2.0f - from.x * scale;
            const float offsetY = row * sheetCellSide + sheetCellMargin +
                                  (inner - height * scale) / 2.0f - from.y * scale;
            for (const auto& stroke : drawing.strokes) {
                auto placed = stroke->withoutPoints();
                // Numbered anew over the whole sheet, since strokes of different drawings may
                // carry the same id.
                placed->setId(static_cast<std::uint32_t>(sheet.strokes.size()));
                // A stroke's own width shrinks or grows with its points, so lines keep their
                // weight relative to the drawing.
                if (stroke->hasWidth()) {
                    placed->setWidth(stroke->width() * scale);
                }
                placed->points()->reserve(stroke->points()->points().size());
                // Each point is copied before it is moved, which leaves the source part unchanged.
                for (ink_point p : stroke->points()->points()) {
                    p.x = p.x * scale + offsetX;
                    p.y = p.y * scale + offsetY;
                    placed->append(p);
                }
                sheet.strokes.push_back(std::move(placed));
            }
            sheet.warnings.insert(sheet.warnings.end(), drawing.warnings.begin(),
                                  drawing.warnings.end());
            sheet.notes.insert(sheet.notes.end(), drawing.notes.begin(), drawing.notes.end());
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

std::vector<picture> picturesOf(const std::vector<std::string>& inputs, const part_options& options,
                                bool verbose, std::vector<picture_fault>& faults) {
    // Parsed before any file is opened, so a malformed option fails before any reading.
    const auto records = parseRange(options.records, "--record");
    const auto pages = parseRange(options.pages, "--page");
    const auto sheet = parseSheet(options.sheet);
    const bool anyOption = records || pages || sheet;
    std::vector<picture> pictures;
    for (const std::string& input : inputs) {
        const std::string stem = fs::path(input).stem().string();
        const host::part_kind likely = host::likelyPartKind(fileHead(input));
        if (likely == host::part_kind::whole && !anyOption) {
            pictures.push_back({input, input, stem, nullptr});
            continue;
        }
        // The range given for a kind; nullopt, for a whole drawing or an option not given, asks
        // for no particular parts.
        auto rangeFor = [&](host::part_kind kind) {
            return kind == host::part_kind::record ? records
                   : kind == host::part_kind::page ? pages
                                                   : std::nullopt;
        };
        host::ink_file file;
        try {
            file = host::readInkFileParts(input, {rangeFor(likely)});
            // The head can mislead. If it suggested one drawing but the file turns out to have
            // pages, the first read ignored --page, so the file is read again with that range.
            if (file.kind != likely && rangeFor(file.kind)) {
                file = host::readInkFileParts(input, {rangeFor(file.kind)});
            }
        } catch (const host::ink_file_error& error) {
            if (inputs.size() == 1) {
                throw usage_error(error.what());
            }
            faults.push_back({input, error.what()});
            continue;
        }
        // Outside the try block on purpose of scope: a usage_error from here ends the whole call,
        // even with several inputs.
        checkKind(input, file, options);
        for (const host::ink_file_error& fault : file.faults) {
            faults.push_back({input, fault.what()});
        }
        // A range given for the file's kind keeps the label in the output name even when partCount
        // is 1.
        const bool named = file.partCount > 1 || rangeFor(file.kind).has_value();
        if (sheet) {
            const std::vector<host::ink_document> sheets =
                layOutSheets(file.parts, sheet->columns, sheet->rows);
            for (std::size_t k = 0; k < sheets.size(); ++k) {
                const std::string number = std::to_string(k + 1);
                const std::string name = input + " sheet " + number;
                // The budget is checked on the sheet as a whole; one that is refused becomes a
                // fault and the remaining sheets still go on.
                try {
                    acceptInk(sheets[k], name, verbose);
                } catch (const usage_error& error) {
                    faults.push_back({input, error.what()});
                    continue;
                }
                pictures.push_back({input, name,
                                    sheets.size() > 1 ? stem + "-sheet-" + number : stem,
                                    std::make_shared<host::ink_document>(sheets[k])});
            }
            continue;
        }
        for (host::ink_part& part : file.parts) {
            const std::string name =
                file.kind == host::part_kind::whole
                    ? input
                    : input + " " + host::partNoun(file.kind) + " " + std::to_string(part.number);
            try {
                acceptInk(part.document, name, verbose);
            } catch (const usage_error& error) {
                faults.push_back({input, error.what()});
                continue;
            }
            // The document is moved, not copied, so the part must not be used for its strokes
            // afterwards.
            pictures.push_back(
                {input, name,
                 named && !part.label.empty() ? stem + "-" + fileNamePart(part.label) : stem,
                 std::make_shared<host::ink_document>(std::move(part.document))});
        }
    }
    return pictures;
}

}  // namespace zarn::ink::inkr
