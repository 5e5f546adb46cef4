// The solids of a project, in export order: the board plate with its holes, then one block per
// placed component. Internal to this folder.
#pragma once

#include <string>
#include <vector>

#include <TopoDS_Shape.hxx>

#include "common/result.h"
#include "step_export/step_export.h"
#include "step_export/project_payload.h"

namespace tobrisk::step {

struct NamedSolids {
    std::vector<TopoDS_Shape> solids;
    std::vector<std::string> names;  // already sanitised
    size_t board_pieces = 1;         // the first solids are the board's pieces
    size_t boxed_components = 0;     // components with an outline that stands as a box
    std::vector<std::string> boxed_names;  // their reference designators
};

/// A part's body in its own frame (origin at its placement point, from z = 0 up): one solid per
/// island of its outline.
struct PartBody {
    std::vector<TopoDS_Shape> solids;
    bool boxed = false;  // some of the outline could not be modelled and a box stands in for it
};

/// The board's thickness: `thicknessMm` when finite and above 1e-9, else 1.6.
double board_thickness(const PcbBoard& board);

/// The board from z = 0 to the thickness: one solid, or one per piece when holes cut it apart
/// (the largest first); or the export's failure text. A face of no area is refused.
Result<std::vector<TopoDS_Shape>> build_board_solids(const PcbBoard& board);

/// The body's height: the component's own when it states a usable one, else the part's
/// `heightMm` when finite and above 1e-9, else 1.5.
double component_height(const ComponentInstance& instance, const PartDefinition& part);

/// The part's body of the given height: every island of its outline (repaired where a layout tool
/// drew it unmodellable), an island the kernel still cannot follow as its own bounding box; the
/// box of its length and width, centred, only when the outline bounds nothing. A value past the
/// model's reach, or a part the kernel cannot model even as a box, fails with the reason.
Result<PartBody> build_part_body(const PartDefinition& part, double height);

/// Reference designators in export order: byte order after lowering ASCII letters.
std::vector<std::string> component_order(const ProjectPayload& payload);

/// Every solid and its name; the first failure ends the build, and so does `cancelled` answering
/// true (asked before the board and before each component).
Result<NamedSolids> build_step_solids(const ProjectPayload& payload, const StepExportCancelled& cancelled = {});

}  // namespace tobrisk::step
