// Writes a project's STEP solid model through the export command's body and reads the file
// back with the kernel's own STEP reader, so tests of other layers can check where each solid
// landed. Usage: tobrisk-step-probe <project.json> <output.step>
// Prints a JSON array with one {"name", "box": [xmin, ymin, zmin, xmax, ymax, zmax]} per name, in
// the file's order: the box around every solid of that name (a board that holes cut apart, a
// package drawn as several islands).
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_InterfaceModel.hxx>
#include <STEPControl_Reader.hxx>
#include <StepShape_ManifoldSolidBrep.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TransferBRep.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include "step_export/step_export.h"

int main(int argc, char** argv) {
    using Json = nlohmann::json;
    if (argc != 3) {
        std::cerr << "usage: tobrisk-step-probe <project.json> <output.step>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json project;
    try {
        project = Json::parse(text.str());
    } catch (const std::exception& e) {
        std::cerr << "cannot read the project: " << e.what() << "\n";
        return 2;
    }
    if (auto status = tobrisk::export_step_solid_from_project(project, argv[2]); !status) {
        std::cerr << "export failed: " << status.error().message << "\n";
        return 1;
    }

    STEPControl_Reader reader;
    if (reader.ReadFile(argv[2]) != IFSelect_RetDone) {
        std::cerr << "the kernel cannot read the file back\n";
        return 1;
    }
    reader.TransferRoots();
    const Handle(Transfer_TransientProcess) process = reader.WS()->TransferReader()->TransientProcess();
    const Handle(Interface_InterfaceModel) model = reader.Model();
    std::vector<std::pair<std::string, Bnd_Box>> named;
    std::map<std::string, size_t> index_of;
    for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
        const auto brep = Handle(StepShape_ManifoldSolidBrep)::DownCast(model->Value(i));
        if (brep.IsNull()) continue;
        const TopoDS_Shape shape = TransferBRep::ShapeResult(process, brep);
        if (shape.IsNull()) continue;
        const std::string name = brep->Name().IsNull() ? "" : brep->Name()->ToCString();
        auto [at, added] = index_of.emplace(name, named.size());
        if (added) named.emplace_back(name, Bnd_Box());
        BRepBndLib::AddOptimal(shape, named[at->second].second, Standard_False, Standard_False);
    }
    Json solids = Json::array();
    for (const auto& [name, box] : named) {
        double b[6];
        box.Get(b[0], b[1], b[2], b[3], b[4], b[5]);
        solids.push_back({{"name", name}, {"box", b}});
    }
    std::cout << solids.dump() << "\n";
    return 0;
}
