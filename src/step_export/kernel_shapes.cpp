/*
 * Builds the board's geometry with OpenCASCADE: loops become wires, wires become planar faces in z
 * = 0, and faces become solids swept along z. Inner boundaries known to be clear are simply added
 * to a face, while discs that overlap or cross a loop go through a boolean cut, either on the face
 * itself or on a small frame around the group. Orientation ties the steps together: outer wires
 * run counter-clockwise and inner ones clockwise, and adding a wire to a face does not turn it.
 * Kernel exceptions raised while a wire, face or solid is built come back as error results, and
 * the measuring functions answer 0 or false instead. No state is kept between calls.
 */
#include "step_export/kernel_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <Bnd_Box.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_Circle.hxx>
#include <GProp_GProps.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

namespace tobrisk::step {
namespace {

gp_Pnt at(Point2 p) { return gp_Pnt(p.x, p.y, 0); }

/// The analyser's findings in plain words; the enum name for the rarer ones.
std::string status_text(BRepCheck_Status status) {
    switch (status) {
    case BRepCheck_NotClosed: return "This wire is not closed.";
    case BRepCheck_EmptyWire: return "This wire is empty.";
    case BRepCheck_SelfIntersectingWire: return "This wire intersects itself.";
    case BRepCheck_IntersectingWires: return "Two boundaries of the face intersect.";
    case BRepCheck_InvalidImbricationOfWires: return "A boundary lies outside the outer boundary or inside another one.";
    case BRepCheck_RedundantWire: return "Two boundaries of the face are the same.";
    case BRepCheck_BadOrientationOfSubshape: return "A boundary of the face runs the wrong way.";
    case BRepCheck_NotConnected: return "The edges of a wire are not connected.";
    default: {
        std::ostringstream text;
        BRepCheck::Print(status, text);
        // The printed name can end in a line break, which would split the sentence below, so
        // trailing breaks and blanks are stripped.
        std::string s = text.str();
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return "The face is not valid (" + s + ").";
    }
    }
}

// A sub-shape without findings still lists BRepCheck_NoError, so that entry is passed over instead
// of being taken for a problem.
std::optional<BRepCheck_Status> first_problem(const BRepCheck_ListOfStatus& list) {
    for (BRepCheck_Status s : list) {
        if (s != BRepCheck_NoError) return s;
    }
    return std::nullopt;
}

// The kernel's analyser read through a null curve on a loop reaching 1e308 mm, and its cut of a
// hole crossing an outline circle 1e9 mm across, or of two overlapping holes 1e10 mm wide,
// never ended: everything it is given stays within the model's reach.
Bnd_Box shape_box(const TopoDS_Shape& shape) {
    Bnd_Box box;
    // Standard_False measures the geometry itself and ignores a triangulation. The box also
    // carries the shape's tolerance as a gap, so its limits lie slightly outside the exact ones.
    BRepBndLib::Add(shape, box, Standard_False);
    return box;
}

// Only x and y are tested, because the wires and discs measured here lie in z = 0. A void box has
// to be answered first: Get throws on it, and a shape without points has nothing out of reach.
bool box_within_model_reach(const Bnd_Box& box) {
    if (box.IsVoid()) return true;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return within_model_reach(x0) && within_model_reach(y0) && within_model_reach(x1) && within_model_reach(y1);
}

/// The first finding of the analyser on the face or on any of its wires, edges and vertices.
std::optional<std::string> face_problem(const TopoDS_Face& face) {
    // The search goes from the face down to its wires, edges and vertices and stops at the first
    // finding, so the user gets one message even when a single defect shows up at several levels.
    BRepCheck_Analyzer analyzer(face);
    if (analyzer.IsValid()) return std::nullopt;
    if (auto r = analyzer.Result(face); !r.IsNull()) {
        if (auto s = first_problem(r->Status())) return status_text(*s);
    }
    for (TopAbs_ShapeEnum kind : {TopAbs_WIRE, TopAbs_EDGE, TopAbs_VERTEX}) {
        for (TopExp_Explorer ex(face, kind); ex.More(); ex.Next()) {
            Handle(BRepCheck_Result) r = analyzer.Result(ex.Current());
            if (r.IsNull()) continue;
            if (auto s = first_problem(r->Status())) return status_text(*s);
            // An edge or vertex can be sound by itself and wrong only in relation to this face, so
            // the findings recorded against the face are read as well.
            if (r->IsStatusOnShape(face)) {
                if (auto s = first_problem(r->StatusOnShape(face))) return status_text(*s);
            }
        }
    }
    // The analyser has already called the face invalid, so a failure is reported even when none of
    // the lists read above names it.
    return std::string("The face is not valid.");
}

// Joins two existing vertices by a line, or by the arc through `middle` when there is one.
// `from_at` and `to_at` must be the positions of `from` and `to`: the arc is computed from the
// points, and the kernel then has to find both vertices on that curve.
Result<TopoDS_Edge> make_edge(const TopoDS_Vertex& from, const TopoDS_Vertex& to, const std::optional<Point2>& middle,
                              Point2 from_at, Point2 to_at) {
    if (!middle) {
        BRepBuilderAPI_MakeEdge edge(from, to);
        if (!edge.IsDone()) return make_error("Straight edge could not be built");
        return edge.Edge();
    }
    // Three points on one line define no circle; IsDone is then false and the loop fails instead
    // of silently getting a straight edge.
    GC_MakeArcOfCircle arc(at(from_at), at(*middle), at(to_at));
    if (!arc.IsDone()) return make_error("Arc edge could not be built");
    BRepBuilderAPI_MakeEdge edge(arc.Value(), from, to);
    if (!edge.IsDone()) return make_error("Arc edge could not be built");
    return edge.Edge();
}

}  // namespace

// Both a null and an empty message fall back to the type name, so the user does not get a blank
// error.
std::string kernel_failure_text(const Standard_Failure& f) {
    const char* message = f.GetMessageString();
    return message && *message ? message : f.DynamicType()->Name();
}

// A full circle is made by revolving one vertex; other loops are put together edge by edge from
// shared vertices. The first edge that fails ends the loop with its error, so a partly built wire
// is not handed out.
Result<TopoDS_Wire> make_loop_wire(const LoopPlan& plan) {
    try {
        if (plan.full_circle) {
            TopoDS_Vertex start = BRepBuilderAPI_MakeVertex(at(plan.circle_start));
            // The full turn about +z sweeps the vertex into a circular edge running
            // counter-clockwise seen from above. The radius is not passed on its own: it is the
            // distance from circle_start to circle_centre.
            BRepPrimAPI_MakeRevol revol(start, gp_Ax1(at(plan.circle_centre), gp_Dir(0, 0, 1)), 2 * std::numbers::pi);
            if (!revol.IsDone()) return make_error("Circle could not be built");
            BRepBuilderAPI_MakeWire wire;
            for (TopExp_Explorer ex(revol.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) wire.Add(TopoDS::Edge(ex.Current()));
            if (!wire.IsDone()) return make_error("Circle could not be built");
            return wire.Wire();
        }
        std::vector<TopoDS_Vertex> vertices;
        vertices.reserve(plan.vertices.size());
        for (Point2 p : plan.vertices) vertices.push_back(BRepBuilderAPI_MakeVertex(at(p)));
        // Consecutive edges share their vertex objects, so the wire is put together directly:
        // the wire maker would search every vertex so far for each new edge's free end, which
        // made an outline's cost grow with the square of its points.
        BRep_Builder builder;
        TopoDS_Wire wire;
        builder.MakeWire(wire);
        const size_t n = vertices.size();
        for (size_t i = 0; i < plan.segments.size(); ++i) {
            // The last segment wraps round to the first vertex: with 4 points, segment 3 joins
            // vertex 3 to vertex 0.
            const size_t j = (i + 1) % n;
            auto edge = make_edge(vertices[i], vertices[j], plan.segments[i].arc_middle, plan.vertices[i], plan.vertices[j]);
            if (!edge) return edge.error();
            builder.Add(wire, *edge);
        }
        // The low-level builder does not work out whether the wire closes, so the flag is set by
        // hand. With 4 points, 4 segments lead back to vertex 0 and the wire is closed; 3 segments
        // end at vertex 3 and leave it open.
        wire.Closed(plan.segments.size() == n);
        return wire;
    } catch (const Standard_Failure& f) {
        return make_error(kernel_failure_text(f));
    }
}

Result<TopoDS_Wire> make_hole_wire(double x, double y, double radius) {
    LoopPlan plan;
    plan.full_circle = true;
    plan.circle_centre = {x, y};
    // The start point fixes the radius: a hole of radius 0.5 about (10, 5) starts at (10.5, 5).
    plan.circle_start = {x + radius, y};
    auto wire = make_loop_wire(plan);
    if (!wire) return wire;
    // The revolved circle runs counter-clockwise, but an inner boundary has to run against the
    // outer one to bound a hole, so it is handed back reversed.
    return TopoDS::Wire(wire->Reversed());
}

Result<std::vector<TopoDS_Wire>> make_outline_wires(const std::vector<PlannedLoop>& plans) {
    std::vector<TopoDS_Wire> wires;
    wires.reserve(plans.size());
    for (const PlannedLoop& loop : plans) {
        auto wire = make_loop_wire(loop.plan);
        if (!wire) return wire.error();
        // Reversing flips only the orientation; the edges and their curves stay the same. The plan
        // has already decided which loops need it, and the result keeps one wire per plan at the
        // same index.
        wires.push_back(loop.reverse ? TopoDS::Wire(wire->Reversed()) : *wire);
    }
    return wires;
}

Result<TopoDS_Face> make_checked_face(const std::vector<TopoDS_Wire>& wires, bool analyse) {
    if (wires.empty()) return make_error("This wire is empty.");
    try {
        // The boxes of all wires are joined before any face is made, so one cut-out that lies too
        // far out refuses the whole outline.
        Bnd_Box reach;
        for (const auto& wire : wires) reach.Add(shape_box(wire));
        if (!box_within_model_reach(reach)) return make_error(past_model_reach("The outline"));
        // The last argument lets the kernel turn the outer wire round if it would otherwise bound
        // the infinite rest of the plane. The wires added after it get no such correction and must
        // already run clockwise.
        BRepBuilderAPI_MakeFace maker(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), wires.front(), Standard_True);
        if (!maker.IsDone()) return make_error("The boundary does not make a planar face.");
        for (size_t i = 1; i < wires.size(); ++i) maker.Add(wires[i]);
        if (!maker.IsDone()) return make_error("The boundaries do not make a planar face.");
        TopoDS_Face face = maker.Face();
        if (!analyse) return face;
        if (auto problem = face_problem(face)) return make_error(*problem);
        return face;
    } catch (const Standard_Failure& f) {
        return make_error(kernel_failure_text(f));
    }
}

// Nothing here tests that the wires are clear of each other and of the boundaries; the caller must
// know it beforehand. They are added as oriented, so they must run clockwise, as make_hole_wire
// makes them. With no wires the given face is returned.
Result<TopoDS_Face> add_clear_inner_wires(const TopoDS_Face& face, const std::vector<TopoDS_Wire>& wires) {
    if (wires.empty()) return face;
    try {
        BRepBuilderAPI_MakeFace maker(face);
        for (const auto& wire : wires) maker.Add(wire);
        if (!maker.IsDone()) return make_error("The holes do not fit the board face.");
        return maker.Face();
    } catch (const Standard_Failure& f) {
        return make_error(kernel_failure_text(f));
    }
}

namespace {

// Each edge runs from its own `from` to the `from` of the next edge, so a corner has one vertex
// that both neighbours use. The vertices are therefore all made in a first pass. Exceptions pass
// through to make_region_face, which catches them.
Result<TopoDS_Wire> make_region_wire(const RegionLoop& loop) {
    BRep_Builder builder;
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    std::vector<TopoDS_Vertex> vertices;
    vertices.reserve(loop.size());
    for (const RegionEdge& e : loop) {
        if (!within_model_reach(e.from.x) || !within_model_reach(e.from.y)) return make_error(past_model_reach("The outline"));
        vertices.push_back(BRepBuilderAPI_MakeVertex(at(e.from)));
    }
    for (size_t i = 0; i < loop.size(); ++i) {
        const RegionEdge& e = loop[i];
        const TopoDS_Vertex& from = vertices[i];
        const TopoDS_Vertex& to = vertices[(i + 1) % loop.size()];
        if (!e.arc) {
            BRepBuilderAPI_MakeEdge edge(from, to);
            if (!edge.IsDone()) return make_error("Straight edge could not be built");
            builder.Add(wire, edge.Edge());
            continue;
        }
        // The ends of an arc can lie near the origin while its circle does not: a very flat arc
        // has a distant centre and a huge radius. The circle is what the kernel computes with, so
        // it is tested too.
        if (!within_model_reach(e.centre.x) || !within_model_reach(e.centre.y) || !within_model_reach(e.radius)) {
            return make_error(past_model_reach("The outline"));
        }
        // The circle's parameter runs the arc's way, so the edge goes from `from` to `to`.
        const gp_Dir normal(0, 0, e.sweep > 0 ? 1 : -1);
        // The circle's x axis points at the start of the arc, so parameter 0 is `from` and
        // parameter |sweep| is the end. For a sweep of −π/2 from (1, 0) about the origin the
        // normal is −z, and parameter π/2 lies at (0, −1), a quarter turn clockwise.
        const gp_Dir start(e.from.x - e.centre.x, e.from.y - e.centre.y, 0);
        Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(at(e.centre), normal, start), e.radius);
        const double turn = std::abs(e.sweep);
        // A loop of one edge comes back to its own start vertex. The kernel compares the curve at
        // 0 and at `turn` with the two vertices, so a sweep that does not end at the next edge's
        // `from` fails below.
        BRepBuilderAPI_MakeEdge edge = loop.size() == 1 ? BRepBuilderAPI_MakeEdge(circle, from, from, 0, turn)
                                                          : BRepBuilderAPI_MakeEdge(circle, from, to, 0, turn);
        if (!edge.IsDone()) return make_error("Arc edge could not be built");
        builder.Add(wire, edge.Edge());
    }
    // The last edge ends at vertex 0 through the wrap-around index, so the wire can be marked
    // closed without a test.
    wire.Closed(true);
    return wire;
}

}  // namespace

Result<TopoDS_Face> make_region_face(const RegionFace& piece) {
    try {
        auto outer = make_region_wire(piece.outer);
        if (!outer) return outer.error();
        BRepBuilderAPI_MakeFace maker(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), *outer, Standard_True);
        if (!maker.IsDone()) return make_error("The boundary does not make a planar face.");
        for (const RegionLoop& hole : piece.holes) {
            // Holes keep the direction in which their edges are listed; they must already run
            // against the outer loop, since adding them does not turn them.
            auto wire = make_region_wire(hole);
            if (!wire) return wire.error();
            maker.Add(*wire);
        }
        if (!maker.IsDone()) return make_error("The boundaries do not make a planar face.");
        return maker.Face();
    } catch (const Standard_Failure& f) {
        return make_error(kernel_failure_text(f));
    }
}

// One vertex stands for the whole wire, which is enough only when the wire does not cross the
// face's boundary. A point within 1e-7 of a boundary counts as on it, not inside, and a wire
// without vertices answers false.
std::vector<bool> wires_inside(const TopoDS_Face& face, const std::vector<TopoDS_Wire>& wires) {
    std::vector<bool> inside(wires.size(), false);
    for (size_t i = 0; i < wires.size(); ++i) {
        TopExp_Explorer vertex(wires[i], TopAbs_VERTEX);
        if (!vertex.More()) continue;
        BRepClass_FaceClassifier classifier(face, BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current())), 1e-7);
        inside[i] = classifier.State() == TopAbs_IN;
    }
    return inside;
}

Result<TopoDS_Shape> extrude_face(const TopoDS_Face& face, double height) {
    try {
        BRepPrimAPI_MakePrism prism(face, gp_Vec(0, 0, height));
        if (!prism.IsDone()) return make_error("The face could not be extruded.");
        // Each edge's curve on each of its planes, made once: the STEP translator and the volume
        // measure asked the kernel for them again and again, and it projects them anew each time.
        for (TopExp_Explorer f(prism.Shape(), TopAbs_FACE); f.More(); f.Next()) {
            // The curves are stored in the edges of the solid that is returned, so later readers
            // find them there. The call acts on planes only; the curved walls swept from arcs are
            // left as they are.
            const TopoDS_Face& side = TopoDS::Face(f.Current());
            for (TopExp_Explorer e(side, TopAbs_EDGE); e.More(); e.Next()) BRepLib::BuildPCurveForEdgeOnPlane(TopoDS::Edge(e.Current()), side);
        }
        return prism.Shape();
    } catch (const Standard_Failure& f) {
        return make_error(kernel_failure_text(f));
    }
}

// Three sweeps build the box: the corner becomes an edge along x, the edge a face along y, the
// face a solid along z. A 4 × 2 × 1 box starts at (−2, −1, 0) and ends at (2, 1, 1), so it is
// centred in x and y but stands on z = 0.
Result<TopoDS_Shape> make_centred_box(double length, double width, double height) {
    try {
        TopoDS_Vertex corner = BRepBuilderAPI_MakeVertex(gp_Pnt(-length / 2, -width / 2, 0));
        TopoDS_Shape edge = BRepPrimAPI_MakePrism(corner, gp_Vec(length, 0, 0)).Shape();
        TopoDS_Shape face = BRepPrimAPI_MakePrism(edge, gp_Vec(0, width, 0)).Shape();
        return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, height)).Shape();
    } catch (const Standard_Failure& f) {
        return make_error(kernel_failure_text(f));
    }
}

double face_area(const TopoDS_Face& face) {
    try {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(face, props);
        // The mass at unit density is the area, and its sign is dropped. A value that is not
        // finite becomes 0, which lies below kNoArea, so cut_holes discards such a piece.
        return std::isfinite(props.Mass()) ? std::abs(props.Mass()) : 0;
    } catch (const Standard_Failure&) {
        return 0;
    }
}

bool has_volume(const TopoDS_Shape& shape) {
    try {
        if (shape.IsNull()) return false;
        GProp_GProps props;
        BRepGProp::VolumeProperties(shape, props);
        // The sign counts here, unlike in face_area: a solid whose faces point inwards measures a
        // negative volume and is refused.
        return std::isfinite(props.Mass()) && props.Mass() > 0;
    } catch (const Standard_Failure&) {
        return false;
    }
}

bool is_sound_solid(const TopoDS_Shape& shape) {
    try {
        // The volume test comes first because it also turns away a null shape, and it spares the
        // analyser for shapes that have already failed.
        return has_volume(shape) && BRepCheck_Analyzer(shape).IsValid();
    } catch (const Standard_Failure&) {
        return false;
    }
}

TopoDS_Shape place_solid(const TopoDS_Shape& solid, const PlacementMatrix& m) {
    gp_Trsf trsf;
    // The values go in row by row, rotation and then shift. The rotation must have determinant 1,
    // a turn without mirroring; component_placement keeps this for bottom-side parts by flipping x
    // and z together.
    trsf.SetValues(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2], m[2][3]);
    return solid.Moved(TopLoc_Location(trsf));
}

Result<CutFace> cut_holes(const TopoDS_Face& face, const std::vector<std::array<double, 3>>& holes) {
    // Without holes the face passes through as the only piece, and no boolean operation is run.
    if (holes.empty()) return CutFace{{face}, false};
    try {
        // The face itself is within reach (make_checked_face); the discs must be too.
        Bnd_Box reach;
        for (const auto& [x, y, r] : holes) reach.Update(x - r, y - r, 0, x + r, y + r, 0);
        if (!box_within_model_reach(reach)) {
            return make_error("Holes that touch the outline cannot be cut when they reach past 1000000 mm.");
        }
        TopTools_ListOfShape arguments;
        arguments.Append(face);
        TopTools_ListOfShape tools;
        const gp_Pln plane(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
        for (const auto& [x, y, r] : holes) {
            auto disc = make_hole_wire(x, y, r);
            if (!disc) return disc.error();
            // make_hole_wire gives a clockwise wire for use as an inner boundary. Here the circle
            // is the outer boundary of a disc, so it is turned back to counter-clockwise.
            BRepBuilderAPI_MakeFace maker(plane, TopoDS::Wire(disc->Reversed()), Standard_True);
            if (!maker.IsDone()) return make_error("A hole could not be built.");
            tools.Append(maker.Face());
        }
        BRepAlgoAPI_Cut cut;
        cut.SetArguments(arguments);
        // All discs are tools of one cut, so overlaps between discs are resolved together with
        // their crossings of the face's loops.
        cut.SetTools(tools);
        cut.Build();
        if (!cut.IsDone()) return make_error("The holes could not be cut from the board.");
        // A chain of holes may split the board: every piece stays, the largest first.
        std::vector<std::pair<double, TopoDS_Face>> pieces;
        for (TopExp_Explorer ex(cut.Shape(), TopAbs_FACE); ex.More(); ex.Next()) {
            // Slivers that enclose nothing are dropped before the pieces are counted, so a sliver
            // alone neither sets `split` nor reaches the extrusion. Areas of 3, 80 and 3 come out
            // as 80, 3, 3 with `split` true.
            const double area = face_area(TopoDS::Face(ex.Current()));
            if (area > kNoArea) pieces.emplace_back(area, TopoDS::Face(ex.Current()));
        }
        if (pieces.empty()) return make_error("The holes remove the whole board.");
        std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        CutFace out;
        out.split = pieces.size() > 1;
        for (auto& [_, piece] : pieces) out.pieces.push_back(piece);
        return out;
    } catch (const Standard_Failure& f) {
        return make_error(kernel_failure_text(f));
    }
}

// The discs are cut from a rectangle drawn around them. The piece that still fills the rectangle
// stands for the surrounding board, and its inner wires are the boundaries wanted; other pieces
// are islands enclosed by the discs. An empty group gives an empty result, not an error.
Result<DiscGroupCut> cut_disc_group(const std::vector<std::array<double, 3>>& discs) {
    if (discs.empty()) return DiscGroupCut{};
    try {
        double x0 = discs.front()[0], y0 = discs.front()[1], x1 = x0, y1 = y0;
        for (const auto& [x, y, r] : discs) {
            x0 = std::min(x0, x - r);
            y0 = std::min(y0, y - r);
            x1 = std::max(x1, x + r);
            y1 = std::max(y1, y + r);
        }
        // The margin keeps at least 1 mm between the discs and the rectangle, so no disc can open
        // its border. A group spanning 10 × 4 mm gets a margin of 2 mm.
        const double margin = 1 + 0.1 * std::max(x1 - x0, y1 - y0);
        x0 -= margin, y0 -= margin, x1 += margin, y1 += margin;
        if (!(within_model_reach(x0) && within_model_reach(y0) && within_model_reach(x1) && within_model_reach(y1))) {
            return make_error("Holes that touch the outline cannot be cut when they reach past 1000000 mm.");
        }
        // The limits are the x range and then the y range, not two corner points.
        BRepBuilderAPI_MakeFace frame(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), x0, x1, y0, y1);
        if (!frame.IsDone()) return make_error("The holes could not be cut from the board.");
        auto cut = cut_holes(frame.Face(), discs);
        if (!cut) return cut.error();
        DiscGroupCut out;
        bool frame_found = false;
        for (const TopoDS_Face& piece : cut->pieces) {
            // As the plane runs (facing up), whatever way the cut handed the piece over.
            const TopoDS_Face face = TopoDS::Face(piece.Oriented(TopAbs_FORWARD));
            double bx0, by0, bz0, bx1, by1, bz1;
            shape_box(face).Get(bx0, by0, bz0, bx1, by1, bz1);
            // The rectangle's own box identifies its piece; islands lie at least the margin
            // further in. The allowance of 1e-4 takes up the tolerance gap in the measured box.
            const bool is_frame = std::abs(bx0 - x0) < 1e-4 && std::abs(by0 - y0) < 1e-4 && std::abs(bx1 - x1) < 1e-4 && std::abs(by1 - y1) < 1e-4;
            if (!is_frame || frame_found) {
                out.islands.push_back(face);
                continue;
            }
            frame_found = true;
            const TopoDS_Wire outer = BRepTools::OuterWire(face);
            for (TopExp_Explorer wire(face, TopAbs_WIRE); wire.More(); wire.Next()) {
                // IsSame ignores orientation, so the outer wire is recognised whichever way it
                // runs. The others keep the direction they have in the upward face and can be
                // added to a board face without turning.
                if (!wire.Current().IsSame(outer)) out.boundaries.push_back(TopoDS::Wire(wire.Current()));
            }
        }
        // The discs lie wholly inside the rectangle, so a cut that worked leaves at least one
        // inner wire; none means that the cut did nothing usable.
        if (!frame_found || out.boundaries.empty()) return make_error("The holes could not be cut from the board.");
        return out;
    } catch (const Standard_Failure& f) {
        return make_error(kernel_failure_text(f));
    }
}

}  // namespace tobrisk::step
