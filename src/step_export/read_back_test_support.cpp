/*
 * Reads a STEP file back through the Open CASCADE kernel and reduces each solid to a volume, a box
 * and a validity flag for tests to compare. The expectations are non-fatal, so a refused file or
 * solid marks the test failed while reading carries on.
 */
#include "step_export/read_back_test_support.h"

#include <algorithm>

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gtest/gtest.h>

namespace tobrisk::testing {

std::vector<SolidFacts> read_solids(const std::string& path) {
    STEPControl_Reader reader;
    EXPECT_EQ(reader.ReadFile(path.c_str()), IFSelect_RetDone);
    reader.TransferRoots();
    std::vector<SolidFacts> out;
    for (TopExp_Explorer ex(reader.OneShape(), TopAbs_SOLID); ex.More(); ex.Next()) {
        GProp_GProps props;
        BRepGProp::VolumeProperties(ex.Current(), props);
        Bnd_Box box;
        // Both flags are off, so the box comes from the exact geometry, neither from a
        // triangulation nor widened by shape tolerances.
        BRepBndLib::AddOptimal(ex.Current(), box, Standard_False, Standard_False);
        SolidFacts f{props.Mass(), {}, BRepCheck_Analyzer(ex.Current()).IsValid() == Standard_True};
        box.Get(f.box[0], f.box[1], f.box[2], f.box[3], f.box[4], f.box[5]);
        EXPECT_TRUE(f.valid) << path << ": solid " << out.size() << " fails the kernel's check";
        out.push_back(f);
    }
    return out;
}

std::array<double, 6> joint_box(const std::vector<SolidFacts>& solids) {
    // Starts inside out so that the first solid replaces every bound; an empty list returns these
    // values.
    std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (const SolidFacts& s : solids) {
        for (int i = 0; i < 3; ++i) {
            box[i] = std::min(box[i], s.box[i]);
            box[i + 3] = std::max(box[i + 3], s.box[i + 3]);
        }
    }
    return box;
}

}  // namespace tobrisk::testing
