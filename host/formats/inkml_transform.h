#pragma once

// The affine mapping of an InkML canvasTransform: where a trace's coordinates land on the canvas.

#include <optional>
#include <string_view>

namespace zarn::ink::host::inkml {

// x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct affine {
    double xx = 1.0, xy = 0.0, x0 = 0.0;
    double yx = 0.0, yy = 1.0, y0 = 0.0;

    void apply(double& x, double& y) const;
    // How much the mapping scales lengths on average (the square root of its determinant's
    // magnitude): a stroke's width grows with it.
    double lengthFactor() const;
};

// An affine matrix as InkML writes it: rows separated by commas, values by white space, the rows
// those of x' and y': 2 rows of 2 values (no translation) or of 3, or 3 rows of 3 whose last is
// 0 0 1; 4, 6 or 9 values without commas are read as those rows run together. Nothing for any
// other shape, for a value that is not a finite number, or for a mapping that flattens the
// plane (determinant 0).
std::optional<affine> parseAffineMatrix(std::string_view text);

}  // namespace zarn::ink::host::inkml
