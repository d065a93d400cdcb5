/*
 * Loads an ink file's text behind a series of checks, frames ink that has no stated canvas, and
 * turns byte offsets into places that error messages can name. The loading checks run from cheap
 * to costly, so the text is allocated only once the file's kind and size have passed.
 */
#include "host/ink_document.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zarn::ink::host {

namespace {

std::string joinPlace(const std::string& file, const std::string& place,
                      const std::string& message) {
    std::string text = file;
    if (!place.empty()) {
        text += ":" + place;
    }
    return text + ": " + message;
}

}  // namespace

// The base class is initialized before the members, so joinPlace reads both strings before they
// are moved from.
ink_file_error::ink_file_error(std::string file, std::string place, const std::string& message)
    : std::runtime_error(joinPlace(file, place, message)),
      _file(std::move(file)),
      _place(std::move(place)) {}

std::string readInkFileText(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        throw ink_file_error(name, "", "no such file");
    }
    // A directory or pipe stops here, because the size that bounds the read below means something
    // only for a regular file.
    if (!std::filesystem::is_regular_file(status)) {
        throw ink_file_error(name, "", "not a regular file");
    }
    auto size = std::filesystem::file_size(path, error);
    if (error) {
        throw ink_file_error(name, "", "cannot read its size: " + error.message());
    }
    // The limit itself, 134217728 bytes, still passes.
    if (size > maxInkFileBytes) {
        throw ink_file_error(name, "",
                             "file of " + std::to_string(size) + " bytes is larger than the " +
                                 std::to_string(maxInkFileBytes) + " bytes accepted");
    }
    // Binary mode keeps line ends untranslated, so the count read can equal the size on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ink_file_error(name, "", "cannot open the file for reading");
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that shrank after its size was taken gives a short count and is refused. An empty
    // file reads 0 of 0 bytes and returns an empty string.
    if (in.bad() || static_cast<std::uintmax_t>(in.gcount()) != size) {
        throw ink_file_error(name, "", "cannot read the file");
    }
    return text;
}

ink_canvas canvasAroundInk(const std::vector<std::shared_ptr<ink_stroke>>& strokes) {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float reach = 0.0f;
    bool any = false;
    for (const auto& stroke : strokes) {
        for (const ink_point& p : stroke->points()->points()) {
            // The first point seeds the bounds; starting from the zeros would stretch the canvas
            // of distant ink to the origin.
            if (!any) {
                left = right = p.x;
                top = bottom = p.y;
                any = true;
            }
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
            // The renderer never draws thinner than 0.8 of the width (0.1 for hairlines), so the
            // floor counts as a pressure here.
            reach = std::max(reach, stroke->getWidth() * std::max(p.pressure, 0.8f));
        }
    }
    if (!any) {
        return {0.0f, 0.0f, 256.0f, 256.0f, false};
    }
    // One point at (10, 20) with width 2 and pressure 0.5 has reach 2 * 0.8 = 1.6 and margin 9.6,
    // giving a canvas at (0.4, 10.4) of 19.2 x 19.2.
    const float margin = reach + 8.0f;
    return {left - margin, top - margin, right - left + 2.0f * margin, bottom - top + 2.0f * margin,
            false};
}

std::string textPosition(std::string_view text, std::size_t offset) {
    // An offset past the end is taken as the end.
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // In "ab\ncd" offset 4 follows the line break at 2, so lineStart is 3 and the result is "2:2".
    // Columns count bytes, not characters.
    return std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

}  // namespace zarn::ink::host
