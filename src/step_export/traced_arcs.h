// Outlines traced point by point along a circle (how several layout tools write a round board or
// a rounded corner): runs of short straight segments whose points lie on one circle become arcs
// of that circle. A face of 8,000 straight edges costs the kernel's STEP translator seconds (it
// reorders each face's edges by comparing every edge with every other), a face of a few arcs
// nothing. Pure geometry on millimetre coordinates; no kernel.
#pragma once

#include <vector>

#include "step_export/project_payload.h"

namespace tobrisk::step {

/// How far (mm) the arc may lie from the points and straight segments it stands for: a micron,
/// far below what a board outline is milled to, and the clearance the export's other outline
/// checks keep.
constexpr double kTracedArcTolerance = 1e-3;

/// The loop with every run of at least 8 straight segments whose points and segments lie within
/// kTracedArcTolerance of one circle, turning one way, replaced by arcs of that circle (each of at
/// most a quarter turn) that run through the run's first and last points. Segments that are
/// arcs already, and loops of fewer than 16 points, stay as they are. A loop traced all round
/// ends on a repeat of its first point, which carries the closing arc.
std::vector<GeoPoint> fit_traced_arcs(const std::vector<GeoPoint>& loop);

}  // namespace tobrisk::step
