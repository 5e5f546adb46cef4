// The solids of a project, in export order: the board plate with its holes, then one block per
// placed component. Internal to this folder.
#pragma once

#include <string>
#include <vector>

#include <TopoDS_Shape.hxx>

#include "common/result.h"
#include "workspace/project_payload.h"

namespace tobrisk::step {

struct NamedSolids {
    std::vector<TopoDS_Shape> solids;
    std::vector<std::string> names;  // already sanitised
    size_t board_pieces = 1;         // the first solids are the board's pieces
};

/// The board's thickness: `thicknessMm` when finite and above 1e-9, else 1.6.
double board_thickness(const PcbBoard& board);

/// The board from z = 0 to the thickness: one solid, or one per piece when holes cut it apart
/// (the largest first); or the export's failure text. A face of no area is refused.
Result<std::vector<TopoDS_Shape>> build_board_solids(const PcbBoard& board);

/// A part's own solid (origin at its placement point, from z = 0 up): its outline profile when
/// that builds a solid of some volume, else the box of its length and width; a part the kernel
/// cannot model even as a box (too small or too large) fails with the reason.
Result<TopoDS_Shape> build_part_solid(const PartDefinition& part);

/// Reference designators in export order: byte order after lowering ASCII letters.
std::vector<std::string> component_order(const ProjectPayload& payload);

/// Every solid and its name; the first failure ends the build.
Result<NamedSolids> build_step_solids(const ProjectPayload& payload);

}  // namespace tobrisk::step
