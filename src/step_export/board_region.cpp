/*
 * Cuts drilled discs out of a board outline in the plane and returns the pieces left, each with
 * its holes. Outline edges and circles become curves with the board on their left; their crossings
 * become vertices shared by both curves, which split them into stretches. Stretches whose
 * midpoints still bound the board are linked from vertex to vertex into loops, and the sign of a
 * loop's area tells outer loops from holes. The steps hand over their results in m_vertices and
 * m_curves, so their order in build() matters. A step that would have to decide on a distance
 * below kTol gives up, and the caller gets no answer.
 */
#include "step_export/board_region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "step_export/loop_polygons.h"
#include "step_export/region_edges.h"

namespace tobrisk::step {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTol = kRegionTolerance;
// As the kernel's cut: a piece of no more area than a square of 1 µm is no piece.
constexpr double kNoPieceArea = 1e-12;

/// A crossing of two boundaries, at a vertex shared by both.
struct Split {
    double s;  // arc length along the curve
    uint32_t vertex;
};

/// An outline edge or a disc's circle, with the crossings found on it.
struct Curve {
    // The direction matters: outline edges and discs alike run with the board on their left, which
    // is what lets their pieces join end to start.
    RegionEdge edge;
    bool closed = false;  // a whole circle, without ends of its own
    int disc = -1;        // the disc it bounds; -1 for an outline edge
    // Index into m_vertices, like to_vertex; a closed curve has no end vertices and leaves both at
    // 0.
    uint32_t from_vertex = 0;
    uint32_t to_vertex = 0;
    // In the order found until splits_are_apart() sorts them by s; kept_pieces() needs them
    // sorted.
    std::vector<Split> splits;
};

/// A stretch of a curve between two crossings (or its ends) that bounds the region.
struct Piece {
    RegionEdge edge;
    uint32_t from_vertex = 0;
    uint32_t to_vertex = 0;
    bool whole = false;  // a whole circle: a loop by itself
};

// `undecided` means that the point lies within kTol of a boundary; it makes the whole build return
// nothing.
enum class Side { inside, outside, undecided };

enum class Meeting { apart, crossing, undecided, same };

/// Where two circles meet: two crossing points, none, or too near touching to tell.
Meeting circles_meet(Point2 c1, double r1, Point2 c2, double r2, Point2 (&at)[2]) {
    const double dx = c2.x - c1.x, dy = c2.y - c1.y;
    const double d = std::hypot(dx, dy);
    // Tested before touching, since two equal circles on one centre would also pass the test for
    // an inner touch.
    if (d < kTol && std::abs(r1 - r2) < kTol) return Meeting::same;
    if (std::abs(d - (r1 + r2)) < kTol || std::abs(d - std::abs(r1 - r2)) < kTol) return Meeting::undecided;
    if (d > r1 + r2 || d < std::abs(r1 - r2)) return Meeting::apart;
    // Here d is at least kTol, so it can divide. a is the distance from c1 to the common chord and
    // h is half that chord: unit circles about (0, 0) and (1, 0) give a = 0.5, h = 0.866 and the
    // points (0.5, 0.866) and (0.5, -0.866).
    const double a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    // The floor at zero keeps a rounding error from giving the square root a negative number.
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    const double mx = c1.x + a * dx / d, my = c1.y + a * dy / d;
    at[0] = {mx - h * dy / d, my + h * dx / d};
    at[1] = {mx + h * dy / d, my - h * dx / d};
    return Meeting::crossing;
}

class RegionBuilder {
public:
    RegionBuilder(const std::vector<RegionLoop>& outline, const std::vector<DrillCircle>& discs);
    // For one call per builder: the steps append to the members, so a second call would add the
    // outline and the discs again.
    std::optional<std::vector<RegionFace>> build();

private:
    bool add_outline(const std::vector<RegionLoop>& outline);
    bool add_discs(const std::vector<DrillCircle>& discs);
    bool find_crossings();
    bool cross_disc_with_edge(size_t disc_curve, size_t edge_curve);
    /// Adds a crossing at `p` to an open or closed curve; false when it falls too near an end.
    bool add_split(size_t curve, Point2 p, uint32_t vertex, bool& on_curve);
    bool splits_are_apart();
    std::optional<std::vector<Piece>> kept_pieces();
    // `except` is the number of a disc to leave out, or -1 to test against them all.
    Side in_discs(Point2 p, int except) const;
    Side in_outline(Point2 p) const;
    std::optional<std::vector<RegionLoop>> chain(const std::vector<Piece>& pieces) const;
    std::optional<std::vector<RegionFace>> faces_of(std::vector<RegionLoop> loops) const;

    uint32_t vertex_at(Point2 p) {
        m_vertices.push_back(p);
        return static_cast<uint32_t>(m_vertices.size() - 1);
    }

    // Both inputs are held by reference, so the caller's vectors must outlive the builder.
    const std::vector<RegionLoop>& m_outline_input;
    const std::vector<DrillCircle>& m_disc_input;
    std::vector<Point2> m_vertices;
    std::vector<Curve> m_curves;  // the outline's edges, then the discs
    size_t m_outline_curves = 0;
    std::vector<size_t> m_disc_curves;  // per kept disc, its curve
    // Must stay declared before the two grids: members are initialised in this order, and the
    // grids are built from it.
    Box m_extent;
    // The grids use different ids: this one holds disc numbers, to be looked up in m_disc_curves,
    // while m_edge_grid holds indices into m_curves directly.
    BoxGrid m_disc_grid;
    BoxGrid m_edge_grid;
    std::optional<EvenOddTest> m_outline_test;
};

Box circle_box(Point2 c, double r) { return {c.x - r, c.y - r, c.x + r, c.y + r}; }

// The box starts inside out, so the first edge or disc sets it. With no input it stays that way,
// and the test at the end returns a default box instead of infinities.
Box extent_of(const std::vector<RegionLoop>& outline, const std::vector<DrillCircle>& discs) {
    const double inf = std::numeric_limits<double>::infinity();
    Box box{inf, inf, -inf, -inf};
    auto add = [&box](const Box& b) { box = {std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1), std::max(box.y1, b.y1)}; };
    for (const auto& loop : outline) {
        for (const auto& e : loop) add(edge_box(e));
    }
    for (const auto& d : discs) add(circle_box({d.x, d.y}, d.radius));
    return box.x0 <= box.x1 ? box.grown(1) : Box{};
}

size_t edge_count(const std::vector<RegionLoop>& outline) {
    size_t n = 0;
    for (const auto& loop : outline) n += loop.size();
    return n;
}

RegionBuilder::RegionBuilder(const std::vector<RegionLoop>& outline, const std::vector<DrillCircle>& discs)
    : m_outline_input(outline), m_disc_input(discs), m_extent(extent_of(outline, discs)), m_disc_grid(m_extent, discs.size()), m_edge_grid(m_extent, edge_count(outline)) {}

std::optional<std::vector<RegionFace>> RegionBuilder::build() {
    // The outline goes first so that its edges take the first places in m_curves, and the discs
    // must all be in before crossings are sought. splits_are_apart() also sorts the splits that
    // kept_pieces() walks.
    if (!add_outline(m_outline_input) || !add_discs(m_disc_input) || !find_crossings() || !splits_are_apart()) return std::nullopt;
    auto pieces = kept_pieces();
    if (!pieces) return std::nullopt;
    auto loops = chain(*pieces);
    if (!loops) return std::nullopt;
    return faces_of(std::move(*loops));
}

// Adds one closed curve per distinct disc. Each new disc is compared with the nearby ones already
// in the grid, so the first of several equal ones stays. Left in, a repeat would meet its twin as
// Meeting::same in find_crossings() and end the build.
bool RegionBuilder::add_discs(const std::vector<DrillCircle>& discs) {
    for (const DrillCircle& d : discs) {
        // A hole this small is finer than the distances the crossings are told apart by.
        if (!(d.radius > 10 * kTol)) return false;
        const Point2 c{d.x, d.y};
        bool repeated = false;
        m_disc_grid.for_each_near(circle_box(c, d.radius).grown(kTol), [&](uint32_t id) {
            const RegionEdge& other = m_curves[m_disc_curves[id]].edge;
            if (std::hypot(other.centre.x - c.x, other.centre.y - c.y) < kTol && std::abs(other.radius - d.radius) < kTol) repeated = true;
        });
        // The same hole drilled twice removes one disc.
        if (repeated) continue;
        Curve curve;
        // The circle starts at its rightmost point and turns clockwise, the reverse of an outer
        // loop, so that the board outside the disc lies on its left.
        curve.edge = {{c.x + d.radius, c.y}, {c.x + d.radius, c.y}, true, c, d.radius, -2 * kPi};
        curve.closed = true;
        // The disc's number is the size of the list before it is added; the grid id below must be
        // taken before the push_back too.
        curve.disc = static_cast<int>(m_disc_curves.size());
        m_disc_grid.insert(static_cast<uint32_t>(m_disc_curves.size()), circle_box(c, d.radius));
        m_disc_curves.push_back(m_curves.size());
        m_curves.push_back(curve);
    }
    return true;
}

// Returns false only when the crossing is too close to an end to use. A crossing beyond the ends
// returns true with on_curve false and adds no split.
bool RegionBuilder::add_split(size_t curve, Point2 p, uint32_t vertex, bool& on_curve) {
    Curve& c = m_curves[curve];
    const double s = edge_position(c.edge, p);
    const double length = edge_length(c.edge);
    on_curve = true;
    if (c.closed) {
        // A closed curve has no corner to be near, so every position is accepted; the minimum
        // keeps a rounded one from passing the full length.
        c.splits.push_back({std::min(s, length), vertex});
        return true;
    }
    // A crossing this near an end of the edge meets the outline's corner: too close to tell.
    const double full = c.edge.arc ? 2 * kPi * c.edge.radius : std::numeric_limits<double>::infinity();
    // On an arc, a point just before the start can be measured as almost a full circumference,
    // which is why the last test is needed. For a straight edge `full` is infinite and that test
    // does not apply.
    if (s < kTol || std::abs(s - length) < kTol || full - s < kTol) return false;
    if (s < 0 || s > length) {
        on_curve = false;
        return true;
    }
    c.splits.push_back({s, vertex});
    return true;
}

bool RegionBuilder::cross_disc_with_edge(size_t disc_curve, size_t edge_curve) {
    const RegionEdge& disc = m_curves[disc_curve].edge;
    const RegionEdge& edge = m_curves[edge_curve].edge;
    Point2 at[2];
    int count = 0;
    if (edge.arc) {
        // The arc's whole circle is compared here; add_split() later drops crossings that lie
        // beyond the arc's ends.
        switch (circles_meet(disc.centre, disc.radius, edge.centre, edge.radius, at)) {
        case Meeting::apart: return true;
        case Meeting::same:
        case Meeting::undecided: return false;
        case Meeting::crossing: count = 2; break;
        }
    } else {
        const double length = edge_length(edge);
        // An edge without length has no direction to divide out and encloses nothing.
        if (!(length > 0)) return true;
        const double ux = (edge.to.x - edge.from.x) / length, uy = (edge.to.y - edge.from.y) / length;
        // The centre in the edge's own frame: `along` is its distance from the start, `off` its
        // signed distance from the line. A disc of radius 2 about (5, 0) on an edge from (0, 0) to
        // (40, 0) has along = 5, off = 0 and half = 2, so it crosses at 3 and 7.
        const double along = (disc.centre.x - edge.from.x) * ux + (disc.centre.y - edge.from.y) * uy;
        const double off = (disc.centre.y - edge.from.y) * ux - (disc.centre.x - edge.from.x) * uy;
        const double r = disc.radius;
        // A circle touching the line within its ends, or nearly so, cannot be told from one crossing it.
        if (std::abs(std::abs(off) - r) < kTol && along > -kTol && along < length + kTol) return false;
        if (std::abs(off) >= r) return true;
        const double half = std::sqrt(r * r - off * off);
        for (double s : {along - half, along + half}) {
            // A circle passing through an end of the edge passes through a corner of the outline,
            // where the crossing could belong to either edge.
            if (std::abs(s) < kTol || std::abs(s - length) < kTol) return false;
            if (s > 0 && s < length) at[count++] = {edge.from.x + ux * s, edge.from.y + uy * s};
        }
    }
    for (int k = 0; k < count; ++k) {
        bool on_edge = false;
        // The number the vertex will get if it is added. It is stored only once the point proves
        // to lie on the edge, so add_split() must not add vertices itself.
        const uint32_t vertex = static_cast<uint32_t>(m_vertices.size());
        if (!add_split(edge_curve, at[k], vertex, on_edge)) return false;
        if (!on_edge) continue;
        vertex_at(at[k]);
        bool on_disc = false;
        // The result needs no check: a disc is a closed curve, for which add_split() returns true.
        add_split(disc_curve, at[k], vertex, on_disc);
    }
    return true;
}

bool RegionBuilder::find_crossings() {
    for (size_t i = 0; i < m_disc_curves.size(); ++i) {
        const size_t ci = m_disc_curves[i];
        const RegionEdge a = m_curves[ci].edge;
        const Box box = circle_box(a.centre, a.radius).grown(kTol);
        bool decided = true;
        m_disc_grid.for_each_near(box, [&](uint32_t j) {
            // Each pair is handled once, from its lower number, which also keeps a disc from
            // meeting itself. The visit cannot be stopped early, so after a failure the remaining
            // calls just return.
            if (j <= i || !decided) return;
            const size_t cj = m_disc_curves[j];
            const RegionEdge& b = m_curves[cj].edge;
            Point2 at[2];
            switch (circles_meet(a.centre, a.radius, b.centre, b.radius, at)) {
            case Meeting::apart: return;
            case Meeting::same:
            case Meeting::undecided: decided = false; return;
            case Meeting::crossing: break;
            }
            for (const Point2& p : at) {
                // Both circles get the same vertex number; chain() joins pieces by number and does
                // not compare coordinates.
                const uint32_t vertex = vertex_at(p);
                bool on = false;
                add_split(ci, p, vertex, on);
                add_split(cj, p, vertex, on);
            }
        });
        // The ids in the edge grid are curve indices, so `e` goes in as it is.
        m_edge_grid.for_each_near(box, [&](uint32_t e) {
            if (decided && !cross_disc_with_edge(ci, e)) decided = false;
        });
        if (!decided) return false;
    }
    return true;
}

// Sorts the splits of each curve and refuses any two closer than kTol. Three circles through one
// point end here, since the crossings with the other two fall together on a circle.
bool RegionBuilder::splits_are_apart() {
    for (Curve& c : m_curves) {
        if (c.splits.empty()) continue;
        std::sort(c.splits.begin(), c.splits.end(), [](const Split& a, const Split& b) { return a.s < b.s; });
        for (size_t k = 1; k < c.splits.size(); ++k) {
            if (c.splits[k].s - c.splits[k - 1].s < kTol) return false;
        }
        // The gap across the circle's start, from the last split round to the first. A single
        // split gives the full circumference.
        if (c.closed && c.splits.front().s + edge_length(c.edge) - c.splits.back().s < kTol) return false;
    }
    return true;
}

// A single disc around the point is enough for `inside`, but a boundary within kTol overrides
// that, whichever disc is visited first.
Side RegionBuilder::in_discs(Point2 p, int except) const {
    Side side = Side::outside;
    m_disc_grid.for_each_near({p.x, p.y, p.x, p.y}, [&](uint32_t id) {
        if (static_cast<int>(id) == except || side == Side::undecided) return;
        const RegionEdge& d = m_curves[m_disc_curves[id]].edge;
        const double dist = std::hypot(p.x - d.centre.x, p.y - d.centre.y);
        if (std::abs(dist - d.radius) < kTol) side = Side::undecided;
        else if (dist < d.radius) side = Side::inside;
    });
    return side;
}

// The search box is grown by kTol so that an edge just beside the point is found before the
// even-odd test is trusted with it.
Side RegionBuilder::in_outline(Point2 p) const {
    bool near = false;
    m_edge_grid.for_each_near(Box{p.x, p.y, p.x, p.y}.grown(kTol), [&](uint32_t id) {
        if (!near && distance_to_edge(p, m_curves[id].edge) < kTol) near = true;
    });
    if (near) return Side::undecided;
    return m_outline_test->inside(p) ? Side::inside : Side::outside;
}

// Splits every curve at its crossings and keeps the stretches that bound the remaining board. With
// a disc of radius 2 about (5, 0) on the bottom edge of a 40 by 10 board, the edge gives 0 to 3, 3
// to 7 and 7 to 40. The middle one has its midpoint in the disc and goes; of the circle, only the
// half through (5, 2) stays.
std::optional<std::vector<Piece>> RegionBuilder::kept_pieces() {
    std::vector<Piece> kept;
    for (const Curve& c : m_curves) {
        const double length = edge_length(c.edge);
        const double turn = c.edge.sweep > 0 ? 1 : -1;
        // The stretches between crossings, each with its ends' arc positions and vertices.
        struct Stretch {
            double s0, s1;
            uint32_t v0, v1;
        };
        std::vector<Stretch> stretches;
        if (c.closed && c.splits.empty()) {
            // The vertex numbers are fillers: a whole circle skips the vertex lookup below, and
            // m_vertices may be empty.
            stretches.push_back({0, length, 0, 0});
        } else if (c.closed) {
            for (size_t k = 0; k < c.splits.size(); ++k) {
                const Split& a = c.splits[k];
                const Split& b = c.splits[(k + 1) % c.splits.size()];
                // The last stretch runs on past the circle's start, so a full length is added to
                // keep s1 above s0. With a length of 12.566 and splits at 2 and 8, it goes from 8
                // to 14.566 and its midpoint is 11.283.
                stretches.push_back({a.s, k + 1 < c.splits.size() ? b.s : b.s + length, a.vertex, b.vertex});
            }
        } else {
            double s = 0;
            uint32_t v = c.from_vertex;
            for (const Split& split : c.splits) {
                stretches.push_back({s, split.s, v, split.vertex});
                s = split.s;
                v = split.vertex;
            }
            stretches.push_back({s, length, v, c.to_vertex});
        }
        const bool whole = c.closed && c.splits.empty();
        for (const Stretch& st : stretches) {
            // No boundary crosses a stretch between its ends, so one point speaks for all of it,
            // and the middle is the farthest along it from both crossings.
            const Point2 mid = edge_point(c.edge, (st.s0 + st.s1) / 2);
            // The curve's own disc is left out, because the midpoint lies on that circle and would
            // come back undecided.
            const Side discs = in_discs(mid, c.disc);
            if (discs == Side::undecided) return std::nullopt;
            if (discs == Side::inside) continue;
            // Only disc stretches are tested against the outline; an outline stretch lies on it,
            // and in_outline() could not decide.
            if (c.disc >= 0) {
                const Side outline = in_outline(mid);
                if (outline == Side::undecided) return std::nullopt;
                if (outline == Side::outside) continue;
            }
            Piece piece;
            piece.edge = c.edge;
            piece.whole = whole;
            if (!whole) {
                piece.edge.from = m_vertices[st.v0];
                piece.edge.to = m_vertices[st.v1];
                // The piece turns by its share of the circle in the curve's own direction: a
                // stretch of 6.283 on a disc of radius 2 has a sweep of -3.142.
                if (c.edge.arc) piece.edge.sweep = turn * (st.s1 - st.s0) / c.edge.radius;
                piece.from_vertex = st.v0;
                piece.to_vertex = st.v1;
            }
            kept.push_back(piece);
        }
    }
    return kept;
}

// Links pieces into loops by their vertex numbers. In a board with corners 0 to 3 and a disc
// crossing the bottom edge at vertices 4 and 5, the pieces 0 to 4, 4 to 5 and 5 to 1 follow one
// another, the middle one being the disc's arc.
std::optional<std::vector<RegionLoop>> RegionBuilder::chain(const std::vector<Piece>& pieces) const {
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> leaving(m_vertices.size(), kNone);
    // Not read while walking: it refuses a second piece arriving at a vertex, so two walks cannot
    // run into the same loop.
    std::vector<uint32_t> arriving(m_vertices.size(), kNone);
    std::vector<RegionLoop> loops;
    for (uint32_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.whole) {
            loops.push_back({p.edge});
            continue;
        }
        // Where the boundary meets itself at a point, the way on is not one edge: the kernel decides.
        if (leaving[p.from_vertex] != kNone || arriving[p.to_vertex] != kNone) return std::nullopt;
        leaving[p.from_vertex] = i;
        arriving[p.to_vertex] = i;
    }
    std::vector<bool> used(pieces.size(), false);
    for (uint32_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].whole || used[i]) continue;
        RegionLoop loop;
        uint32_t at = i;
        while (!used[at]) {
            used[at] = true;
            loop.push_back(pieces[at].edge);
            at = leaving[pieces[at].to_vertex];
            // A piece that nothing follows leaves the boundary open, so no region can be given.
            if (at == kNone) return std::nullopt;
        }
        if (at != i) return std::nullopt;
        loops.push_back(std::move(loop));
    }
    return loops;
}

// The loop must have at least one edge, as front() is read first; the loops from chain() do.
Box loop_box(const RegionLoop& loop) {
    Box box = edge_box(loop.front());
    for (const auto& e : loop) {
        const Box b = edge_box(e);
        box = {std::min(box.x0, b.x0), std::min(box.y0, b.y0), std::max(box.x1, b.x1), std::max(box.y1, b.y1)};
    }
    return box;
}

// Builds a new even-odd test over all the loop's edges on each call, so the cost grows with the
// loop.
bool loop_contains(const RegionLoop& loop, Point2 p) {
    std::vector<const RegionEdge*> edges;
    edges.reserve(loop.size());
    for (const auto& e : loop) edges.push_back(&e);
    return EvenOddTest(edges).inside(p);
}

std::optional<std::vector<RegionFace>> RegionBuilder::faces_of(std::vector<RegionLoop> loops) const {
    std::vector<RegionFace> faces;
    std::vector<RegionLoop> holes;
    for (auto& loop : loops) {
        // Because the board lies on the left of every edge, outer loops have positive areas and
        // holes negative ones. Loops between the two limits are slivers and are dropped.
        const double area = region_loop_area(loop);
        if (area > kNoPieceArea) faces.push_back({std::move(loop), {}, area});
        else if (area < -kNoPieceArea) holes.push_back(std::move(loop));
    }
    // No loops at all means that the discs took everything, a valid empty answer. Holes without an
    // outer loop contradict each other, so there is no answer.
    if (faces.empty()) return holes.empty() ? std::optional(std::vector<RegionFace>{}) : std::nullopt;
    std::sort(faces.begin(), faces.end(), [](const RegionFace& a, const RegionFace& b) { return a.area > b.area; });
    BoxGrid grid(m_extent, faces.size());
    std::vector<Box> boxes;
    for (uint32_t f = 0; f < faces.size(); ++f) {
        boxes.push_back(loop_box(faces[f].outer));
        grid.insert(f, boxes.back());
    }
    // Loops never cross, so the pieces whose outer loops hold a hole nest: the smallest is the
    // hole's own. Tried from the smallest, the last one left needs no test.
    for (auto& hole : holes) {
        const Point2 p = hole.front().from;
        std::vector<uint32_t> around;
        grid.for_each_near({p.x, p.y, p.x, p.y}, [&](uint32_t f) {
            if (boxes[f].contains({p.x, p.y, p.x, p.y})) around.push_back(f);
        });
        std::sort(around.begin(), around.end(), [&](uint32_t a, uint32_t b) { return faces[a].area < faces[b].area; });
        std::optional<uint32_t> owner;
        for (size_t k = 0; k < around.size() && !owner; ++k) {
            if (k + 1 == around.size() || loop_contains(faces[around[k]].outer, p)) owner = around[k];
        }
        if (!owner) return std::nullopt;
        // A hole's area is negative, so adding it takes the hole off the face.
        faces[*owner].area += region_loop_area(hole);
        faces[*owner].holes.push_back(std::move(hole));
    }
    // Sorted again because the holes have changed the areas: a 400 mm² outer loop with a 366.6 mm²
    // hole counts as 33.4.
    std::stable_sort(faces.begin(), faces.end(), [](const RegionFace& a, const RegionFace& b) { return a.area > b.area; });
    return faces;
}

bool RegionBuilder::add_outline(const std::vector<RegionLoop>& outline) {
    for (size_t l = 0; l < outline.size(); ++l) {
        RegionLoop loop = outline[l];
        if (loop.empty()) return false;
        for (size_t k = 0; k < loop.size(); ++k) {
            // Compared exactly, because only each edge's start is stored as a vertex and the edge
            // before it must end at that very point.
            const Point2 end = loop[k].to, next = loop[(k + 1) % loop.size()].from;
            if (end.x != next.x || end.y != next.y) return false;
        }
        // The outer loop runs counter-clockwise and the cut-outs clockwise, so that the board
        // lies to the left of every edge.
        const double area = region_loop_area(loop);
        if (!(std::abs(area) > kNoPieceArea)) return false;
        // True when the loop runs the wrong way for its place. A cut-out of 5 by 3 given
        // counter-clockwise has area +15 and is turned; both the order of the edges and each edge
        // must be reversed for the ends to meet again.
        if ((l == 0) != (area > 0)) {
            std::reverse(loop.begin(), loop.end());
            for (auto& e : loop) e = reversed(e);
        }
        // One edge can close a loop only as a full circle. It becomes a closed curve without
        // vertices, so a disc may cross it at any point, even its start.
        if (loop.size() == 1) {
            if (!loop[0].arc) return false;
            Curve c;
            c.edge = loop[0];
            c.closed = true;
            m_curves.push_back(c);
            continue;
        }
        const uint32_t base = static_cast<uint32_t>(m_vertices.size());
        for (const auto& e : loop) vertex_at(e.from);
        for (size_t k = 0; k < loop.size(); ++k) {
            Curve c;
            c.edge = loop[k];
            c.from_vertex = base + static_cast<uint32_t>(k);
            // The remainder leads the last edge back to the loop's first vertex: with base 4 and
            // four edges it runs from 7 to 4.
            c.to_vertex = base + static_cast<uint32_t>((k + 1) % loop.size());
            m_curves.push_back(c);
        }
    }
    m_outline_curves = m_curves.size();
    std::vector<const RegionEdge*> edges;
    for (size_t i = 0; i < m_outline_curves; ++i) {
        edges.push_back(&m_curves[i].edge);
        // The id is the curve's index, which holds because discs are added only after this. The
        // box is grown so that circles passing within kTol are still compared.
        m_edge_grid.insert(static_cast<uint32_t>(i), edge_box(m_curves[i].edge).grown(kTol));
    }
    m_outline_test.emplace(edges);
    return m_outline_curves > 0;
}

}  // namespace

RegionLoop region_loop(const LoopPlan& plan) {
    RegionLoop loop;
    if (plan.full_circle) {
        const double r = std::hypot(plan.circle_start.x - plan.circle_centre.x, plan.circle_start.y - plan.circle_centre.y);
        loop.push_back({plan.circle_start, plan.circle_start, true, plan.circle_centre, r, 2 * kPi});
        return loop;
    }
    const size_t n = plan.vertices.size();
    // The empty loop returned here makes add_outline() refuse the outline, so board_region() gives
    // no answer.
    if (plan.segments.size() != n) return loop;  // not closed
    for (size_t i = 0; i < n; ++i) {
        RegionEdge e;
        e.from = plan.vertices[i];
        e.to = plan.vertices[(i + 1) % n];
        if (const auto& mid = plan.segments[i].arc_middle) {
            // The circle through the ends and the middle point.
            const Point2 a = e.from, b = *mid, c = e.to;
            // Four times the signed area of the triangle a, b, c: positive when they run
            // counter-clockwise, and zero when they lie on a line, where no circle exists and the
            // edge stays straight.
            const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
            if (std::abs(d) > 0) {
                const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
                e.centre = {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d, (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
                e.radius = std::hypot(a.x - e.centre.x, a.y - e.centre.y);
                e.arc = true;
                // The turn through the middle point: counter-clockwise when a, b, c run that way.
                e.sweep = d > 0 ? 1 : -1;
                // Until now the sweep holds only the direction, which edge_position() needs along
                // with the centre and radius to measure from a to c. For an arc from (10, 5) to
                // (5, 10) about (5, 5) the position is 7.854, and divided by the radius 5 it gives
                // a sweep of 1.571.
                e.sweep *= edge_position(e, c) / e.radius;
            }
        }
        loop.push_back(e);
    }
    return loop;
}

// Reversing a loop flips the sign of the sum; add_outline() uses that to orient loops and
// faces_of() to tell outer loops from holes.
double region_loop_area(const RegionLoop& loop) {
    double area = 0;
    for (const auto& e : loop) area += edge_area_term(e);
    return area;
}

// The builder lives only for this call, which keeps its references to both arguments valid.
std::optional<std::vector<RegionFace>> board_region(const std::vector<RegionLoop>& outline, const std::vector<DrillCircle>& discs) {
    RegionBuilder builder(outline, discs);
    return builder.build();
}

}  // namespace tobrisk::step
