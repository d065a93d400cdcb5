#pragma once

// The page as a picture, for export: the file's canvas when it states one, else the ink with a
// margin, drawn at one pixel per page unit on white (scaled down to fit maxExportSide).

#include <cstdint>
#include <memory>

#include "engines/gl/gl_engine.h"
#include "host/png_io.h"
#include "tools/inkpad/dry_cache.h"
#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {

constexpr std::uint32_t maxExportSide = 8192;

host::rgba_image renderPage(const std::shared_ptr<graphics::gl::igl_engine>& engine,
                            dry_cache& geometry, const pad_document& document);

// GL's rows start at the bottom, PNG's at the top.
void flipRows(host::rgba_image& image);

}  // namespace zarn::ink::inkpad
