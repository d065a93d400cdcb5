#pragma once

// Reading and writing the pad's files by their names: ".inkml" and ".xml" are InkML, anything
// else JSON (host/ink_document.h reads by the same rule).

#include <filesystem>
#include <vector>

#include "host/ink_document.h"
#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {

bool isInkmlName(const std::filesystem::path& path);

// Writes the strokes (and the canvas, where the format has one) atomically. Throws
// host::write_error or std::invalid_argument (see host/json_writer.h, host/inkml_writer.h).
void saveInk(const std::filesystem::path& path, const std::vector<stroke_ptr>& strokes,
             const host::ink_canvas& canvas);

// Where autosaves go: $XDG_STATE_HOME/inkpad/autosave.json, else
// $HOME/.local/state/inkpad/autosave.json, else autosave.json in the working folder.
std::filesystem::path defaultAutosavePath();

}  // namespace zarn::ink::inkpad
