#pragma once

// Reads Xournal++ (.xopp) and Xournal (.xoj) documents: XML, saved gzip-compressed, or by
// Xournal++ 1.3 and later as a zip package whose content.xml is that XML (the registry opens
// both containers; this reader takes the XML).
//   <xournal creator="xournalpp 1.2.8" fileversion="4">
//     <page width="595.27" height="841.89">
//       <background type="solid" color="#ffffffff" style="lined"/>
//       <layer>
//         <stroke tool="pen" color="#002e99ff" width="2.26 0.41 0.43 ...">x y x y ...</stroke>
//       </layer>
//     </page>
//   </xournal>
// Each <page> is a part (its picture is the page: the canvas is its width and height, in points,
// y down); its strokes, from every layer in order, are strokes with ids from 0 in the page.
// A stroke:
// - tool "pen" draws with the ballpen, "highlighter" with the highlighter; "eraser" strokes are
//   not ink (the application uses them to rub out) and are left out, with a note;
// - its first width is the full tip width (the half width is half of it); further widths are
//   the widths the pen had at each point but the last (Xournal++ writes pressure so), taken as
//   the pressure width / largest width, the stroke's width then the largest; a separate
//   "pressures" attribute (MrWriter) is read the same way;
// - color "#rrggbbaa" or one of Xournal's names (black, blue, red, green, gray, lightblue,
//   lightgreen, magenta, orange, yellow, white) becomes a colour code (host/color_codes.h,
//   inkLook): translucent ink and the highlighter tool draw with the highlighter, and ink the
//   page's own colour hides (white on a white page) is left out, with a note.
// What is not ink is left out: text, images and LaTeX (with one warning a page naming how
// many), the preview, title, page backgrounds other than their colour (ruling, PDF and images),
// and a stroke's fill, dash style and cap style (drawn solid and round, with one note). A fault
// (not XML, another root, a page without a usable size, a stroke whose coordinates are not pairs
// of numbers or lie beyond 1e7) throws ink_file_error naming the file and the line.

#include <string>
#include <string_view>

#include "host/formats/format_registry.h"

namespace zarn::ink::host {

ink_file readXournal(std::string_view text, const std::string& name, const read_options& options);

}  // namespace zarn::ink::host
