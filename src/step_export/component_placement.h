// Where a component's solid goes: the same placement rule as the 2D and 3D views, so a
// footprint point lands at the same board position in every output. IDF footprints turn
// counter-clockwise by the rotation, ODB++ footprints clockwise; a bottom-side part is then
// mirrored in x and hangs below the board (its height grows downward from z = 0).
#pragma once

#include <array>

#include "common/result.h"
#include "step_export/project_payload.h"

namespace tobrisk::step {

/// A rigid motion as the rows of a 3 × 4 matrix: board = M · (x, y, z, 1).
using PlacementMatrix = std::array<std::array<double, 4>, 3>;

/// The motion from a part's own frame (origin at the placement point, body from z = 0 up) to
/// the board. `idf_rules` selects the IDF or the ODB++ turning direction. A position or
/// rotation that is not a finite number fails, and so does a position past the model's reach.
Result<PlacementMatrix> component_placement(const ComponentInstance& instance, double board_thickness_mm, bool idf_rules);

}  // namespace tobrisk::step
