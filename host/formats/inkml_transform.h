#pragma once

// The affine mapping of an InkML canvasTransform: where a trace's coordinates land on the canvas.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// An affine matrix as InkML writes it: rows separated by commas (a comma after the last row is
// passed over), values by white space. Without `channels`, the rows are those of x' and y':
// 2 rows of 2 values (no translation) or of 3, or 3 rows of 3 whose last is 0 0 1; 4, 6 or 9
// values without commas are read as those rows run together. With the channels the mapping
// binds (its <bind> elements, in order: X, Y, T, F, say), the matrix may also have a row per
// channel and a column per channel plus one for the offset, of which the rows of X and Y are
// taken, with their X, Y and offset columns; what they take from other channels (time, force)
// cannot place a point and is left out (`ignoredChannels` is set then). Nothing for any other
// shape, for a value that is not a finite number, or for a mapping that flattens the plane
// (determinant 0).
std::optional<affine> parseAffineMatrix(std::string_view text,
                                        const std::vector<std::string>& channels = {},
                                        bool* ignoredChannels = nullptr);

// Whether a mapping all but flattens the plane: its smaller stretch is under a millionth of its
// larger, so that ink lands on what is nearly a line (and widths shrink to nothing).
bool nearlySingular(const affine& mapping);

}  // namespace zarn::ink::host::inkml
