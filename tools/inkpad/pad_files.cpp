#include "tools/inkpad/pad_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "host/formats/inkml_writer.h"
#include "host/formats/json_writer.h"

namespace zarn::ink::inkpad {

bool isInkmlName(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".inkml" || extension == ".xml";
}

void saveInk(const std::filesystem::path& path, const std::vector<stroke_ptr>& strokes,
             const host::ink_canvas& canvas) {
    host::ink_document document;
    document.canvas = canvas;
    document.strokes = strokes;
    if (isInkmlName(path)) {
        host::writeInkml(path, document);
    } else {
        host::writeJsonInk(path, document);
    }
}

std::filesystem::path defaultAutosavePath() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state != '\0') {
        return std::filesystem::path(state) / "inkpad" / "autosave.json";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "state" / "inkpad" / "autosave.json";
    }
    return "autosave.json";
}

}  // namespace zarn::ink::inkpad
