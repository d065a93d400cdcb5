#pragma once

// Reads ink from the XML of the IAM online handwriting database (whiteboard sessions):
//   <WhiteboardCaptureSession>
//     <WhiteboardDescription>...</WhiteboardDescription>
//     <StrokeSet>
//       <Stroke colour="black" start_time="769.05" end_time="769.64">
//         <Point x="1073" y="1058" time="769.05"/> ...
//       </Stroke> ...
//     </StrokeSet>
//   </WhiteboardCaptureSession>
// Every <Stroke> of every <StrokeSet> is one stroke, ids numbered from 0 in document order; its
// points are the x and y of its <Point> elements (whiteboard units, y pointing down as in the
// file), each with pressure 1, since the format records none. A stroke's colour attribute (a name
// or #RRGGBB, see parseColor) gives its colour code; the format gives no width, so none is set
// (ink_stroke::hasWidth). The canvas is the ink's bounds plus a margin (canvasAroundInk).
// Times and the whiteboard's description cannot change a picture and go to the notes; other
// elements and colours it cannot read are ignored with a warning. A Point without a number in x
// or y, or with one that is not finite or beyond maxInkValue, is a fault (ink_file_error naming
// the file and the line), and so is text that is not XML or a root other than
// <WhiteboardCaptureSession>.

#include <string>
#include <string_view>

#include "host/ink_document.h"

namespace zarn::ink::host {

ink_document parseIamInk(std::string_view text, const std::string& name);

}  // namespace zarn::ink::host
