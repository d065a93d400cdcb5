/*
 * Reads the text of a matrix into an affine mapping and applies such mappings to points.
 * parseAffineMatrix cuts the text at commas and has rowValues read each row, then tries the layout
 * with a row per channel through channelRows, and falls back to the plain rows of x' and y' when
 * that gives nothing. Either way a mapping is returned only if its lengthFactor is finite and
 * above 0.
 */
#include "host/formats/inkml_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/formats/number_text.h"

namespace zarn::ink::host::inkml {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The numbers of one row, or nothing when a value is not a finite number.
std::optional<std::vector<double>> rowValues(std::string_view row) {
    // A blank row gives an empty vector rather than nothing, which is how the caller recognises a
    // comma after the last row. Tokens end only at white space, unlike the values of a trace.
    std::vector<double> values;
    std::size_t i = 0;
    while (i < row.size()) {
        while (i < row.size() && isSpace(row[i])) {
            ++i;
        }
        if (i == row.size()) {
            break;
        }
        std::size_t end = i;
        while (end < row.size() && !isSpace(row[end])) {
            ++end;
        }
        std::string_view token = row.substr(i, end - i);
        const parsed_number parsed = parseDecimal(token);
        if (parsed.status != number_status::ok) {
            return std::nullopt;
        }
        values.push_back(parsed.value);
        i = end;
    }
    return values;
}

// The rows of X and Y of a matrix with a row per bound channel and a column per channel plus the
// offset.
std::optional<affine> channelRows(const std::vector<std::vector<double>>& rows,
                                  const std::vector<std::string>& channels, bool* ignored) {
    // The caller makes sure there are as many rows as channels, since rows are picked by channel
    // position. With channels T, X, Y the X row "0 2 0 5" gives xx = 2, xy = 0 and x0 = 5.
    const std::size_t n = channels.size();
    const auto x = std::find(channels.begin(), channels.end(), "X") - channels.begin();
    const auto y = std::find(channels.begin(), channels.end(), "Y") - channels.begin();
    if (static_cast<std::size_t>(x) == n || static_cast<std::size_t>(y) == n) {
        return std::nullopt;
    }
    for (const auto& row : rows) {
        if (row.size() != n + 1) {
            return std::nullopt;
        }
    }
    affine mapping;
    const auto& rx = rows[static_cast<std::size_t>(x)];
    const auto& ry = rows[static_cast<std::size_t>(y)];
    mapping.xx = rx[static_cast<std::size_t>(x)];
    mapping.xy = rx[static_cast<std::size_t>(y)];
    mapping.x0 = rx[n];
    mapping.yx = ry[static_cast<std::size_t>(x)];
    mapping.yy = ry[static_cast<std::size_t>(y)];
    mapping.y0 = ry[n];
    for (std::size_t c = 0; c < n; ++c) {
        // The flag is only ever set, never cleared, so the caller has to start it at false.
        if (c != static_cast<std::size_t>(x) && c != static_cast<std::size_t>(y) &&
            (rx[c] != 0.0 || ry[c] != 0.0) && ignored != nullptr) {
            *ignored = true;
        }
    }
    // Written as a negation so that a NaN is turned down along with 0.
    if (!(mapping.lengthFactor() > 0.0) || !std::isfinite(mapping.lengthFactor())) {
        return std::nullopt;
    }
    return mapping;
}

}  // namespace

bool nearlySingular(const affine& m) {
    // The stretches are the singular values of the 2 x 2 part; their product is the
    // determinant's magnitude, so the smaller is that over the larger.
    const double a = m.xx * m.xx + m.yx * m.yx;
    const double b = m.xx * m.xy + m.yx * m.yy;
    const double d = m.xy * m.xy + m.yy * m.yy;
    // The values a, b and d are the entries of the 2 x 2 part's transpose times itself; the root
    // of that matrix's larger eigenvalue is the larger stretch.
    const double larger = std::sqrt((a + d) / 2.0 + std::sqrt((a - d) * (a - d) / 4.0 + b * b));
    const double determinant = std::fabs(m.xx * m.yy - m.xy * m.yx);
    // Smaller over larger, with both divisions multiplied out. For xx = 1 and yy = 1e-7 the larger
    // is 1 and the determinant 1e-7, so the answer is true. An all-zero 2 x 2 part gives false.
    return larger > 0.0 && determinant < 1.0e-6 * larger * larger;
}

void affine::apply(double& x, double& y) const {
    // Both results are computed before either is stored, because y' needs the old x.
    const double mappedX = xx * x + xy * y + x0;
    const double mappedY = yx * x + yy * y + y0;
    x = mappedX;
    y = mappedY;
}

double affine::lengthFactor() const {
    // The magnitude lets mirrored mappings through: xx = 2 with yy = -8 gives 4.
    return std::sqrt(std::fabs(xx * yy - xy * yx));
}

std::optional<affine> parseAffineMatrix(std::string_view text,
                                        const std::vector<std::string>& channels,
                                        bool* ignoredChannels) {
    const std::size_t maxRows = std::max<std::size_t>(3, channels.size());
    std::vector<std::vector<double>> rows;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        auto values = rowValues(text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!values) {
            return std::nullopt;
        }
        rows.push_back(std::move(*values));
        // One row beyond the limit is read, so that a comma after a full set of rows still yields
        // the empty row dropped below.
        if (comma == std::string_view::npos || rows.size() > maxRows) {
            break;
        }
        start = comma + 1;
    }
    // A separator after the last row.
    if (rows.size() > 1 && rows.back().empty()) {
        rows.pop_back();
    }
    if (rows.front().empty()) {
        return std::nullopt;
    }
    // Tried first because the order of the channels matters: with Y bound before X, a 2 x 3 matrix
    // has Y's row and column in front.
    if (!channels.empty() && rows.size() == channels.size()) {
        if (auto mapping = channelRows(rows, channels, ignoredChannels)) {
            return mapping;
        }
    }
    // Some writers leave out the commas: 4, 6 or 9 values in one row are the rows run together.
    if (rows.size() == 1 && (rows[0].size() == 4 || rows[0].size() == 6 || rows[0].size() == 9)) {
        // Six values make two rows of 3: "1 0 5 0 1 7" becomes "1 0 5" and "0 1 7", a shift by 5
        // and 7.
        const std::size_t width = rows[0].size() == 4 ? 2 : 3;
        std::vector<double> all = std::move(rows[0]);
        rows.clear();
        for (std::size_t at = 0; at < all.size(); at += width) {
            rows.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                              all.begin() + static_cast<std::ptrdiff_t>(at + width));
        }
    }
    // Equal row lengths let the shapes below be told apart by the first row's and make their
    // indexing valid.
    const std::size_t columns = rows.front().size();
    for (const auto& row : rows) {
        if (row.size() != columns) {
            return std::nullopt;
        }
    }
    affine mapping;
    if (rows.size() == 2 && (columns == 2 || columns == 3)) {
        mapping.xx = rows[0][0];
        mapping.xy = rows[0][1];
        mapping.yx = rows[1][0];
        mapping.yy = rows[1][1];
        if (columns == 3) {
            mapping.x0 = rows[0][2];
            mapping.y0 = rows[1][2];
        }
    } else if (rows.size() == 3 && columns == 3 && rows[2][0] == 0.0 && rows[2][1] == 0.0 &&
               rows[2][2] == 1.0) {
        mapping.xx = rows[0][0];
        mapping.xy = rows[0][1];
        mapping.x0 = rows[0][2];
        mapping.yx = rows[1][0];
        mapping.yy = rows[1][1];
        mapping.y0 = rows[1][2];
    } else {
        return std::nullopt;
    }
    if (!(mapping.lengthFactor() > 0.0) || !std::isfinite(mapping.lengthFactor())) {
        return std::nullopt;
    }
    return mapping;
}

}  // namespace zarn::ink::host::inkml
