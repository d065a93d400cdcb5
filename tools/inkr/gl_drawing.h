#pragma once

// Drawing ink off-screen with the engine chosen by --engine (engine_choice.h): into a colour
// image for render, and through the ids pass for hit.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/ink_configuration.h"
#include "host/ink_stroke.h"
#include "host/png_io.h"
#include "tools/inkr/engine_choice.h"
#include "tools/inkr/ink_view.h"

namespace zarn::ink::inkr {

struct pixel_rect {
    std::uint32_t x1, y1, x2, y2;  // both ends included
};

// A picture as the engine read it back: width * height pixels of four bytes, red, green, blue,
// alpha, rows top first. The ink effects write colour only, so the alpha channel holds what the
// target was made with: view() reads every pixel as opaque.
struct drawn_picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::unique_ptr<std::uint8_t[]> pixels;  // read back, or
    // the engine's target, read in place: good until the drawing renders again.
    std::shared_ptr<graphics::isurface> target;
    const std::uint8_t* drawn = nullptr;

    host::rgba_view view() const { return {drawn ? drawn : pixels.get(), width, height, true}; }
};

class gl_drawing {
public:
    // Makes the engine `engineName`, drawing on `threads` threads where it can choose (the CPU
    // engine; the calling thread among them). Throws std::runtime_error when it cannot be made.
    gl_drawing(const std::string& engineName, unsigned threads);

    // Tessellated ink (strokes added with addStroke, or host::tessellateStrokes; its strokes must
    // live while it is drawn), drawn over the opaque `background` (packed alpha, red, green, blue
    // from the top byte). The picture may be the engine's target itself (drawn_picture): use it
    // before this drawing renders again.
    drawn_picture render(const std::shared_ptr<iink_data>& ink, const ink_view& view,
                         const std::shared_ptr<host::ink_configuration>& configuration,
                         std::uint32_t background);
    // The same for ink that comes in batches: each ink data `nextBatch` gives is drawn over the
    // ones before, in turn, until it gives an empty pointer; a batch is not used once the next
    // one is asked for (host::tessellation_batches::next).
    drawn_picture render(const std::function<std::shared_ptr<iink_data>()>& nextBatch,
                         const ink_view& view,
                         const std::shared_ptr<host::ink_configuration>& configuration,
                         std::uint32_t background);

    // The ids of strokes drawn in `rect` (output pixels, clipped to the image) after the ids pass.
    std::map<unsigned int, bool> hit(const std::shared_ptr<iink_data>& ink, const ink_view& view,
                                     const std::shared_ptr<host::ink_configuration>& configuration,
                                     const pixel_rect& rect);

    // Runs parallel work (host::parallel_runner) on the engine's threads where it lends them
    // (the CPU engine's, already running and warm); empty where it does not.
    host::parallel_runner engineThreads() const;

private:
    drawing_engine _drawing;
};

}  // namespace zarn::ink::inkr
