#pragma once

// What render draws: a picture for each file of one drawing, a picture for each record (Quick,
// Draw!) or page (Xournal++) of a divided file, or contact sheets of those.
//
// --record N or N-M picks records, --page N or N-M pages (numbered from 1, as a user counts
// them); --sheet COLSxROWS puts the drawings of each file side by side, COLS across and ROWS
// down, each in a cell of sheetCellSide pixels, on as many sheets as they fill. A picture of a
// part is named after its file and the part (INPUT-KEYID.png for a record with a key_id,
// INPUT-N.png for one without, INPUT-page-N.png for a page; INPUT-sheet-N.png for a sheet); a
// file with one part, or one sheet, gives INPUT.png.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/formats/format_registry.h"
#include "host/ink_document.h"

namespace zarn::ink::inkr {

struct part_options {
    std::string records;  // --record
    std::string pages;    // --page
    std::string sheet;    // --sheet
};

// Adds --record, --page and --sheet to `command`.
void addPartOptions(CLI::App& command, part_options& options);

// The side of a sheet's cell in output pixels, and the margin a drawing keeps inside it.
constexpr float sheetCellSide = 256.0f;
constexpr float sheetCellMargin = 12.0f;

struct picture {
    std::string input;  // the file it comes from
    std::string name;   // what messages call it: the file, or "FILE record 3"
    std::string stem;   // the output's file name without ".png"
    // The drawing when it was read already (a part or a sheet); empty for a file of one drawing,
    // which is read when it is drawn, on the thread that draws it.
    std::shared_ptr<const host::ink_document> document;
};

// A fault of a file or of one of its parts found while expanding: its line for the batch.
struct picture_fault {
    std::string input;  // the file it comes from
    std::string message;
};

// The pictures of `inputs`, in their order. A file whose first bytes show it divided
// (host::likelyPartKind), and every file when a part option is given, is read here: its
// warnings are printed (its notes with `verbose`), each part passes the vertex budget
// (acceptInk). A part that could not be read, and a file that could not be read at all when
// there are several inputs, is a fault in `faults` and the others go on; with one input a fault
// of the whole file throws usage_error. Throws usage_error for a malformed option, for --record
// on a file of pages or --page on one of records or one drawing, and when a range reaches beyond
// a file's parts.
std::vector<picture> picturesOf(const std::vector<std::string>& inputs, const part_options& options,
                                bool verbose, std::vector<picture_fault>& faults);

// The drawings of `parts` laid out COLS x ROWS a sheet, each scaled into its cell: a document per
// sheet whose canvas is the sheet, in output pixels. Exposed for the tests.
std::vector<host::ink_document> layOutSheets(const std::vector<host::ink_part>& parts,
                                             std::uint32_t columns, std::uint32_t rows);

}  // namespace zarn::ink::inkr
