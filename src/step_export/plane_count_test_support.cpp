/*
 * Measures what remains of a board outside a set of discs by cutting it along vertical lines. At
 * each sampled x the discs' chords are taken out of the board's intervals; the area sums the
 * lengths left, while the piece count marks raster cells in them and flood-fills the marked cells.
 * Both sample at column centres, so narrower columns or smaller cells give a closer result.
 */
#include "step_export/plane_count_test_support.h"

#include <algorithm>
#include <cmath>

namespace tobrisk::testing {
namespace {

/// The spans at x less the discs.
std::vector<std::pair<double, double>> open_spans(double x, const BoardSpans& spans, const std::vector<Disc>& discs) {
    std::vector<std::pair<double, double>> covered;
    for (const auto& [cx, cy, r] : discs) {
        const double off = x - cx;
        // A line that only touches a disc covers nothing. With radius 5 and offset 3 the half
        // chord is 4.
        if (std::abs(off) < r) {
            const double half = std::sqrt(r * r - off * off);
            covered.emplace_back(cy - half, cy + half);
        }
    }
    // The sweep below needs chords by ascending lower end: it keeps one position and stops at the
    // first chord beyond the span.
    std::sort(covered.begin(), covered.end());
    std::vector<std::pair<double, double>> out;
    for (auto [lo, hi] : spans(x)) {
        // Everything below `at` is settled. Span 0 to 10 with chords 1 to 4 and 3 to 6 leaves 0 to
        // 1 and 6 to 10.
        double at = lo;
        for (const auto& [c0, c1] : covered) {
            if (c1 <= at) continue;
            if (c0 >= hi) break;
            if (c0 > at) out.emplace_back(at, c0);
            at = std::max(at, c1);
        }
        if (at < hi) out.emplace_back(at, hi);
    }
    return out;
}

}  // namespace

double area_outside_discs(double x0, double x1, const BoardSpans& spans, const std::vector<Disc>& discs, int columns) {
    const double dx = (x1 - x0) / columns;
    double area = 0;
    for (int i = 0; i < columns; ++i) {
        for (const auto& [lo, hi] : open_spans(x0 + (i + 0.5) * dx, spans, discs)) area += (hi - lo) * dx;
    }
    return area;
}

size_t pieces_outside_discs(std::array<double, 4> box, double cell, const BoardSpans& spans, const std::vector<Disc>& discs, size_t least) {
    const auto [x0, y0, x1, y1] = box;
    const size_t columns = static_cast<size_t>(std::ceil((x1 - x0) / cell));
    const size_t rows = static_cast<size_t>(std::ceil((y1 - y0) / cell));
    // 0 is closed, 1 open, 2 open and already taken by a piece.
    std::vector<char> open(columns * rows, 0);
    for (size_t c = 0; c < columns; ++c) {
        for (const auto& [lo, hi] : open_spans(x0 + (c + 0.5) * cell, spans, discs)) {
            for (size_t r = 0; r < rows; ++r) {
                const double y = y0 + (r + 0.5) * cell;
                if (y > lo && y < hi) open[r * columns + c] = 1;
            }
        }
    }
    size_t pieces = 0;
    std::vector<size_t> stack;
    for (size_t start = 0; start < open.size(); ++start) {
        if (open[start] != 1) continue;
        size_t cells = 0;
        stack.push_back(start);
        // Marked when pushed, so no cell is stacked or counted twice.
        open[start] = 2;
        while (!stack.empty()) {
            const size_t at = stack.back();
            stack.pop_back();
            ++cells;
            const size_t c = at % columns, r = at / columns;
            // At the raster's edge a neighbour is replaced by the cell itself, which is already 2
            // and is skipped.
            const size_t next[4] = {c > 0 ? at - 1 : at, c + 1 < columns ? at + 1 : at, r > 0 ? at - columns : at, r + 1 < rows ? at + columns : at};
            for (size_t n : next) {
                if (open[n] == 1) {
                    open[n] = 2;
                    stack.push_back(n);
                }
            }
        }
        if (cells >= least) ++pieces;
    }
    return pieces;
}

}  // namespace tobrisk::testing
