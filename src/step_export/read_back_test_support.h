// The tests' independent reading of a written STEP file: the kernel's own STEP reader, each
// solid's volume and bounding box, in the file's order.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tobrisk::testing {

struct SolidFacts {
    double volume;
    double box[6];  // xmin, ymin, zmin, xmax, ymax, zmax
    bool valid;     // the kernel's own check (BRepCheck_Analyzer) passes it
};

/// Every solid of the file; a file the reader refuses, or a solid the kernel's check refuses,
/// fails the calling test.
std::vector<SolidFacts> read_solids(const std::string& path);

/// The box around the given solids, as read_solids orders its bounds.
std::array<double, 6> joint_box(const std::vector<SolidFacts>& solids);

}  // namespace tobrisk::testing
