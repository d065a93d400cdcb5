#pragma once

// The pad's files by their names. Ink is saved as InkML (".inkml", ".xml") or JSON (anything
// else); pictures are exported as PNG. The two never mix: a save refuses a picture's name and an
// export refuses an ink file's name, so that neither can overwrite the other kind of file.

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "host/ink_document.h"
#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {

// A name the action refuses; what() says why, for the status line.
class name_refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isInkmlName(const std::filesystem::path& path);
// Names that ink is saved or opened under: ".json", ".inkml", ".xml".
bool isInkName(const std::filesystem::path& path);

// The file a save writes for the name the user gave: without an extension ".json" is added;
// a picture's extension (".png", ".jpg", ...) throws name_refused.
std::filesystem::path saveTarget(const std::filesystem::path& given);
// The file an export writes: without an extension ".png" is added; ".png" stays; any other
// extension, an ink file's above all, throws name_refused.
std::filesystem::path exportTarget(const std::filesystem::path& given);
// What the export dialog proposes: the last export's name, else the page's file with ".png",
// else "drawing.png".
std::filesystem::path proposedExportName(const std::filesystem::path& lastExport,
                                         const std::filesystem::path& page);

// Writes the strokes (and the canvas, where the format has one) atomically. Throws
// host::write_error or std::invalid_argument (see host/json_writer.h, host/inkml_writer.h).
void saveInk(const std::filesystem::path& path, const std::vector<stroke_ptr>& strokes,
             const host::ink_canvas& canvas);

// Where autosaves go: $XDG_STATE_HOME/inkpad, else $HOME/.local/state/inkpad, else the folder
// "inkpad-autosave" in the working folder.
std::filesystem::path defaultAutosaveFolder();

}  // namespace zarn::ink::inkpad
