/*
 * Sorts files by the extension of their name, without looking into them or asking the disk whether
 * they exist. Every test goes through one lower-casing helper, so case does not matter. The two
 * target functions turn a typed name into the path to write, or throw with a message for the user.
 * Writing ink then picks its format with the same name test.
 */
#include "tools/inkpad/pad_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "host/formats/inkml_writer.h"
#include "host/formats/json_writer.h"

namespace zarn::ink::inkpad {

namespace {

// The result keeps its dot and is empty for a name without an extension: "Page.PNG" gives ".png",
// "page" gives "".
std::string extensionOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // tolower() is undefined for negative values, which a plain char of a non-ASCII name can have;
    // hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isPictureName(const std::filesystem::path& path) {
    const std::string e = extensionOf(path);
    for (const char* picture :
         {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp", ".tif", ".tiff", ".svg", ".pdf"}) {
        if (e == picture) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isInkmlName(const std::filesystem::path& path) {
    const std::string e = extensionOf(path);
    return e == ".inkml" || e == ".xml";
}

bool isInkName(const std::filesystem::path& path) {
    return isInkmlName(path) || extensionOf(path) == ".json";
}

std::filesystem::path saveTarget(const std::filesystem::path& given) {
    // A path ending in a slash, such as "notes/", is not empty but has no file name.
    if (given.empty() || given.filename().empty()) {
        throw name_refused("save needs a file name");
    }
    if (isPictureName(given)) {
        throw name_refused("\"" + given.string() +
                           "\" is a picture's name: ink is saved as .json or .inkml (export "
                           "writes pictures)");
    }
    if (!given.has_extension()) {
        std::filesystem::path withExtension = given;
        // The operator += appends to the name itself, where / would start a new path component:
        // "notes" becomes "notes.json".
        return withExtension += ".json";
    }
    return given;
}

std::filesystem::path exportTarget(const std::filesystem::path& given) {
    if (given.empty() || given.filename().empty()) {
        throw name_refused("export needs a file name");
    }
    if (!given.has_extension()) {
        std::filesystem::path withExtension = given;
        return withExtension += ".png";
    }
    // The comparison ignores case but the name is returned as typed: "Page.PNG" stays "Page.PNG".
    if (extensionOf(given) != ".png") {
        throw name_refused("\"" + given.string() + "\" is not a .png name" +
                           (isInkName(given) ? " but an ink file's: export writes PNG pictures"
                                             : ": export writes PNG pictures"));
    }
    return given;
}

std::filesystem::path proposedExportName(const std::filesystem::path& lastExport,
                                         const std::filesystem::path& page) {
    if (!lastExport.empty()) {
        return lastExport;
    }
    if (!page.empty()) {
        std::filesystem::path picture = page;
        // Only the last extension is exchanged: "notes.v2.json" proposes "notes.v2.png".
        return picture.replace_extension(".png");
    }
    return "drawing.png";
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

std::filesystem::path defaultAutosaveFolder() {
    // A variable set to nothing counts as unset; otherwise the folder would be the relative path
    // "inkpad".
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state != '\0') {
        return std::filesystem::path(state) / "inkpad";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "state" / "inkpad";
    }
    return "inkpad-autosave";
}

}  // namespace zarn::ink::inkpad
