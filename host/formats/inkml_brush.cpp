/*
 * Lays one brush over another: each value the refinement sets wins, an unset one keeps this
 * brush's value, and a width brings its units along.
 */
#include "host/formats/inkml_brush.h"

namespace zarn::ink::host::inkml {

brush brush::refinedBy(const brush& refinement) const {
    brush result = *this;
    if (refinement.halfWidth) {
        result.halfWidth = refinement.halfWidth;
        result.widthUnits = refinement.widthUnits;
    }
    if (refinement.color) {
        result.color = refinement.color;
    }
    if (refinement.highlighter) {
        result.highlighter = refinement.highlighter;
    }
    return result;
}

}  // namespace zarn::ink::host::inkml
